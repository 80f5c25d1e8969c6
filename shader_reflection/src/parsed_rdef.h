// The verified contents of an RDEF chunk as plain values, decoded once.
// Every name points into the RDEF bytes the parser was given and is
// NUL-terminated there; every index is in range. Queries read these records
// and never the bytes.
//
// Each Decode function reads the plain fields of one record, those that
// need no check; the parser checks the rest (names, offsets, counts) and
// fills them in. A new plain field is a member here and a line in its
// Decode function.
#ifndef SHADER_REFLECTION_PARSED_RDEF_H
#define SHADER_REFLECTION_PARSED_RDEF_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "byte_view.h"
#include "dxbc_layout.h"

namespace shader_reflection {

// One member record; records shared by several struct types are one.
struct ParsedMember {
  const char* name;
  std::uint32_t type;    // index into ParsedRdef::types
  std::uint32_t offset;  // byte offset inside the parent struct
};

inline ParsedMember DecodeMember(const ByteView& rdef, std::size_t record) {
  ParsedMember member{};
  member.offset = rdef.U32(record, layout::member::kOffset);
  return member;
}

// One type record, however many variables and members refer to it.
struct ParsedType {
  std::uint16_t variable_class;
  std::uint16_t base_type;
  std::uint16_t rows;
  std::uint16_t columns;
  std::uint16_t elements;
  std::uint16_t member_count;
  std::uint32_t first_member;  // index into ParsedRdef::members; the members follow it
  const char* name;            // null where the record has none (SM4)
};

inline ParsedType DecodeType(const ByteView& rdef, std::size_t record) {
  namespace field = layout::type;
  ParsedType type{};
  type.variable_class = rdef.U16(record, field::kClass);
  type.base_type = rdef.U16(record, field::kBaseType);
  type.rows = rdef.U16(record, field::kRows);
  type.columns = rdef.U16(record, field::kColumns);
  type.elements = rdef.U16(record, field::kElements);
  type.member_count = rdef.U16(record, field::kMemberCount);
  return type;
}

struct ParsedVariable {
  const char* name;
  const unsigned char* default_value;  // null when none; else `size` bytes
  std::uint32_t start_offset;
  std::uint32_t size;
  std::uint32_t flags;
  std::uint32_t start_texture;
  std::uint32_t texture_size;
  std::uint32_t start_sampler;
  std::uint32_t sampler_size;
  std::uint32_t type;    // index into ParsedRdef::types
  std::uint32_t buffer;  // index into ParsedRdef::buffers
};

inline ParsedVariable DecodeVariable(const ByteView& rdef, std::size_t record, bool sm5) {
  namespace field = layout::variable;
  constexpr std::uint32_t kNoResource = 0xFFFFFFFF;
  ParsedVariable variable{};
  variable.start_offset = rdef.U32(record, field::kStartOffset);
  variable.size = rdef.U32(record, field::kSize);
  variable.flags = rdef.U32(record, field::kFlags);
  if (sm5) {
    variable.start_texture = rdef.U32(record, field::kStartTexture);
    variable.texture_size = rdef.U32(record, field::kTextureSize);
    variable.start_sampler = rdef.U32(record, field::kStartSampler);
    variable.sampler_size = rdef.U32(record, field::kSamplerSize);
  } else {
    // Shader model 4 records have no such fields; report "none" as for SM5.
    variable.start_texture = kNoResource;
    variable.start_sampler = kNoResource;
  }
  return variable;
}

struct ParsedBuffer {
  const char* name;
  std::uint32_t type;
  std::uint32_t variable_count;
  std::uint32_t first_variable;  // index into ParsedRdef::variables
  std::uint32_t size;
  std::uint32_t flags;
};

inline ParsedBuffer DecodeBuffer(const ByteView& rdef, std::size_t record) {
  namespace field = layout::buffer;
  ParsedBuffer buffer{};
  buffer.variable_count = rdef.U32(record, field::kVariableCount);
  buffer.size = rdef.U32(record, field::kSize);
  buffer.flags = rdef.U32(record, field::kFlags);
  buffer.type = rdef.U32(record, field::kType);
  return buffer;
}

struct ParsedRdef {
  std::uint8_t major_version = 0;
  std::uint8_t minor_version = 0;
  std::uint16_t program_type = 0;
  std::uint32_t compile_flags = 0;
  const char* creator = nullptr;
  std::uint32_t binding_count = 0;
  std::vector<ParsedBuffer> buffers;
  std::vector<ParsedVariable> variables;  // each buffer's variables follow its first
  std::vector<ParsedType> types;
  std::vector<ParsedMember> members;
};

}  // namespace shader_reflection

#endif  // SHADER_REFLECTION_PARSED_RDEF_H
