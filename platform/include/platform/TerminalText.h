#pragma once
// Text from files shown on a terminal. A name read from a file may hold bytes that a terminal
// takes as commands (an escape sequence clears the screen or sets the window's title), so
// what a program writes from file contents goes through here: those bytes are written as
// \xHH (two upper-case hex digits), everything else as it is.

#include <string>
#include <string_view>

namespace krx_platform {

// Escapes the C0 controls 0x00 to 0x1F except tab, DEL 0x7F, the C1 controls U+0080 to U+009F
// (each byte of their UTF-8 form C2 80 to C2 9F) and every byte that is not part of a
// well-formed UTF-8 sequence (a stray continuation byte, a cut or overlong sequence, a
// surrogate, a code point past U+10FFFF). Any other text, UTF-8 letters included, stays.
void appendForTerminal(std::string& out, std::string_view text);
std::string forTerminal(std::string_view text);

}  // namespace krx_platform
