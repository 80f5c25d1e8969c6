// The RDEF parser: checks every count, offset and string of the chunk and
// turns it into a ParsedRdef.
#ifndef SHADER_REFLECTION_RDEF_PARSER_H
#define SHADER_REFLECTION_RDEF_PARSER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "parsed_rdef.h"

namespace shader_reflection {

// What a crafted file may make the parser build beyond what its bytes
// hold. Everything else is bounded by the bytes themselves: each byte of
// a name is checked once, each type and member record is decoded once
// however many records refer to it, and the variables of all buffers must
// fit in the chunk side by side. Real compilers stay far below these: a
// stage binds at most a few hundred resources.
struct RdefLimits {
  std::uint32_t max_buffers = 65536;
  std::uint32_t max_bindings = 65536;
};

// rdef must stay alive and unchanged while *parsed is used: names point
// into it.
[[nodiscard]] bool ParseRdef(const unsigned char* rdef, std::size_t size, ParsedRdef* parsed,
                             std::string* reason, const RdefLimits& limits = RdefLimits{});

}  // namespace shader_reflection

#endif  // SHADER_REFLECTION_RDEF_PARSER_H
