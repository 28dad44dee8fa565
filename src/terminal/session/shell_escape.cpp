#include "terminal/session/shell_escape.h"

#include <string_view>

#include "terminal/print/print_output.h"
#include "terminal/screen/pages.h"

namespace zemu {

namespace {
constexpr std::string_view kShellNotice = "Type EXIT to return to terminal session...";
}  // namespace

void shellEscape(Terminal& t) {
    pc::Console& con = t.pc.console();
    saveScreenPage(t);
    con.clearScreen();
    con.writeLine(kShellNotice);
    // What was printed so far is in the file while the shell runs.
    flushPrintFile(t);
    t.pc.dosExec("C:\\COMMAND.COM", "");
    restoreScreenPage(t);
}

}  // namespace zemu
