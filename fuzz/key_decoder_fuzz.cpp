// The decoder of the user's terminal's key bytes, on arbitrary bytes. The
// first input byte chooses UTF-8 or not and whether the terminal
// description names its own sequences. Checked: the whole stream is taken
// in steps of at least one byte and never more than there is; a key is
// decided by the bytes it took, so more bytes after it change nothing;
// once the Esc delay has passed nothing is left undecided.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_rig.h"
#include "host/keyboard/key_decoder.h"

namespace {

using zemu::host::DecodedKey;
using zemu::host::KeyDecoder;
using zemu::host::KeyEvent;

std::vector<KeyDecoder::Sequence> describedSequences() {
    return {
        {"\x1bOP", {0, 59}},      {"\x1b[11~", {0, 59}}, {"\x1b[A", {0, 72}},  {"\x1b[1;5A", {0, 141}},
        {"\x1b[2~", {0, 82}},     {"\x7f", {8, 14}},     {"\x1bOM", {13, 28}}, {"\x1b", {27, 1}},
        {"\x1b[", {0, 255}},  // a described prefix of longer sequences
    };
}

void checkKey(const DecodedKey& d, size_t available, bool final) {
    using zemu::fuzz::require;
    if (d.event == KeyEvent::Incomplete) {
        require(!final, "undecided after the Esc delay", long(available));
        require(d.length == 0, "an undecided key that takes bytes", long(d.length));
        return;
    }
    require(d.length >= 1 && d.length <= available, "a key that takes no bytes or more than there are",
            long(d.length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using zemu::fuzz::require;
    zemu::fuzz::countInput(size);
    if (size == 0) return 0;
    bool utf8 = data[0] & 1;
    KeyDecoder decoder = (data[0] & 2) ? KeyDecoder(describedSequences(), utf8) : KeyDecoder({}, utf8);
    const uint8_t* bytes = data + 1;
    size_t n = size - 1;

    size_t pos = 0;
    while (pos < n) {
        size_t left = n - pos;
        DecodedKey streaming = decoder.decode(bytes + pos, left, false);
        checkKey(streaming, left, false);
        DecodedKey settled = decoder.decode(bytes + pos, left, true);
        checkKey(settled, left, true);
        if (streaming.event != KeyEvent::Incomplete) {
            require(settled == streaming, "the Esc delay changed a decided key", long(pos));
            // The bytes after the key do not change it: with fewer of them
            // it is the same key, or not yet decided.
            for (size_t m = streaming.length; m < left && m < streaming.length + 16; ++m) {
                DecodedKey shorter = decoder.decode(bytes + pos, m, false);
                require(shorter.event == KeyEvent::Incomplete || shorter == streaming,
                        "bytes after a key changed it", long(pos));
            }
            require(decoder.decode(bytes + pos, streaming.length, true) == streaming,
                    "the key's own bytes after the delay decide another key", long(pos));
        }
        pos += settled.length;
    }
    require(pos == n, "the decoder stepped past the end", long(pos));
    return 0;
}
