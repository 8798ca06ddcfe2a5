/*
 * Converts text for libharu's single-byte WinAnsi fonts. decodeUtf8 checks the whole string first.
 * Only valid UTF-8 is mapped point by point through winAnsiOf; other text keeps its bytes, with
 * control bytes blanked. numberText formats doubles with std::to_chars.
 */
#include "ReportText.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "WinAnsiTable.h"

namespace krx520_report_manager {

namespace {

// The code points of `text`, or nothing when it is not valid UTF-8 (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF).
std::optional<std::vector<char32_t>> decodeUtf8(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length;
    char32_t point;
    char32_t smallest;
    if (lead < 0x80) {
      length = 1, point = lead, smallest = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, point = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, point = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, point = lead & 0x07, smallest = 0x10000;
    } else {
      return std::nullopt;
    }
    // A sequence cut short by the end of the text makes the whole text invalid.
    if (i + length > text.size()) return std::nullopt;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = point << 6 | (next & 0x3F);
    }
    // The `smallest` test refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two
    // bytes require.
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return std::nullopt;
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

char winAnsiOf(char32_t point) {
  // C0 controls, DEL and C1 controls become blanks. Latin-1 points keep their own byte. Others are
  // searched in kWinAnsi80To9F, where index i yields byte 0x80 + i.
  if (point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0)) return ' ';
  if (point < 0x80 || (point >= 0xA0 && point <= 0xFF)) return static_cast<char>(point);
  for (int i = 0; i < 32; ++i) {
    if (kWinAnsi80To9F[i] == point) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

std::string toWinAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (const auto points = decodeUtf8(text)) {
    for (char32_t point : *points) out.push_back(winAnsiOf(point));
    return out;
  }
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < 0x20 || byte == 0x7F ? ' ' : c);
  }
  return out;
}

std::string numberText(double value) {
  // 32 characters hold the shortest round-trip form of any double (at most 24), so the result
  // needs no error check.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace krx520_report_manager
