// The reflection objects: a thin layer of queries over a verified ParsedRdef.
#include <cstdint>
#include <cstring>
#include <vector>

#include "dxbc_container.h"
#include "failure_reason.h"
#include "flat_index.h"
#include "parsed_rdef.h"
#include "prefault.h"
#include "rdef_parser.h"
#include "shader_reflection/d3d11_shader_reflection.h"

namespace shader_reflection {

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

namespace {

class BufferObject;
class TypeObject;

// What the type objects of one reflection share: the records, and the
// object of each member's type.
struct TypeTables {
  const ParsedRdef* rdef = nullptr;
  std::vector<TypeObject*> member_types;  // by member index
  TypeObject* placeholder = nullptr;
};

// A type as seen from one place: a variable's own type (Offset 0) or a
// struct member's type (Offset = the member's offset). One object stands
// for each type record at each offset it is seen at, however many
// variables and members share it. Holds a type index and an offset beside
// the shared tables, 24 bytes: a shader of structs nested 31,600 deep has
// an object per level. No tables is the placeholder, which is its own
// member type.
class TypeObject final : public ID3D11ShaderReflectionType {
 public:
  void Set(const TypeTables* tables, std::uint32_t type, UINT offset) {
    tables_ = tables;
    type_ = type;
    offset_ = offset;
  }

  HRESULT GetDesc(D3D11_SHADER_TYPE_DESC* desc) override {
    if (tables_ == nullptr || desc == nullptr) return E_FAIL;
    const ParsedType& type = Parsed();
    desc->Class = static_cast<D3D_SHADER_VARIABLE_CLASS>(type.variable_class);
    desc->Type = static_cast<D3D_SHADER_VARIABLE_TYPE>(type.base_type);
    desc->Rows = type.rows;
    desc->Columns = type.columns;
    desc->Elements = type.elements;
    desc->Members = type.member_count;
    desc->Offset = offset_;
    desc->Name = type.name;
    return S_OK;
  }

  ID3D11ShaderReflectionType* GetMemberTypeByIndex(UINT index) override {
    if (tables_ == nullptr) return this;
    const ParsedType& type = Parsed();
    if (index >= type.member_count) return tables_->placeholder;
    return tables_->member_types[type.first_member + index];
  }

  LPCSTR GetMemberTypeName(UINT index) override {
    if (tables_ == nullptr) return "$Invalid";
    const ParsedType& type = Parsed();
    if (index >= type.member_count) return nullptr;
    return tables_->rdef->members[type.first_member + index].name;
  }

 private:
  const ParsedType& Parsed() const { return tables_->rdef->types[type_]; }

  const TypeTables* tables_ = nullptr;
  std::uint32_t type_ = 0;  // index into ParsedRdef::types
  UINT offset_ = 0;
};

class VariableObject final : public ID3D11ShaderReflectionVariable {
 public:
  // Holds two pointers only: a buffer may hold 16,384 variables, each made
  // up front, and callers go through all of them. Its type comes through
  // its buffer.
  VariableObject(const ParsedVariable* variable, BufferObject* buffer)
      : variable_(variable), buffer_(buffer) {}

  HRESULT GetDesc(D3D11_SHADER_VARIABLE_DESC* desc) override;
  ID3D11ShaderReflectionType* GetType() override;
  ID3D11ShaderReflectionConstantBuffer* GetBuffer() override;

 private:
  const ParsedVariable* variable_;  // null for the placeholder
  BufferObject* buffer_;
};

class BufferObject final : public ID3D11ShaderReflectionConstantBuffer {
 public:
  BufferObject(const ParsedRdef* rdef, const ParsedBuffer* buffer,
               VariableObject* placeholder_variable, TypeObject* types,
               TypeObject* placeholder_type)
      : rdef_(rdef),
        buffer_(buffer),
        placeholder_variable_(placeholder_variable),
        types_(types),
        placeholder_type_(placeholder_type) {}

  // `all` is every buffer's variables, each buffer's after its first.
  void SetVariables(VariableObject* all) { variables_ = all + buffer_->first_variable; }

  // The object of a type record (its index).
  TypeObject* Type(std::uint32_t index) const { return &types_[index]; }
  TypeObject* PlaceholderType() const { return placeholder_type_; }
  const ParsedRdef& rdef() const { return *rdef_; }
  const ParsedBuffer& parsed() const { return *buffer_; }

