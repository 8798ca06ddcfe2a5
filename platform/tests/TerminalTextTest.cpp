// Text from files written for a terminal: controls and bytes outside well-formed UTF-8 come
// out as \xHH, everything else as it is. The well-formed ranges are those of The Unicode
// Standard, Table 3-7; the C1 controls are U+0080 to U+009F.

#include <gtest/gtest.h>

#include <string>

#include "platform/TerminalText.h"

TEST(TerminalText, EscapesControlsAndMalformedBytesOnly) {
  using std::string_literals::operator""s;
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      // C0 controls but tab, and DEL.
      {"a\tb", "a\tb"},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {"line\r\nend\x7F", "line\\x0D\\x0Aend\\x7F"},
      {"\0z"s, "\\x00z"},
      {"\x1F \x20~", "\\x1F  ~"},
      // C1 controls, U+0080 (C2 80) to U+009F (C2 9F), each byte escaped; U+00A0 stays.
      {"\xC2\x80\xC2\x9B"
       "2J\xC2\x9F\xC2\xA0",
       "\\xC2\\x80\\xC2\\x9B2J\\xC2\\x9F\xC2\xA0"},
      // Well-formed UTF-8 of every length stays: e acute, U+0800, U+FFFD, U+10000, U+10FFFF.
      {"\xC3\xA9 \xE0\xA0\x80 \xEF\xBF\xBD \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",
       "\xC3\xA9 \xE0\xA0\x80 \xEF\xBF\xBD \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF"},
      // A stray continuation byte, bytes that never begin a sequence, an overlong form, a
      // surrogate, a code point past U+10FFFF, and sequences cut short by the end or by ASCII.
      {"\x80", "\\x80"},
      {"\xC0\xAF \xC1\xBF \xF5\x80\x80\x80 \xFF",
       "\\xC0\\xAF \\xC1\\xBF \\xF5\\x80\\x80\\x80 \\xFF"},
      {"\xE0\x9F\xBF", "\\xE0\\x9F\\xBF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"\xE2\x82", "\\xE2\\x82"},
      {"\xE2\x82"
       "A\xF0\x9F\x98",
       "\\xE2\\x82A\\xF0\\x9F\\x98"},
      // A backslash is text like any other.
      {"C:\\x41", "C:\\x41"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.shown);
    EXPECT_EQ(row.shown, krx_platform::forTerminal(row.text));
    std::string out = "kept:";
    krx_platform::appendForTerminal(out, row.text);
    EXPECT_EQ("kept:" + row.shown, out);
  }
}
