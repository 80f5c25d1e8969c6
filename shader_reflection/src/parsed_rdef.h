// The verified contents of an RDEF chunk as plain values, decoded once.
// Every name points into the RDEF bytes the parser was given (a variable's
// is an offset into them) and is NUL-terminated there; every index is in
// range. Queries read these records and never the bytes.
//
// Each Decode function writes the plain fields of one record, those that
// need no check, into the parser's record in place; the parser checks the
// rest (names, offsets, counts) and fills them in. A new plain field is a
// member here and a line in its Decode function.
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

inline void DecodeMember(const ByteView& rdef, std::size_t record, ParsedMember* member) {
  member->offset = rdef.U32(record, layout::member::kOffset);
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

inline void DecodeType(const ByteView& rdef, std::size_t record, ParsedType* type) {
  namespace field = layout::type;
  type->variable_class = rdef.U16(record, field::kClass);
  type->base_type = rdef.U16(record, field::kBaseType);
  type->rows = rdef.U16(record, field::kRows);
  type->columns = rdef.U16(record, field::kColumns);
  type->elements = rdef.U16(record, field::kElements);
  type->member_count = rdef.U16(record, field::kMemberCount);
}

// A variable in 24 bytes: a buffer may hold 16,384 of them, and every page
// a run fills costs, so its name is an offset into the chunk and the fields
// few variables have (a default value, texture and sampler slots) are kept
// apart.
struct ParsedVariable {
  std::uint32_t name;  // offset of its NUL-terminated name in the chunk
  std::uint32_t start_offset;
  std::uint32_t size;
  std::uint32_t flags;
  std::uint32_t type;    // index into ParsedRdef::types
  std::uint32_t extras;  // index into ParsedRdef::variable_extras, or kNoExtras
};

constexpr std::uint32_t kNoExtras = 0xFFFFFFFF;

struct VariableExtras {
  const unsigned char* default_value;  // null when none; else `size` bytes
  std::uint32_t start_texture;
  std::uint32_t texture_size;
  std::uint32_t start_sampler;
  std::uint32_t sampler_size;
};

// What a variable with no extras reports: no default value, and no texture
// or sampler slot.
constexpr VariableExtras kNoVariableExtras{nullptr, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0};

// The plain fields of a variable record into *variable and *extras; the
// parser checks and fills in the name, type and default value. True when
// its texture and sampler slots are not "none", decided from the values
// read rather than from *extras: comparing the fields just stored would
// stall on each variable.
inline bool DecodeVariable(const ByteView& rdef, std::size_t record, bool sm5,
                           ParsedVariable* variable, VariableExtras* extras) {
  namespace field = layout::variable;
  variable->start_offset = rdef.U32(record, field::kStartOffset);
  variable->size = rdef.U32(record, field::kSize);
  variable->flags = rdef.U32(record, field::kFlags);
  variable->extras = kNoExtras;
  *extras = kNoVariableExtras;
  if (!sm5) return false;  // shader model 4 records have no such fields: "none", as for SM5
  const std::uint32_t start_texture = rdef.U32(record, field::kStartTexture);
  const std::uint32_t texture_size = rdef.U32(record, field::kTextureSize);
  const std::uint32_t start_sampler = rdef.U32(record, field::kStartSampler);
  const std::uint32_t sampler_size = rdef.U32(record, field::kSamplerSize);
  extras->start_texture = start_texture;
  extras->texture_size = texture_size;
  extras->start_sampler = start_sampler;
  extras->sampler_size = sampler_size;
  return start_texture != kNoVariableExtras.start_texture ||
         texture_size != kNoVariableExtras.texture_size ||
         start_sampler != kNoVariableExtras.start_sampler ||
         sampler_size != kNoVariableExtras.sampler_size;
}

struct ParsedBuffer {
  const char* name;
  std::uint32_t type;
  std::uint32_t variable_count;
  std::uint32_t first_variable;  // index into ParsedRdef::variables
  std::uint32_t size;
  std::uint32_t flags;
};

inline void DecodeBuffer(const ByteView& rdef, std::size_t record, ParsedBuffer* buffer) {
  namespace field = layout::buffer;
  buffer->variable_count = rdef.U32(record, field::kVariableCount);
  buffer->size = rdef.U32(record, field::kSize);
  buffer->flags = rdef.U32(record, field::kFlags);
  buffer->type = rdef.U32(record, field::kType);
}

struct ParsedRdef {
  const unsigned char* bytes = nullptr;  // the chunk, which variable names are offsets into
  std::uint8_t major_version = 0;
  std::uint8_t minor_version = 0;
  std::uint16_t program_type = 0;
  std::uint32_t compile_flags = 0;
  const char* creator = nullptr;
  std::uint32_t binding_count = 0;
  std::vector<ParsedBuffer> buffers;
  std::vector<ParsedVariable> variables;  // each buffer's variables follow its first
  std::vector<VariableExtras> variable_extras;
  std::vector<ParsedType> types;
  std::vector<ParsedMember> members;
  // What parsing cost: records decoded, names read and name bytes scanned.
  // A small multiple of the chunk's size whatever its records claim; the
  // tests hold the parser to that.
  std::uint64_t work = 0;
};

}  // namespace shader_reflection

#endif  // SHADER_REFLECTION_PARSED_RDEF_H