  // The placeholder has no record.
  HRESULT GetDesc(D3D11_SHADER_BUFFER_DESC* desc) override {
    if (buffer_ == nullptr || desc == nullptr) return E_FAIL;
    desc->Name = buffer_->name;
    desc->Type = static_cast<D3D_CBUFFER_TYPE>(buffer_->type);
    desc->Variables = buffer_->variable_count;
    desc->Size = buffer_->size;
    desc->uFlags = buffer_->flags;
    return S_OK;
  }

  ID3D11ShaderReflectionVariable* GetVariableByIndex(UINT index) override {
    if (buffer_ == nullptr || index >= buffer_->variable_count) return placeholder_variable_;
    return &variables_[index];
  }

  ID3D11ShaderReflectionVariable* GetVariableByName(LPCSTR name) override {
    if (buffer_ == nullptr || name == nullptr) return placeholder_variable_;
    for (UINT i = 0; i < buffer_->variable_count; ++i) {
      D3D11_SHADER_VARIABLE_DESC desc{};
      if (SUCCEEDED(variables_[i].GetDesc(&desc)) && std::strcmp(desc.Name, name) == 0)
        return &variables_[i];
    }
    return placeholder_variable_;
  }

 private:
  const ParsedRdef* rdef_;
  const ParsedBuffer* buffer_;
  VariableObject* variables_ = nullptr;  // this buffer's, in order
  VariableObject* placeholder_variable_;
  TypeObject* types_;  // the shader's, by type index (offset 0)
  TypeObject* placeholder_type_;
};

// The placeholder has no record.
HRESULT VariableObject::GetDesc(D3D11_SHADER_VARIABLE_DESC* desc) {
  if (variable_ == nullptr || desc == nullptr) return E_FAIL;
  const ParsedRdef& rdef = buffer_->rdef();
  const VariableExtras& extras =
      variable_->extras == kNoExtras ? kNoVariableExtras : rdef.variable_extras[variable_->extras];
  desc->Name = reinterpret_cast<const char*>(rdef.bytes + variable_->name);
  desc->StartOffset = variable_->start_offset;
  desc->Size = variable_->size;
  desc->uFlags = variable_->flags;
  desc->DefaultValue = extras.default_value;
  desc->StartTexture = extras.start_texture;
  desc->TextureSize = extras.texture_size;
  desc->StartSampler = extras.start_sampler;
  desc->SamplerSize = extras.sampler_size;
  return S_OK;
}

ID3D11ShaderReflectionType* VariableObject::GetType() {
  return variable_ == nullptr ? buffer_->PlaceholderType() : buffer_->Type(variable_->type);
}

ID3D11ShaderReflectionConstantBuffer* VariableObject::GetBuffer() { return buffer_; }

class Reflection final : public ID3D11ShaderReflection {
 public:
  // Takes the container facts; Build parses the RDEF chunk in place and
  // makes every object up front, so queries never allocate.
  explicit Reflection(const ContainerChunks& chunks)
      : rdef_(chunks.rdef),
        rdef_size_(chunks.rdef_size),
        program_version_(chunks.program_version),
        placeholder_buffer_(&parsed_, nullptr, &placeholder_variable_, nullptr, &placeholder_type_),
        placeholder_variable_(nullptr, &placeholder_buffer_) {}

  bool Build(std::string* reason) {
    if (rdef_ != nullptr && !ParseRdef(rdef_, rdef_size_, &parsed_, reason)) return false;
    MakeTypes();
    MakeBuffersAndVariables();
    return true;
  }

