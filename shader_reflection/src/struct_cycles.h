// Structs that contain themselves. Apart from the parser because it needs
// nothing but the decoded types and members, once every record is checked.
#ifndef SHADER_REFLECTION_STRUCT_CYCLES_H
#define SHADER_REFLECTION_STRUCT_CYCLES_H

#include <cstdint>
#include <vector>

#include "parsed_rdef.h"

namespace shader_reflection {

constexpr std::uint32_t kNoSelfContainingType = 0xFFFFFFFF;

// A struct type that contains itself, however deep, or
// kNoSelfContainingType. Work is linear in the numbers of types and member
// records, however many types share the records.
std::uint32_t FindSelfContainingType(const std::vector<ParsedType>& types,
                                     const std::vector<ParsedMember>& members);

}  // namespace shader_reflection

#endif  // SHADER_REFLECTION_STRUCT_CYCLES_H
