/*
 * Builds DXBC containers for tests. Build turns a ShaderPlan into an RDEF chunk through
 * RdefWriter, adds a minimal program chunk and any extra chunks, then wraps them in a container
 * header and optionally seals the checksum. RdefWriter appends every record to one growing byte
 * vector and refers to records by offset, never by pointer, because each Reserve may move the
 * storage. It logs where buffer, variable, type and member records land, relative to the RDEF
 * payload. Build shifts those logs to container offsets, so Built::Set32 and Set16 can change one
 * field. The Build* functions further down lay out shader model 4 RDEF bytes by hand and wrap them
 * unsealed.
 */
#include "dxbc_builder.h"

#include <algorithm>
#include <map>
#include <utility>

#include "dxbc_checksum.h"

namespace dxbc_builder {
namespace {

// Little-endian store into bytes that must already exist; it never grows the vector, so callers
// Reserve first.
void Put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

void Put16(std::vector<unsigned char>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<unsigned char>(value);
  out[at + 1] = static_cast<unsigned char>(value >> 8);
}

// Appends zeroed bytes and returns where they start; the offset stays valid after later growth,
// unlike an iterator or pointer.
std::size_t Reserve(std::vector<unsigned char>& out, std::size_t bytes) {
  const std::size_t at = out.size();
  out.resize(at + bytes, 0);
  return at;
}

// Packs the first four characters in file order, so FourCC("DXBC") stored by Put32 reads back as
// the text DXBC; the tag needs four characters.
std::uint32_t FourCC(const std::string& tag) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(tag[i])) << (8 * i);
  return value;
}

// Writes one RDEF payload into out_, with offsets relative to the payload start. out_,
// member_records_ and shared_types_ are never cleared, so each writer serves one Write call.
class RdefWriter {
 public:
  explicit RdefWriter(const ShaderPlan& plan) : plan_(plan), sm5_(plan.major >= 5) {}

  std::vector<unsigned char> Write(Built* built) {
    // The header (60 bytes for shader model 5, 28 for 4), all buffer records and all binding
    // records are reserved up front so their offsets are known; variables, types and strings
    // follow in the order they are written.
    const std::size_t header = Reserve(out_, sm5_ ? 60 : 28);
    const std::size_t buffer_count = plan_.buffers.size();
    const std::size_t buffers = Reserve(out_, 24 * buffer_count);
    const std::size_t bindings = Reserve(out_, binding_size() * buffer_count);
    Put32(out_, header + 0, static_cast<std::uint32_t>(buffer_count));
    Put32(out_, header + 4, static_cast<std::uint32_t>(buffers));
    // There is one binding per buffer, so the binding count repeats the buffer count.
    Put32(out_, header + 8, static_cast<std::uint32_t>(buffer_count));
    Put32(out_, header + 12, static_cast<std::uint32_t>(bindings));
    out_[header + 16] = static_cast<unsigned char>(plan_.minor);
    out_[header + 17] = static_cast<unsigned char>(plan_.major);
    Put16(out_, header + 18, 0xFFFF);
    Put32(out_, header + 20, 0x100);
    if (sm5_) {
      // The shader model 5 header adds a tag chosen by minor version, then seven sizes: header,
      // buffer, binding, variable, type, member, and a final zero.
      Put32(out_, header + 28, plan_.minor >= 1 ? 0x25441313 : 0x31314452);
      const std::uint32_t sizes[] = {60, 24, binding_size(), 40, 36, 12, 0};
      for (std::size_t i = 0; i < 7; ++i) Put32(out_, header + 32 + 4 * i, sizes[i]);
    }
    for (std::size_t b = 0; b < buffer_count; ++b) {
      const BufferPlan& buffer = plan_.buffers[b];
      // Buffer b's name string is written once, and its offset is reused by binding b below.
      const std::size_t record = buffers + 24 * b;
      built->buffer_records.push_back(record);
      const auto name = String(buffer.name);
      Put32(out_, record + 0, name);
      Put32(out_, record + 4, static_cast<std::uint32_t>(buffer.variables.size()));
      Put32(out_, record + 12, buffer.size);
      Put32(out_, record + 16, buffer.flags);
      Put32(out_, record + 20, buffer.type);
      Put32(out_, bindings + binding_size() * b, name);
      // Binding b gets bind point b and a bind count of 1; its other fields stay zero.
      Put32(out_, bindings + binding_size() * b + 20, static_cast<std::uint32_t>(b));
      Put32(out_, bindings + binding_size() * b + 24, 1);
      const std::size_t variable_size = sm5_ ? 40 : 24;
      // The variable array is reserved whole before any variable is written, because WriteVariable
      // appends names and types after it and the records must stay contiguous.
      const std::size_t variables = Reserve(out_, variable_size * buffer.variables.size());
      Put32(out_, record + 8, static_cast<std::uint32_t>(variables));
      for (std::size_t v = 0; v < buffer.variables.size(); ++v)
        WriteVariable(buffer.variables[v], variables + variable_size * v, built);
    }
    // The creator string comes last, after every buffer's records.
    Put32(out_, header + 24, String("Quorvane test builder"));
    built->member_records = member_records_;
    return out_;
  }

