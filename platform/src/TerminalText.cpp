#include "platform/TerminalText.h"

#include <cstddef>

namespace krx_platform {

namespace {

bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at the start of `text` (The Unicode Standard,
// Table 3-7), or 0 when it does not begin with one.
std::size_t sequenceLength(std::string_view text) {
  const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  // The second byte's range hangs on the lead: it rules out overlong forms, surrogates and
  // code points past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  std::size_t length;
  if (inRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (inRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (inRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || !inRange(at(1), low, high)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!inRange(at(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

void appendEscaped(std::string& out, unsigned char byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

}  // namespace

void appendForTerminal(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = sequenceLength(text.substr(i));
    const auto lead = static_cast<unsigned char>(text[i]);
    const bool c0Control = length == 1 && ((lead < 0x20 && lead != '\t') || lead == 0x7F);
    const bool c1Control =
        length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (length == 0) {
      appendEscaped(out, lead);
      ++i;
    } else if (c0Control || c1Control) {
      for (std::size_t k = 0; k < length; ++k) {
        appendEscaped(out, static_cast<unsigned char>(text[i + k]));
      }
      i += length;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
}

std::string forTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendForTerminal(out, text);
  return out;
}

}  // namespace krx_platform
