// Text from outside the program (a name from a file, a path from the
// command line) made safe to show: bytes that cannot stand as they are
// become \xNN, so nothing shown can end a line or reach a terminal as an
// escape sequence.
#ifndef QUORVANE_GROUND_ESCAPED_TEXT_H
#define QUORVANE_GROUND_ESCAPED_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace ground {

// Printable ASCII: what a name is shown with.
constexpr bool IsPrintableAscii(unsigned char c) { return c >= 0x20 && c <= 0x7e; }

// Every byte but the control bytes (below 0x20, and 0x7f): a path keeps its
// letters in any language.
constexpr bool IsNotControl(unsigned char c) { return c >= 0x20 && c != 0x7f; }

constexpr std::size_t kShowAll = static_cast<std::size_t>(-1);

// `text` with each byte that `keep` refuses shown as \xNN; after `shown`
// bytes of the text the rest is left out and "..." ends it.
std::string EscapedText(std::string_view text, bool (*keep)(unsigned char),
                        std::size_t shown = kShowAll);

}  // namespace ground

#endif  // QUORVANE_GROUND_ESCAPED_TEXT_H
