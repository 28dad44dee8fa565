// What programs on zemu's pseudo-terminals find in their environment
// besides TERM and TERMINFO, so that they show what this terminal can show.
#pragma once
#include <string>
#include <vector>

namespace zemu::host {

// NAME=VALUE pairs for a program whose TERM is term:
// - INPUTRC: zemu's readline settings (see readline_settings.h), unless
//   the user has one;
// - LC_CTYPE=C when the character set would be a multibyte one (UTF-8):
//   like TERM it describes the terminal, which shows every byte as its
//   code page 437 glyph. A user's LC_ALL, which wins over it, is kept;
// - for the DASHER entries, which have no ANSI renditions: GROFF_NO_SGR=1
//   unless it is set (manual pages then bold and underline through the
//   terminal description), and MANPAGER="less -+R" when there is no
//   MANPAGER or PAGER (with -R, which man gives less, less ends every line
//   with ESC [ m).
std::vector<std::string> sessionEnvironment(const std::string& term);

}  // namespace zemu::host
