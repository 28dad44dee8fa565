// The definition-file loader on arbitrary file contents, then the terminal
// started on whatever it set: the port it chose is installed, the start-up
// string, every key and every macro are sent, and the invariants hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_rig.h"
#include "support.h"
#include "terminal/emulation/transmit.h"
#include "terminal/keyboard/keyboard_translation.h"
#include "terminal/serial/driver.h"
#include "terminal/startup/definition_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zemu;
    using namespace zemu::fuzz;
    countInput(size);
    test::Rig rig;
    test::MemoryLine more[3];
    for (int n = 2; n <= 4; ++n) rig.pc.attachLine(n, &more[n - 2]);
    MemoryGuard guard(rig.pc);
    Terminal& t = rig.t;
    rig.host.files["ZEMU.DEF"] = std::string(reinterpret_cast<const char*>(data), size);

    // An existing file is never reported, so nothing here may end the program.
    loadDefinitionFile(t, "ZEMU.DEF");
    require(rig.host.standardError.empty(), "a readable definition file was reported");
    require(t.currentPort >= 1 && t.currentPort <= 4, "currentPort not COM1 to COM4", t.currentPort);

    require(installSerialDriver(t, t.currentPort), "the chosen port could not be installed", t.currentPort);
    for (uint8_t b : t.macroStrings[0]) sendByte(t, b);
    for (int k = 0; k < 256; ++k) {
        std::string_view def = isMacroKey(uint8_t(k)) ? macroForKey(t, uint8_t(k)) : keyDefinition(t, t.terminalType, uint8_t(k));
        for (char c : def) sendByte(t, uint8_t(c));
        checkTerminal(t, Interpreter::Dg);
    }
    rig.pc.int28();
    checkAtRest(t);
    const pc::LineSettings& s = (t.currentPort == 1 ? rig.line : more[t.currentPort - 2]).settings;
    require(s.dataBits >= 5 && s.dataBits <= 8, "line given impossible data bits", s.dataBits);
    require(s.stopBits == 1 || s.stopBits == 2, "line given impossible stop bits", s.stopBits);
    require(std::string_view("NOEMS").find(s.parity) != std::string_view::npos, "line given an unknown parity",
            s.parity);
    guard.checkAll();
    return 0;
}
