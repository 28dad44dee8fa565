// zemu's command line: the machine binding's options, then the program's
// own switches and definition file names. The input is the argument list,
// arguments separated by NUL bytes. A bad option is refused with one line
// that names it; anything accepted leaves a usable configuration, and
// every definition file that is not there is reported once, by name.
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_rig.h"
#include "host/options.h"
#include "host/text/one_line.h"
#include "support.h"
#include "terminal/startup/command_line.h"

namespace {

std::vector<std::string> splitArguments(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"zemu"};
    std::string current;
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    if (!current.empty()) args.push_back(current);
    return args;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Letters, digits and dots, not KEYS.DEF and not a DOS device name.
bool isPlainMissingName(const std::string& a) {
    if (a.empty() || a == "KEYS.DEF") return false;
    for (char c : a)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') return false;
    std::string base = a.substr(0, a.find('.'));
    for (char& c : base) c = char(std::toupper(static_cast<unsigned char>(c)));
    static const char* const devices[] = {"PRN", "AUX", "NUL", "CON", "LPT1", "LPT2", "LPT3", "LPT4",
                                          "COM1", "COM2", "COM3", "COM4"};
    for (const char* d : devices)
        if (base == d) return false;
    return a.size() <= 80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zemu;
    using namespace zemu::fuzz;
    countInput(size);
    std::vector<std::string> args = splitArguments(data, size);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    host::Options options;
    std::string error = host::parseOptions(int(argv.size()), argv.data(), options);
    if (!error.empty()) {
        require(error.find('\n') == std::string::npos, "an option error of more than one line");
        require(error.rfind("zemu: ", 0) == 0, "an option error that does not say it is zemu's");
        bool named = false;
        for (size_t i = 1; i < args.size() && !named; ++i)
            named = args[i].rfind("--", 0) == 0 && error.find(host::oneLine(args[i])) != std::string::npos;
        require(named, "an option error that does not name the option");
        return 0;
    }

    test::Rig rig;
    Terminal& t = rig.t;
    rig.host.files["KEYS.DEF"] = "1 hello^M\r\n999 2\r\n1001 E\r\n";
    rig.pc.setArguments(options.programArguments);
    processCommandLine(t);

    require(t.currentPort >= 1 && t.currentPort <= 4, "currentPort not COM1 to COM4", t.currentPort);
    require(t.videoSegment == 0xB800 || t.videoSegment == 0xB000, "videoSegment not a text page", t.videoSegment);
    for (int n = 1; n <= 4; ++n) {
        double baud = t.portTable[size_t(n)].baud;
        require(std::isfinite(baud) && baud >= 1, "a port rate that is not a rate", long(n));
    }
    // Every name that is not a switch and not there is reported, by name.
    // Device names (NUL, CON, LPT1, ...) open as devices, and odd names
    // may land anywhere, so only plain missing names are counted exactly.
    size_t names = 0, plainMissing = 0;
    for (const std::string& a : options.programArguments) {
        if (!a.empty() && std::string("+-/\\").find(a[0]) != std::string::npos) continue;
        ++names;
        if (isPlainMissingName(a)) ++plainMissing;
    }
    // Reports are counted in the text, which shows each name as it is: a
    // name holding a line end or a report's own words would be miscounted.
    for (const std::string& a : options.programArguments)
        if (a.find_first_of("\r\n") != std::string::npos || a.find("Cannot find") != std::string::npos) return 0;
    size_t reports = count(rig.host.standardError, "\t --> Warning: Cannot find file: ");
    require(reports >= plainMissing && reports <= names, "missing definition files not reported once each",
            long(reports));
    require(count(rig.host.standardError, "\r\n") == reports, "a report that is not one line", long(reports));
    return 0;
}
