// What a program on zemu's pseudo-terminal finds in its environment so that
// it shows what this terminal can show, and what of the user's it keeps.
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <optional>

#include "host/lines/connections.h"
#include "support.h"

namespace zemu::test {
namespace {

using Env = std::optional<std::string>;
// An empty optional is not the same as one holding "". In the table it stands for a variable the
// user does not have at all.
const Env unset;

// newlocale returns 0 when the system cannot supply the named locale. The object is only created
// and freed, never made current, so the probe leaves the test process's own locale as it was.
bool localeExists(const char* name) {
    locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t(0));
    if (l == locale_t(0)) return false;
    freelocale(l);
    return true;
}

TEST(SessionEnvironment, CharacterSetAndManualPagesFitTheTerminal) {
    if (!localeExists("C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    struct Case {
        const char* what;
        // The rows fill these by position, so the order matters: LC_ALL comes before LC_CTYPE, and
        // GROFF_NO_SGR is last.
        Env lang, lcAll, lcCtype, manpager, pager, groff;
        std::string term;
        std::string expect;  // what the program sees
    } cases[] = {
        {"a UTF-8 user", "C.UTF-8", unset, unset, unset, unset, unset, "zemu", "C=C G=1 M=%L"},
        {"UTF-8 in LC_CTYPE", "C", unset, "C.UTF-8", unset, unset, unset, "zemu", "C=C G=1 M=%L"},
        {"a single-byte user", "C", unset, unset, unset, unset, unset, "zemu", "C= G=1 M=%L"},
        {"LC_ALL is the user's", unset, "C.UTF-8", unset, unset, unset, unset, "zemu", "C= G=1 M=%L"},
        {"the user's pagers", "C", unset, unset, "most", unset, "0", "zemu", "C= G=0 M=most"},
        {"PAGER set", "C", unset, unset, unset, "more", unset, "zemu", "C= G=1 M="},
        {"the ANSI entry has renditions", "C.UTF-8", unset, unset, unset, unset, unset, "zemu-ansi", "C=C G= M="},
        {"the DASHER entry with Unix keys", "C", unset, unset, unset, unset, unset, "zemu-unix", "C= G=1 M=%L"},
        {"the ANSI entry with Unix keys", "C", unset, unset, unset, unset, unset, "zemu-ansi-unix", "C= G= M="},
    };
    // %L: the manual pager, when there is a less to be it.
    const std::string less = access("/usr/bin/less", X_OK) == 0 || access("/bin/less", X_OK) == 0 ? "less -+R" : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These must be set before makeConnection starts the program and must live until its line
        // is read. Being locals of the loop body, they end with each case.
        ScopedEnv lang("LANG", c.lang), all("LC_ALL", c.lcAll), ctype("LC_CTYPE", c.lcCtype);
        ScopedEnv man("MANPAGER", c.manpager), pager("PAGER", c.pager), groff("GROFF_NO_SGR", c.groff);
        host::ConnectionContext context;
        context.term = c.term;
        // The variables are expanded by the program's side, not here. An unset and an empty
        // variable both print nothing, so "M=" covers either. The closing bracket marks where
        // reading may stop.
        auto line = host::makeConnection("exec:echo \"[C=$LC_CTYPE G=$GROFF_NO_SGR M=$MANPAGER]\"", context);
        std::string got = readLineFor(*line, "]\n");
        std::string expect = c.expect;
        // With less installed, "M=%L" becomes "M=less -+R"; without it, "M=". A row such as
        // "M=most" has no %L and stays as written.
        if (size_t at = expect.find("%L"); at != std::string::npos) expect.replace(at, 2, less);
        EXPECT_NE(got.find("[" + expect + "]"), std::string::npos) << got;
    }
}

}  // namespace
}  // namespace zemu::test