 private:
  // Binding records are 40 bytes only for shader model 5.1 and later, and 32 otherwise.
  std::uint32_t binding_size() const { return sm5_ && plan_.minor >= 1 ? 40 : 32; }

  // Appends the text, with its NUL coming from Reserve's zero fill, and returns its payload
  // offset; equal texts are written again each time.
  std::uint32_t String(const std::string& text) {
    const std::size_t at = Reserve(out_, text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i)
      out_[at + i] = static_cast<unsigned char>(text[i]);
    return static_cast<std::uint32_t>(at);
  }

  // Fills a record reserved by the caller and leaves the field at +20 zero. variable_records and
  // variable_types are pushed together, so index i of each describes the same variable.
  void WriteVariable(const VariablePlan& variable, std::size_t record, Built* built) {
    built->variable_records.push_back(record);
    Put32(out_, record + 0, String(variable.name));
    Put32(out_, record + 4, variable.start_offset);
    Put32(out_, record + 8, variable.size);
    Put32(out_, record + 12, variable.flags);
    const std::uint32_t type = WriteType(variable.type);
    built->variable_types.push_back(type);
    Put32(out_, record + 16, type);
    // Shader model 5 variable records are 40 bytes; the fields at +24 and +32 get all ones, and
    // the rest stay zero.
    if (sm5_) {
      Put32(out_, record + 24, 0xFFFFFFFF);
      Put32(out_, record + 32, 0xFFFFFFFF);
    }
  }

  // Types without members are written once and shared, as compilers do.
  std::uint32_t WriteType(const TypePlan& type) {
    // Struct types skip the cache, so each struct-typed variable or member gets its own type
    // record, even when two structs are equal.
    if (!type.members.empty()) return WriteNewType(type);
    // The key holds every field WriteNewType writes for a member-less type, name included. Two
    // float variables share one record, while float and float2 get separate ones; names stay
    // distinct even for shader model 4, where they are not written.
    const std::string key = std::to_string(type.variable_class) + "," +
                            std::to_string(type.base_type) + "," + std::to_string(type.rows) + "," +
                            std::to_string(type.columns) + "," + std::to_string(type.elements) +
                            "," + type.name;
    const auto known = shared_types_.find(key);
    if (known != shared_types_.end()) return known->second;
    const std::uint32_t record = WriteNewType(type);
    shared_types_.emplace(key, record);
    return record;
  }

  std::uint32_t WriteNewType(const TypePlan& type) {
    // A type record is 16 bytes for shader model 4, or 36 for shader model 5, which puts the name
    // offset at +32.
    const std::size_t record = Reserve(out_, sm5_ ? 36 : 16);
    Put16(out_, record + 0, type.variable_class);
    Put16(out_, record + 2, type.base_type);
    Put16(out_, record + 4, type.rows);
    Put16(out_, record + 6, type.columns);
    Put16(out_, record + 8, type.elements);
    Put16(out_, record + 10, static_cast<std::uint16_t>(type.members.size()));
    if (sm5_) Put32(out_, record + 32, String(type.name));
    if (!type.members.empty()) {
      // The member array is reserved before recursing into member types, so a struct's members
      // stay contiguous while nested types and names land after them.
      const std::size_t members = Reserve(out_, 12 * type.members.size());
      Put32(out_, record + 12, static_cast<std::uint32_t>(members));
      for (std::size_t m = 0; m < type.members.size(); ++m) {
        const std::size_t member = members + 12 * m;
        // The offset is pushed before the member's type is written, so member_records is in
        // depth-first preorder: Struct{a: Struct{x, y}, b} logs a, x, y, b.
        member_records_.push_back(member);
        Put32(out_, member + 0, String(type.members[m].name));
        Put32(out_, member + 4, WriteType(type.members[m].type));
        Put32(out_, member + 8, type.members[m].offset);
      }
    }
    return static_cast<std::uint32_t>(record);
  }

