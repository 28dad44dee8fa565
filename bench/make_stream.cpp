// Writes one benchmark stream to standard output: make_stream KIND DIALECT MB
#include <cstdio>
#include <cstdlib>
#include <string>

#include "streams.h"

int main(int argc, char** argv) {
    zemu::bench::StreamKind kind;
    zemu::bench::Dialect dialect;
    if (argc != 4 || !zemu::bench::parseKind(argv[1], kind) || !zemu::bench::parseDialect(argv[2], dialect)) {
        std::fprintf(stderr, "usage: make_stream plain|attrs|cup|mixed dg|ansi MEGABYTES\n");
        return 2;
    }
    // The size is read as a decimal number, so 0.5 asks for 524288 bytes; text without a number
    // reads as 0 and gives an empty stream, which still exits with 0.
    std::string s = zemu::bench::makeStream(kind, dialect, size_t(std::atof(argv[3]) * 1024 * 1024));
    return std::fwrite(s.data(), 1, s.size(), stdout) == s.size() ? 0 : 1;
}
