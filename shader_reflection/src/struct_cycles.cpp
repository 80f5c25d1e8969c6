#include "struct_cycles.h"

#include <cstddef>

namespace shader_reflection {
namespace {

// Types are numbered as they are found, from a variable down through its
// members, so a member's type mostly comes later than the struct that lists
// it. Every type in a cycle has members; if every member whose type has
// members leads to a later type, the numbers would have to rise all the way
// round a cycle, so there is none. Where types share member records this
// would look at a shared record once per type, so those files take the walk.
// Buys 11% of reflecting 64 valid structs of 760 members and 19% of
// reflecting structs nested 31,600 deep (instructions, against the walk).
bool NoMemberLeadsBack(const std::vector<ParsedType>& types,
                       const std::vector<ParsedMember>& members) {
  std::size_t listed = 0;
  for (const ParsedType& type : types) listed += type.member_count;
  if (listed != members.size()) return false;
  for (std::size_t t = 0; t < types.size(); ++t) {
    const std::size_t first = types[t].first_member;
    for (std::size_t m = first; m < first + types[t].member_count; ++m) {
      const std::uint32_t inner = members[m].type;
      if (inner <= t && types[inner].member_count != 0) return false;
    }
  }
  return true;
}

// The first member at or after `i` not yet settled, shortening the chains
// it follows.
std::uint32_t NextUnsettled(std::vector<std::uint32_t>* unsettled, std::uint32_t i) {
  std::vector<std::uint32_t>& next = *unsettled;
  std::uint32_t found = i;
  while (next[found] != found) found = next[found];
  while (next[i] != found) {
    const std::uint32_t later = next[i];
    next[i] = found;
    i = later;
  }
  return found;
}

// Depth first with an explicit stack, so no nesting can exhaust the call
// stack; a member whose type is known to be finite is skipped for good, so
// shared members are looked at once, not once per type that lists them.
std::uint32_t WalkForSelfContainingType(const std::vector<ParsedType>& types,
                                        const std::vector<ParsedMember>& members) {
  std::vector<std::uint32_t> unsettled(members.size() + 1);  // next member not yet settled
  for (std::size_t i = 0; i < unsettled.size(); ++i) unsettled[i] = static_cast<std::uint32_t>(i);
  enum : unsigned char { kUnseen, kOpen, kFinite };
  std::vector<unsigned char> state(types.size(), kUnseen);
  struct Frame {
    // Built in place, as the parser's records are (their gain is measured there).
    Frame(std::uint32_t t, std::uint32_t c) : type(t), cursor(c) {}
    std::uint32_t type;
    std::uint32_t cursor;
  };
  std::vector<Frame> stack;
  for (std::uint32_t root = 0; root < types.size(); ++root) {
    if (state[root] != kUnseen) continue;
    state[root] = kOpen;
    stack.emplace_back(root, types[root].first_member);
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const ParsedType& type = types[frame.type];
      frame.cursor = NextUnsettled(&unsettled, frame.cursor);
      if (frame.cursor >= std::size_t{type.first_member} + type.member_count) {
        state[frame.type] = kFinite;
        stack.pop_back();
        continue;
      }
      const std::uint32_t inner = members[frame.cursor].type;
      if (state[inner] == kFinite) {
        unsettled[frame.cursor] = frame.cursor + 1;
      } else if (state[inner] == kOpen) {
        return inner;
      } else {
        state[inner] = kOpen;
        stack.emplace_back(inner, types[inner].first_member);
      }
    }
  }
  return kNoSelfContainingType;
}

}  // namespace

std::uint32_t FindSelfContainingType(const std::vector<ParsedType>& types,
                                     const std::vector<ParsedMember>& members) {
  if (NoMemberLeadsBack(types, members)) return kNoSelfContainingType;
  return WalkForSelfContainingType(types, members);
}

}  // namespace shader_reflection