  // Held by reference, so the plan must outlive the writer; Build's temporary writer meets this.
  const ShaderPlan& plan_;
  bool sm5_;
  std::vector<unsigned char> out_;
  std::vector<std::size_t> member_records_;
  // Member-less types already written, mapped from WriteType's key to their record offset.
  std::map<std::string, std::uint32_t> shared_types_;
};

}  // namespace

// Class 0 for one column and 1 otherwise; the base type keeps TypePlan's default of 3, and
// Float(4) is named float4.
TypePlan Float(std::uint16_t columns) {
  TypePlan type;
  type.variable_class = columns == 1 ? 0 : 1;
  type.columns = columns;
  type.name = columns == 1 ? "float" : "float" + std::to_string(columns);
  return type;
}

TypePlan Bool() {
  TypePlan type;
  type.base_type = 1;
  type.name = "bool";
  return type;
}

TypePlan Int() {
  TypePlan type;
  type.base_type = 2;
  type.name = "int";
  return type;
}

TypePlan Struct(std::vector<MemberPlan> members, std::string name) {
  TypePlan type;
  type.variable_class = 5;
  type.base_type = 0;
  // Columns carries the member count, cut to 16 bits.
  type.columns = static_cast<std::uint16_t>(members.size());
  type.members = std::move(members);
  type.name = std::move(name);
  return type;
}

VariablePlan Variable(std::string name, std::uint32_t offset, std::uint32_t size, TypePlan type) {
  VariablePlan variable;
  variable.name = std::move(name);
  variable.start_offset = offset;
  variable.size = size;
  variable.type = std::move(type);
  return variable;
}

namespace {

// Shader model 4 record sizes, the same ones RdefWriter uses when sm5_ is false.
constexpr std::size_t kRdefHeaderSM4 = 28;
constexpr std::size_t kBufferRecord = 24;
constexpr std::size_t kVariableRecordSM4 = 24;
constexpr std::size_t kTypeRecordSM4 = 16;
constexpr std::size_t kMemberRecord = 12;

// A shader model 4 RDEF with one buffer record right after its header.
std::vector<unsigned char> RdefWithOneBuffer(std::size_t size, std::uint32_t variables,
                                             std::size_t variable_array, std::size_t name) {
  std::vector<unsigned char> rdef(size, 0);
  // Sets one buffer, buffer records at 28, major 4 at byte 17 and minor 0, with no bindings. The
  // buffer gets its name offset, variable count, variable array offset and size 16; all other
  // bytes stay zero.
  Put32(rdef, 0, 1);
  Put32(rdef, 4, static_cast<std::uint32_t>(kRdefHeaderSM4));
  rdef[17] = 4;
  const std::size_t buffer = kRdefHeaderSM4;
  Put32(rdef, buffer, static_cast<std::uint32_t>(name));
  Put32(rdef, buffer + 4, variables);
  Put32(rdef, buffer + 8, static_cast<std::uint32_t>(variable_array));
  Put32(rdef, buffer + 12, 16);
  return rdef;
}

void PutVariable(std::vector<unsigned char>& rdef, std::size_t at, std::size_t name,
                 std::size_t type) {
  Put32(rdef, at, static_cast<std::uint32_t>(name));
  // Start offset stays 0; size is 4 and flags are 2.
  Put32(rdef, at + 8, 4);
  Put32(rdef, at + 12, 2);
  Put32(rdef, at + 16, static_cast<std::uint32_t>(type));
}

void PutType(std::vector<unsigned char>& rdef, std::size_t at, std::uint16_t variable_class,
             std::uint16_t base_type, std::uint16_t members, std::size_t member_array) {
  Put16(rdef, at, variable_class);
  Put16(rdef, at + 2, base_type);
  // One row, one column and no array elements.
  Put16(rdef, at + 4, 1);
  Put16(rdef, at + 6, 1);
  Put16(rdef, at + 10, members);
  Put32(rdef, at + 12, static_cast<std::uint32_t>(member_array));
}

void PutMember(std::vector<unsigned char>& rdef, std::size_t at, std::size_t name, std::size_t type,
               std::uint32_t offset) {
  Put32(rdef, at, static_cast<std::uint32_t>(name));
  Put32(rdef, at + 4, static_cast<std::uint32_t>(type));
  Put32(rdef, at + 8, offset);
}

// Wraps a hand-made RDEF as the only chunk, with no generated RDEF and no program; the checksum
// stays all zero.
std::vector<unsigned char> UnsignedContainerOf(std::vector<unsigned char> rdef) {
  ShaderPlan plan;
  plan.with_rdef = false;
  plan.with_program = false;
  plan.seal_checksum = false;
  plan.extra_chunks = {{"RDEF", std::move(rdef)}};
  return Build(plan).bytes;
}

}  // namespace