  UINT AddRef() override { return ++references_; }
  UINT Release() override {
    const UINT left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetDesc(D3D11_SHADER_DESC* desc) override {
    if (desc == nullptr) return E_FAIL;
    desc->Version = program_version_;
    desc->Creator = parsed_.creator;
    desc->Flags = parsed_.compile_flags;
    desc->ConstantBuffers = static_cast<UINT>(parsed_.buffers.size());
    desc->BoundResources = parsed_.binding_count;
    return S_OK;
  }

  ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByIndex(UINT index) override {
    return index < buffers_.size() ? &buffers_[index] : &placeholder_buffer_;
  }

  ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByName(LPCSTR name) override {
    if (name == nullptr) return &placeholder_buffer_;
    for (std::size_t i = 0; i < parsed_.buffers.size(); ++i)
      if (std::strcmp(parsed_.buffers[i].name, name) == 0) return &buffers_[i];
    return &placeholder_buffer_;
  }

 private:
  ~Reflection() = default;

  // One object per type record at offset 0 (index = type index), then one
  // per other (type, offset) a member is seen at.
  void MakeTypes() {
    const std::vector<ParsedType>& types = parsed_.types;
    const std::vector<ParsedMember>& members = parsed_.members;
    std::vector<std::size_t> member_object(members.size());
    FlatIndex<std::uint64_t> object_at;  // type << 32 | offset
    std::size_t objects = types.size();
    for (std::size_t m = 0; m < members.size(); ++m) {
      if (members[m].offset == 0) {
        member_object[m] = members[m].type;
        continue;
      }
      const std::uint64_t key = std::uint64_t{members[m].type} << 32 | members[m].offset;
      member_object[m] = object_at.FindOrInsert(key, static_cast<std::uint32_t>(objects));
      if (member_object[m] == objects) ++objects;
    }
    type_objects_ = std::vector<TypeObject>(objects);
    tables_.rdef = &parsed_;
    tables_.placeholder = &placeholder_type_;
    tables_.member_types.resize(members.size());
    for (std::size_t m = 0; m < members.size(); ++m) {
      TypeObject* object = &type_objects_[member_object[m]];
      tables_.member_types[m] = object;
      if (member_object[m] >= types.size())
        object->Set(&tables_, members[m].type, members[m].offset);
    }
    for (std::size_t t = 0; t < types.size(); ++t)
      type_objects_[t].Set(&tables_, static_cast<std::uint32_t>(t), 0);
  }

  // Buffers first, so each variable is made once, in place, pointing at
  // its buffer; then each buffer is pointed at its variables.
  void MakeBuffersAndVariables() {
    buffers_.reserve(parsed_.buffers.size());
    for (const ParsedBuffer& buffer : parsed_.buffers)
      buffers_.emplace_back(&parsed_, &buffer, &placeholder_variable_, type_objects_.data(),
                            &placeholder_type_);
    variables_.reserve(parsed_.variables.size());
    ground::PrefaultForWriting(variables_.data(), variables_.capacity() * sizeof(VariableObject));
    for (BufferObject& buffer : buffers_) {
      const ParsedBuffer& parsed = buffer.parsed();
      for (std::uint32_t v = 0; v < parsed.variable_count; ++v)
        variables_.emplace_back(&parsed_.variables[parsed.first_variable + v], &buffer);
    }
    for (BufferObject& buffer : buffers_) buffer.SetVariables(variables_.data());
  }

  const unsigned char* rdef_;  // the caller's bytes; names point into them
  std::size_t rdef_size_;
  UINT program_version_;
  ParsedRdef parsed_;
  UINT references_ = 1;
  std::vector<TypeObject> type_objects_;
  TypeTables tables_;
  std::vector<BufferObject> buffers_;
  std::vector<VariableObject> variables_;
  TypeObject placeholder_type_;
  BufferObject placeholder_buffer_;
  VariableObject placeholder_variable_;
};

}  // namespace

HRESULT D3DReflectWithReason(LPCVOID data, SIZE_T size, REFIID iid, void** reflector,
                             std::string* reason) {
  if (reflector == nullptr) {
    Fail(reason, "no place was given for the reflection object");
    return E_INVALIDARG;
  }
  *reflector = nullptr;
  if (data == nullptr) {
    Fail(reason, "no shader bytes were given");
    return E_INVALIDARG;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  ContainerChunks chunks;
  if (size < 32) {
    static_cast<void>(ParseContainer(bytes, size, &chunks, reason));  // only for its reason
    return E_INVALIDARG;
  }
  if (iid != IID_ID3D11ShaderReflection) {
    Fail(reason, "the interface asked for is not ID3D11ShaderReflection");
    return E_NOINTERFACE;
  }
  if (!ParseContainer(bytes, size, &chunks, reason)) return E_FAIL;
  auto* reflection = new Reflection(chunks);
  if (!reflection->Build(reason)) {
    reflection->Release();
    return E_FAIL;
  }
  *reflector = static_cast<ID3D11ShaderReflection*>(reflection);
  return S_OK;
}

HRESULT D3DReflect(LPCVOID data, SIZE_T size, REFIID iid, void** reflector) {
  return D3DReflectWithReason(data, size, iid, reflector, nullptr);
}

}  // namespace shader_reflection
