/*
 * Settles which keys a run gets and which definition file goes with them. chooseKeySet() takes the
 * user's choice or the one defaultKeySet() derives from the connection text, then looks for the
 * file only when the Unix set is wanted.
 */
#include "host/lines/key_set.h"

#include <filesystem>
#include <stdexcept>

#include "host/os/data_directory.h"

namespace zemu::host {

std::optional<KeySet> keySetNamed(const std::string& name) {
    if (name == "dasher") return KeySet::Dasher;
    if (name == "unix") return KeySet::Unix;
    return std::nullopt;
}

KeySet defaultKeySet(const std::string& connection) {
    // Searching back from position 0 can match only at the start, so "exec:" later in the text
    // does not count.
    return connection.rfind("exec:", 0) == 0 ? KeySet::Unix : KeySet::Dasher;
}

std::string unixKeySetFile() {
    std::string dir = dataDirectory(ZEMU_KEYS_BUILD_DIR, ZEMU_KEYS_INSTALL_DIR);
    if (dir.empty()) return {};
    std::string file = dir + "/unix-keys.def";
    std::error_code ec;
    // With ec given, a path that cannot be examined counts as absent instead of throwing.
    return std::filesystem::is_regular_file(file, ec) ? file : std::string();
}

ChosenKeySet chooseKeySet(std::optional<KeySet> asked, const std::string& com1) {
    ChosenKeySet chosen;
    chosen.keys = asked.value_or(defaultKeySet(com1));
    if (chosen.keys == KeySet::Dasher) return chosen;
    chosen.file = unixKeySetFile();
    if (!chosen.file.empty()) return chosen;
    if (asked) throw std::runtime_error("--key-set=unix: the Unix key set (share/zemu/unix-keys.def) is not installed");
    chosen.keys = KeySet::Dasher;
    chosen.missing = true;
    return chosen;
}

}  // namespace zemu::host