std::vector<unsigned char> BuildBindingsIntoOneName(std::uint32_t bindings, std::size_t name_length,
                                                    std::size_t step) {
  constexpr std::size_t kHeader = 28;
  constexpr std::size_t kBinding = 32;
  // The header and `bindings` 32-byte records come first, then the name run: name_length 'a' bytes
  // and a NUL.
  std::vector<unsigned char> rdef(kHeader + kBinding * bindings, 0);
  const std::size_t name = rdef.size();
  rdef.resize(name + name_length + 1, 'a');
  rdef.back() = 0;
  // Only the binding count and binding offset are set; the buffer count stays zero.
  Put32(rdef, 8, bindings);
  Put32(rdef, 12, static_cast<std::uint32_t>(kHeader));
  rdef[17] = 4;
  for (std::uint32_t i = 0; i < bindings; ++i) {
    // For name_length 10 and step 3, record 4 starts at 12 % 10 = 2 and names the last 8 'a's. A
    // length of 0 points every record at the lone NUL.
    const std::size_t start = name_length == 0 ? 0 : (i * step) % name_length;
    Put32(rdef, kHeader + kBinding * i, static_cast<std::uint32_t>(name + start));
  }
  return UnsignedContainerOf(std::move(rdef));
}

std::vector<unsigned char> BuildStructsSharingMembers(std::uint32_t structs,
                                                      std::uint32_t members) {
  // The order is header, one buffer, the variables, the struct types, one float type, the member
  // records, then "m" and its NUL. For 2 structs and 3 members: variables at 52, types at 100,
  // float at 132, members at 148, name at 184, 186 bytes in all.
  const std::size_t variables = kRdefHeaderSM4 + kBufferRecord;
  const std::size_t types = variables + kVariableRecordSM4 * structs;
  const std::size_t float_type = types + kTypeRecordSM4 * structs;
  const std::size_t member_array = float_type + kTypeRecordSM4;
  const std::size_t name = member_array + kMemberRecord * members;
  std::vector<unsigned char> rdef = RdefWithOneBuffer(name + 2, structs, variables, name);
  rdef[name] = 'm';
  for (std::uint32_t i = 0; i < structs; ++i) {
    PutVariable(rdef, variables + kVariableRecordSM4 * i, name, types + kTypeRecordSM4 * i);
    // Every struct points at the same member array, with type i claiming its first i % members + 1
    // records. The claims can add up to more than the array holds; 3 structs over 3 members claim
    // 6. With members 0, every struct lists none.
    PutType(rdef, types + kTypeRecordSM4 * i, 5, 0,
            static_cast<std::uint16_t>(members == 0 ? 0 : i % members + 1), member_array);
  }
  // This one float scalar is the type of every member record, and every name reuses the single "m"
  // string.
  PutType(rdef, float_type, 0, 3, 0, 0);
  for (std::uint32_t j = 0; j < members; ++j)
    PutMember(rdef, member_array + kMemberRecord * j, name, float_type, 4 * j);
  return UnsignedContainerOf(std::move(rdef));
}

