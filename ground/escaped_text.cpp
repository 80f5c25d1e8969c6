/*
 * Copies the text byte by byte, writing each refused byte as \x and two lowercase hex digits, and
 * cuts it after `shown` bytes.
 */
#include "escaped_text.h"

namespace ground {

std::string EscapedText(std::string_view text, bool (*keep)(unsigned char), std::size_t shown) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() < shown ? text.size() : shown + 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Reached only while bytes remain, so text exactly `shown` bytes long gets no "...".
    if (i == shown) return out + "...";
    const auto c = static_cast<unsigned char>(text[i]);
    if (keep(c)) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace ground
