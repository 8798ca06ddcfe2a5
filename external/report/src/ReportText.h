#pragma once
// Texts as the report's fonts show them: libharu's standard fonts take one byte a character in
// the Windows-1252 ("WinAnsi") encoding.

#include <string>
#include <string_view>

namespace krx520_report_manager {

// Valid UTF-8 becomes Windows-1252, '?' standing for each character it lacks; any other text
// is taken to be 8-bit Windows text already. Control characters (line breaks included) become
// blanks.
std::string toWinAnsi(std::string_view text);

// The shortest text that reads back as the same double.
std::string numberText(double value);

}  // namespace krx520_report_manager