std::vector<unsigned char> BuildNestedStructs(std::uint32_t depth) {
  const std::size_t variable = kRdefHeaderSM4 + kBufferRecord;
  const std::size_t types = variable + kVariableRecordSM4;
  // There are depth struct types plus the innermost float, then one member record per struct. For
  // depth 2: variable at 52, types at 76, members at 124, name at 148.
  const std::size_t member_array = types + kTypeRecordSM4 * (std::size_t{depth} + 1);
  const std::size_t name = member_array + kMemberRecord * depth;
  std::vector<unsigned char> rdef = RdefWithOneBuffer(name + 2, 1, variable, name);
  rdef[name] = 'm';
  PutVariable(rdef, variable, name, types);
  for (std::uint32_t k = 0; k < depth; ++k) {
    // Struct k's one member has type k + 1, so the variable nests depth structs with the float
    // innermost; depth 0 makes it a plain float.
    PutType(rdef, types + kTypeRecordSM4 * k, 5, 0, 1, member_array + kMemberRecord * k);
    PutMember(rdef, member_array + kMemberRecord * k, name, types + kTypeRecordSM4 * (k + 1), 0);
  }
  PutType(rdef, types + kTypeRecordSM4 * depth, 0, 3, 0, 0);
  return UnsignedContainerOf(std::move(rdef));
}

void SealChecksum(std::vector<unsigned char>& container) {
  const auto digest = shader_reflection::ComputeDxbcChecksum(container.data(), container.size());
  // The four digest words go to bytes 4 to 19, so sealing belongs after every other byte is final.
  for (std::size_t i = 0; i < 4; ++i) Put32(container, 4 + 4 * i, digest[i]);
}

void Built::Set32(std::size_t offset, std::uint32_t value) {
  // offset is a container offset, as in Built's record lists.
  Put32(bytes, offset, value);
  Reseal();
}

void Built::Set16(std::size_t offset, std::uint16_t value) {
  Put16(bytes, offset, value);
  Reseal();
}

void Built::Reseal() {
  if (sealed) SealChecksum(bytes);
}

Built Build(const ShaderPlan& plan) {
  Built built;
  std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>> chunks;
  // When present, RDEF is always chunk 0, and the code below relies on that to find its payload.
  if (plan.with_rdef) chunks.emplace_back(FourCC("RDEF"), RdefWriter(plan).Write(&built));
  if (plan.with_program) {
    // A version token and a length: enough for a reader that looks no further.
    std::vector<unsigned char> program(8, 0);
    // For major 5 and minor 0 this gives 0x50; the following 2 is the length of these 8 bytes in
    // 32-bit words.
    const std::uint32_t version = static_cast<std::uint32_t>(plan.major << 4 | plan.minor);
    Put32(program, 0, version);
    Put32(program, 4, 2);
    chunks.emplace_back(FourCC(plan.major >= 5 ? "SHEX" : "SHDR"), program);
  }
  for (const ExtraChunk& extra : plan.extra_chunks)
    chunks.emplace_back(FourCC(extra.tag), extra.payload);

  std::vector<unsigned char>& out = built.bytes;
  // The header is 32 bytes plus one offset per chunk. Bytes 4 to 19 are left zero for the
  // checksum, 20 holds 1, 24 the total size and 28 the chunk count.
  Reserve(out, 32 + 4 * chunks.size());
  Put32(out, 0, FourCC("DXBC"));
  Put32(out, 20, 1);
  Put32(out, 28, static_cast<std::uint32_t>(chunks.size()));
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // Each chunk is tag, payload size and payload, appended in order, with its start entered in
    // the header's table.
    const std::size_t at = Reserve(out, 8 + chunks[i].second.size());
    Put32(out, 32 + 4 * i, static_cast<std::uint32_t>(at));
    Put32(out, at, chunks[i].first);
    Put32(out, at + 4, static_cast<std::uint32_t>(chunks[i].second.size()));
    std::copy(chunks[i].second.begin(), chunks[i].second.end(),
              out.begin() + static_cast<std::ptrdiff_t>(at + 8));
    if (plan.with_rdef && i == 0) built.rdef = at + 8;
  }
  // The total size is written only after every chunk is appended.
  Put32(out, 24, static_cast<std::uint32_t>(out.size()));
  if (plan.with_rdef) {
    built.rdef_size = chunks[0].second.size();
    // Adding the payload start turns RdefWriter's payload-relative logs into container offsets;
    // offsets stored inside the RDEF bytes stay payload-relative.
    const std::size_t base = built.rdef;
    for (auto* list : {&built.buffer_records, &built.variable_records, &built.member_records})
      for (std::size_t& offset : *list) offset += base;
    for (std::size_t& offset : built.variable_types) offset += base;
  }
  // Sealing comes last so the checksum covers the final bytes; an unsealed build keeps its zero
  // checksum through Set32 and Set16.
  built.sealed = plan.seal_checksum;
  built.Reseal();
  return built;
}

}  // namespace dxbc_builder
