// The reflection library against containers from the test builder and
// against shaders compiled by a real HLSL compiler.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "byte_view.h"
#include "dxbc_builder.h"
#include "rdef_parser.h"
#include "shader_reflection/d3d11_shader_reflection.h"
#include "test_files.h"

namespace {

using namespace shader_reflection;
using dxbc_builder::Build;
using dxbc_builder::Built;
using dxbc_builder::ShaderPlan;
using dxbc_builder::Variable;

// Deleter for the unique_ptr below: it hands the object back through its own Release call instead
// of deleting it, so the reflection frees itself by the interface's reference count.
struct Release {
  void operator()(ID3D11ShaderReflection* r) const { r->Release(); }
};

// The reflection points into the bytes it was given, so it keeps them.
struct Reflected {
  std::vector<unsigned char> bytes;
  // Starts as E_FAIL so that a Reflected whose call never set it reads as a failure.
  HRESULT result = E_FAIL;
  // Declared after bytes, so it is destroyed first; members are destroyed in reverse order, and
  // the reflection is gone before the bytes it points into.
  std::unique_ptr<ID3D11ShaderReflection, Release> reflection;
  std::string reason;
  // Lets a test write r->GetDesc(...) as if r were the interface pointer itself.
  ID3D11ShaderReflection* operator->() const { return reflection.get(); }
};

// Takes the bytes by value and moves them into the result, so the reflection's pointers refer to
// storage that lives exactly as long as the returned Reflected.
Reflected Reflect(std::vector<unsigned char> bytes) {
  Reflected out;
  out.bytes = std::move(bytes);
  // The out pointer starts non-null (the address of out itself), so the nullptr check on failure
  // proves that the library cleared it rather than leaving it as it was.
  void* object = reinterpret_cast<void*>(&out);  // must be cleared on failure
  out.result = D3DReflectWithReason(out.bytes.data(), out.bytes.size(), IID_ID3D11ShaderReflection,
                                    &object, &out.reason);
  if (SUCCEEDED(out.result)) {
    // Ownership passes to the unique_ptr only on success; on failure there is nothing to release.
    out.reflection.reset(static_cast<ID3D11ShaderReflection*>(object));
  } else {
    EXPECT_EQ(object, nullptr);
    // Every failing call in these tests must explain itself; an empty reason fails the calling
    // test here, even when that test checks only the result code.
    EXPECT_FALSE(out.reason.empty());
  }
  return out;
}

// The plan most tests start from: a 48-byte $Globals buffer with a float4 at 0, a bool at 16 and a
// two-member struct at 32 (Range float at 0, Mode int at 4), plus a second buffer PerObject
// holding one float4. Tests then mutate the built bytes or the plan.
ShaderPlan TypicalShader(int major) {
  ShaderPlan plan;
  plan.major = major;
  dxbc_builder::BufferPlan globals;
  globals.size = 48;
  globals.variables = {
      Variable("Color", 0, 16, dxbc_builder::Float(4)),
      Variable("Enabled", 16, 4, dxbc_builder::Bool()),
      Variable("Light", 32, 8,
               dxbc_builder::Struct(
                   {{"Range", dxbc_builder::Float(), 0}, {"Mode", dxbc_builder::Int(), 4}},
                   "LightInfo")),
  };
  // No size is set for this buffer, so it keeps whatever default BufferPlan gives.
  dxbc_builder::BufferPlan second;
  second.name = "PerObject";
  second.variables = {Variable("Tint", 0, 16, dxbc_builder::Float(4))};
  plan.buffers = {globals, second};
  return plan;
}

// The same plan is built for targets 4 and 5, which use the two RDEF record layouts; the
// expectations differ only in the type name, which the shader model 4 layout does not store.
TEST(ShaderReflection, ReflectsBuffersVariablesAndTypesInBothLayouts) {
  for (int major : {4, 5}) {
    SCOPED_TRACE("shader model " + std::to_string(major));
    Reflected r = Reflect(Build(TypicalShader(major)).bytes);
    ASSERT_EQ(r.result, S_OK) << r.reason;

    D3D11_SHADER_DESC shader{};
    ASSERT_EQ(r->GetDesc(&shader), S_OK);
    EXPECT_EQ(shader.ConstantBuffers, 2u);
    EXPECT_EQ(shader.BoundResources, 2u);
    EXPECT_STREQ(shader.Creator, "Quorvane test builder");
    // Version packs the major number into the high nibble of its low byte: 5 gives 0x50 and 4
    // gives 0x40, with no minor and nothing above.
    EXPECT_EQ(shader.Version, static_cast<UINT>(major << 4));

    D3D11_SHADER_BUFFER_DESC buffer{};
    // Buffer 1 is queried before buffer 0, so a reader that only builds objects in order on first
    // use would show here.
    ASSERT_EQ(r->GetConstantBufferByIndex(1)->GetDesc(&buffer), S_OK);
    EXPECT_STREQ(buffer.Name, "PerObject");
    ASSERT_EQ(r->GetConstantBufferByIndex(0)->GetDesc(&buffer), S_OK);
    EXPECT_STREQ(buffer.Name, "$Globals");
    EXPECT_EQ(buffer.Type, D3D_CT_CBUFFER);
    EXPECT_EQ(buffer.Variables, 3u);
    EXPECT_EQ(buffer.Size, 48u);

    // Index 1 of $Globals is Enabled; the pointer is kept to compare GetBuffer against buffer 0 at
    // the end.
    ID3D11ShaderReflectionVariable* enabled = r->GetConstantBufferByIndex(0)->GetVariableByIndex(1);
    D3D11_SHADER_VARIABLE_DESC variable{};
    ASSERT_EQ(enabled->GetDesc(&variable), S_OK);
    EXPECT_STREQ(variable.Name, "Enabled");
    EXPECT_EQ(variable.StartOffset, 16u);
    EXPECT_EQ(variable.Size, 4u);
    EXPECT_EQ(variable.uFlags, static_cast<UINT>(D3D_SVF_USED));
    EXPECT_EQ(variable.DefaultValue, nullptr);
    // 0xFFFFFFFF in both slot fields means the variable has no texture or sampler slot.
    EXPECT_EQ(variable.StartTexture, 0xFFFFFFFFu);
    EXPECT_EQ(variable.StartSampler, 0xFFFFFFFFu);
    D3D11_SHADER_TYPE_DESC type{};
    ASSERT_EQ(enabled->GetType()->GetDesc(&type), S_OK);
    EXPECT_EQ(type.Type, D3D_SVT_BOOL);
    EXPECT_EQ(type.Class, D3D_SVC_SCALAR);
    // Type names exist only in the shader model 5 record layout; for target 4 the name pointer
    // must be null, not an empty string.
    if (major == 5) {
      EXPECT_STREQ(type.Name, "bool");
    } else {
      EXPECT_EQ(type.Name, nullptr);
    }

    ID3D11ShaderReflectionType* light =
        r->GetConstantBufferByIndex(0)->GetVariableByIndex(2)->GetType();
    ASSERT_EQ(light->GetDesc(&type), S_OK);
    EXPECT_EQ(type.Class, D3D_SVC_STRUCT);
    EXPECT_EQ(type.Members, 2u);
    // The struct itself sits at offset 0 of its variable; the member offsets are checked on the
    // member types below.
    EXPECT_EQ(type.Offset, 0u);
    EXPECT_STREQ(light->GetMemberTypeName(1), "Mode");
    // Asking past the last of Light's two members gives a null name, unlike the placeholder type's
    // "$Invalid" name tested further down.
    EXPECT_EQ(light->GetMemberTypeName(2), nullptr);
    ASSERT_EQ(light->GetMemberTypeByIndex(1)->GetDesc(&type), S_OK);
    EXPECT_EQ(type.Type, D3D_SVT_INT);
    EXPECT_EQ(type.Offset, 4u);
    // Looking up by name and by index must give the very same object, so the objects are made once
    // per record and kept.
    EXPECT_EQ(r->GetConstantBufferByName("PerObject"), r->GetConstantBufferByIndex(1));
    EXPECT_EQ(r->GetConstantBufferByIndex(0)->GetVariableByName("Color"),
              r->GetConstantBufferByIndex(0)->GetVariableByIndex(0));
    EXPECT_EQ(enabled->GetBuffer(), r->GetConstantBufferByIndex(0));
  }
}

// Out-of-range lookups never return null: there is one placeholder object per interface kind,
// shared by every failed lookup, and its GetDesc returns E_FAIL so a caller that skips the null
// check still sees the failure.
TEST(ShaderReflection, OutOfRangeQueriesGiveSharedPlaceholdersWhoseDescriptionsFail) {
  Reflected r = Reflect(Build(TypicalShader(5)).bytes);
  ASSERT_EQ(r.result, S_OK) << r.reason;
  ID3D11ShaderReflectionConstantBuffer* missing = r->GetConstantBufferByIndex(2);
  ASSERT_NE(missing, nullptr);
  // Index 2 (just past the two buffers) and 0xFFFFFFFF both give the same placeholder as a missing
  // or null name.
  EXPECT_EQ(missing, r->GetConstantBufferByIndex(0xFFFFFFFF));
  EXPECT_EQ(missing, r->GetConstantBufferByName("nope"));
  EXPECT_EQ(missing, r->GetConstantBufferByName(nullptr));
  D3D11_SHADER_BUFFER_DESC buffer{};
  EXPECT_EQ(missing->GetDesc(&buffer), E_FAIL);

  ID3D11ShaderReflectionVariable* no_variable = missing->GetVariableByIndex(0);
  ASSERT_NE(no_variable, nullptr);
  // The placeholder variable is shared across buffers: asking the placeholder buffer for index 0
  // and asking $Globals for index 3 (it has 3) or an unknown name give one object.
  EXPECT_EQ(no_variable, r->GetConstantBufferByIndex(0)->GetVariableByIndex(3));
  EXPECT_EQ(no_variable, r->GetConstantBufferByIndex(0)->GetVariableByName("nope"));
  D3D11_SHADER_VARIABLE_DESC variable{};
  EXPECT_EQ(no_variable->GetDesc(&variable), E_FAIL);
  ID3D11ShaderReflectionType* no_type = no_variable->GetType();
  ASSERT_NE(no_type, nullptr);
  D3D11_SHADER_TYPE_DESC type{};
  EXPECT_EQ(no_type->GetDesc(&type), E_FAIL);
  // The placeholder type reports "$Invalid" as a member name and returns itself for any member
  // index, so a chain of lookups on it never leaves the placeholder.
  EXPECT_STREQ(no_type->GetMemberTypeName(0), "$Invalid");
  EXPECT_EQ(no_type->GetMemberTypeByIndex(0), no_type);

  ID3D11ShaderReflectionVariable* color = r->GetConstantBufferByIndex(0)->GetVariableByIndex(0);
  // Color is a float4 with no members, so its member 0 is the same placeholder type.
  EXPECT_EQ(color->GetType()->GetMemberTypeByIndex(0), no_type);
  // A null description pointer is refused with E_FAIL by each of the four GetDesc methods, on real
  // objects and not only on placeholders.
  EXPECT_EQ(r->GetConstantBufferByIndex(0)->GetDesc(nullptr), E_FAIL);
  EXPECT_EQ(color->GetDesc(nullptr), E_FAIL);
  EXPECT_EQ(color->GetType()->GetDesc(nullptr), E_FAIL);
  EXPECT_EQ(r->GetDesc(nullptr), E_FAIL);
}

// Each refused call must also clear the out pointer, so it is reset to a non-null value before
// each check.
TEST(ShaderReflection, ArgumentChecks) {
  const std::vector<unsigned char> shader = Build(TypicalShader(5)).bytes;
  void* object = &object;
  EXPECT_EQ(D3DReflect(nullptr, shader.size(), IID_ID3D11ShaderReflection, &object), E_INVALIDARG);
  EXPECT_EQ(object, nullptr);
  object = &object;
  // 31 bytes is one short of the 32-byte container header, the least a container can be.
  EXPECT_EQ(D3DReflect(shader.data(), 31, IID_ID3D11ShaderReflection, &object), E_INVALIDARG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(D3DReflect(shader.data(), shader.size(), IID_ID3D11ShaderReflection, nullptr),
            E_INVALIDARG);
  // The interface id of the later compiler library generation.
  const IID later = {0x8D536CA1, 0x0CCA, 0x4956, {0xA8, 0x37, 0x78, 0x69, 0x63, 0x75, 0x55, 0x84}};
  object = &object;
  // A valid container reflected through an interface id this library does not serve gives
  // E_NOINTERFACE, and the out pointer is still cleared.
  EXPECT_EQ(D3DReflect(shader.data(), shader.size(), later, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

// Containers a person could build from the format's description.
TEST(ShaderReflection, AcceptsEveryWellFormedContainer) {
  // Each case edits the typical shader model 5 plan and states how many constant buffers the
  // reflection must report.
  struct Case {
    const char* what;
    std::function<void(ShaderPlan&)> change;
    UINT buffers;
  };
  const Case cases[] = {
      {"unsigned (all-zero) checksum", [](ShaderPlan& s) { s.seal_checksum = false; }, 2},
      {"stripped: a program and no RDEF", [](ShaderPlan& s) { s.with_rdef = false; }, 0},
      {"RDEF and no program", [](ShaderPlan& s) { s.with_program = false; }, 2},
      {"unknown chunks and a second RDEF, which is ignored",
       [](ShaderPlan& s) {
         // The 28 bytes of 0xEE are as long as an RDEF header; the result still has 2 buffers
         // because only the first RDEF chunk is read.
         s.extra_chunks = {{"ZZZZ", {1, 2, 3}}, {"RDEF", std::vector<unsigned char>(28, 0xEE)}};
       },
       2},
      {"no constant buffers", [](ShaderPlan& s) { s.buffers.clear(); }, 0},
      {"a buffer without variables", [](ShaderPlan& s) { s.buffers[1].variables.clear(); }, 2},
      {"target 5.1 with the reversed RD11 magic", [](ShaderPlan& s) { s.minor = 1; }, 2},
      {"target 4.1",
       [](ShaderPlan& s) {
         s.major = 4;
         s.minor = 1;
       },
       2},
  };
  // A fresh plan per case, so one case's change cannot carry into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShaderPlan plan = TypicalShader(5);
    c.change(plan);
    Reflected r = Reflect(Build(plan).bytes);
    ASSERT_EQ(r.result, S_OK) << r.reason;
    D3D11_SHADER_DESC desc{};
    ASSERT_EQ(r->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.ConstantBuffers, c.buffers);
  }
}

// The reader finds chunks by their tag, so the position of the RDEF entry in the chunk table must
// not matter.
TEST(ShaderReflection, ChunksInAnyOrder) {
  ShaderPlan plan = TypicalShader(4);
  Built built = Build(plan);
  // Swap the two chunk table entries: the program now comes first.
  std::swap_ranges(built.bytes.begin() + 32, built.bytes.begin() + 36, built.bytes.begin() + 36);
  // The swap changes bytes the checksum covers; without resealing, the container would be refused
  // for its checksum before the order is tried.
  built.Reseal();
  Reflected r = Reflect(built.bytes);
  ASSERT_EQ(r.result, S_OK) << r.reason;
  D3D11_SHADER_BUFFER_DESC buffer{};
  EXPECT_EQ(r->GetConstantBufferByIndex(1)->GetDesc(&buffer), S_OK);
}

TEST(ShaderReflection, NamesPointIntoTheCallersBytes) {
  Reflected r = Reflect(Build(TypicalShader(5)).bytes);
  ASSERT_EQ(r.result, S_OK) << r.reason;
  D3D11_SHADER_VARIABLE_DESC variable{};
  ASSERT_EQ(r->GetConstantBufferByIndex(0)->GetVariableByIndex(0)->GetDesc(&variable), S_OK);
  const auto* name = reinterpret_cast<const unsigned char*>(variable.Name);
  // Strictly inside the caller's buffer: names are pointers into the given bytes, not copies,
  // which is why Reflected keeps the bytes alive.
  EXPECT_TRUE(name > r.bytes.data() && name < r.bytes.data() + r.bytes.size());
}

TEST(ShaderReflection, DefaultValueIsReadFromTheChunk) {
  Built built = Build(TypicalShader(4));
  // Enabled is 4 bytes long, so a default-value offset of 16 takes exactly those four header bytes
  // as its default value, making the expected bytes known without building a value section.
  built.Set32(built.variable_records[1] + 20, 16);  // the RDEF version field: 00 04 FF FF
  Reflected r = Reflect(built.bytes);
  ASSERT_EQ(r.result, S_OK) << r.reason;
  D3D11_SHADER_VARIABLE_DESC variable{};
  ASSERT_EQ(r->GetConstantBufferByIndex(0)->GetVariableByIndex(1)->GetDesc(&variable), S_OK);
  ASSERT_NE(variable.DefaultValue, nullptr);
  const unsigned char expected[4] = {0x00, 0x04, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(variable.DefaultValue, expected, 4), 0);
}

// Few variables have texture or sampler slots (class and interface
// members); those that do report their own, the others none.
TEST(ShaderReflection, TextureAndSamplerSlotsAreReported) {
  // The four fields after the default-value offset are set on Color's record: start texture 3,
  // texture count 1, start sampler 2, sampler count 1.
  Built built = Build(TypicalShader(5));
  const std::size_t color = built.variable_records[0];
  built.Set32(color + 24, 3);
  built.Set32(color + 28, 1);
  built.Set32(color + 32, 2);
  built.Set32(color + 36, 1);
  Reflected r = Reflect(built.bytes);
  ASSERT_EQ(r.result, S_OK) << r.reason;
  D3D11_SHADER_VARIABLE_DESC variable{};
  ASSERT_EQ(r->GetConstantBufferByIndex(0)->GetVariableByIndex(0)->GetDesc(&variable), S_OK);
  EXPECT_EQ(variable.StartTexture, 3u);
  EXPECT_EQ(variable.TextureSize, 1u);
  EXPECT_EQ(variable.StartSampler, 2u);
  EXPECT_EQ(variable.SamplerSize, 1u);
  // Setting slots does not produce a default value; that field is read separately.
  EXPECT_EQ(variable.DefaultValue, nullptr);
  // Enabled's record is untouched, so it must still report the no-slot value 0xFFFFFFFF with
  // counts of 0.
  ASSERT_EQ(r->GetConstantBufferByIndex(0)->GetVariableByIndex(1)->GetDesc(&variable), S_OK);
  EXPECT_EQ(variable.StartTexture, 0xFFFFFFFFu);
  EXPECT_EQ(variable.TextureSize, 0u);
  EXPECT_EQ(variable.StartSampler, 0xFFFFFFFFu);
  EXPECT_EQ(variable.SamplerSize, 0u);
}

// Each case changes one thing of a valid container; every one must fail
// with a reason that names what is wrong.
TEST(ShaderReflection, RefusesMalformedContainersWithAReason) {
  struct Case {
    const char* what;
    std::function<void(Built&)> change;
    const char* reason;
  };
  // Set32 cases reach reasons beyond the checksum, while a direct byte write (as in the two
  // checksum cases) does not; so only the cases that write bytes directly call Reseal themselves.
  const Case cases[] = {
      {"bad magic", [](Built& b) { b.Set32(0, 0x12345678); }, "does not start with \"DXBC\""},
      {"version 2", [](Built& b) { b.Set32(20, 2); }, "container version 2"},
      {"size field too small",
       [](Built& b) { b.Set32(24, static_cast<std::uint32_t>(b.bytes.size() - 1)); },
       "container size field"},
      {"container inside a longer buffer", [](Built& b) { b.bytes.push_back(0); },
       "container size field"},
      {"checksum does not match", [](Built& b) { b.bytes[4] ^= 1; }, "checksum"},
      {"payload changed after sealing", [](Built& b) { b.bytes[b.rdef + 20] ^= 1; }, "checksum"},
      {"chunk count past the end", [](Built& b) { b.Set32(28, 0x40000000); }, "chunk count"},
      {"chunk offset past the end", [](Built& b) { b.Set32(32, 0xFFFFFFF0); },
       "chunk 0: offset 0xfffffff0"},
      {"chunk offset inside the header", [](Built& b) { b.Set32(32, 4); },
       "inside the container header"},
      {"chunk payload past the end", [](Built& b) { b.Set32(b.rdef - 4, 0xFFFFFFFF); },
       "runs past the end"},
      {"RDEF shorter than its header", [](Built& b) { b.Set32(b.rdef - 4, 20); },
       "shorter than its 28-byte header"},
      {"RDEF target 3.0",
       [](Built& b) {
         // Byte 17 of the RDEF chunk is the major target number; 3 and 6 fall outside the 4 and 5
         // this reader accepts.
         b.bytes[b.rdef + 17] = 3;
         b.Reseal();
       },
       "target 3.0"},
      {"RDEF target 6.0",
       [](Built& b) {
         b.bytes[b.rdef + 17] = 6;
         b.Reseal();
       },
       "target 6.0"},
      {"RD11 magic", [](Built& b) { b.Set32(b.rdef + 28, 0x31314453); }, "is not RD11"},
      {"RD11 header size", [](Built& b) { b.Set32(b.rdef + 32, 64); }, "header size is 64"},
      {"RD11 variable record size", [](Built& b) { b.Set32(b.rdef + 44, 24); },
       "variable record size is 24"},
      {"RD11 binding record size", [](Built& b) { b.Set32(b.rdef + 40, 36); },
       "binding record size is 36"},
      {"RD11 type record size", [](Built& b) { b.Set32(b.rdef + 48, 16); },
       "type record size is 16"},
      {"buffer count overflows", [](Built& b) { b.Set32(b.rdef + 0, 0x0AAAAAAB); },
       "constant buffers of 24 bytes"},
      {"buffer array past the end", [](Built& b) { b.Set32(b.rdef + 4, 0xFFFFFFFF); },
       "do not fit"},
      {"binding array past the end",
       [](Built& b) { b.Set32(b.rdef + 12, static_cast<std::uint32_t>(b.rdef_size)); },
       "resource bindings"},
      {"creator without NUL",
       [](Built& b) {
         // The last chunk byte becomes 'x' and the creator string is pointed at it, so it runs to
         // the end without a NUL.
         b.bytes[b.rdef + b.rdef_size - 1] = 'x';
         b.Set32(b.rdef + 24, static_cast<std::uint32_t>(b.rdef_size - 1));
       },
       "creator string"},
      {"buffer name outside the chunk", [](Built& b) { b.Set32(b.buffer_records[1], 0x1f0000); },
       "constant buffer 1: name offset 0x1f0000 is outside the RDEF chunk"},
      {"variable name outside the chunk",
       [](Built& b) { b.Set32(b.variable_records[2], 0x1f0000); },
       "variable 2 of constant buffer 0 '$Globals': name offset 0x1f0000 is outside the RDEF "
       "chunk"},
      {"variable count too large", [](Built& b) { b.Set32(b.buffer_records[0] + 4, 1000); },
       "1000 variables of 40 bytes"},
      {"variable array past the end",
       [](Built& b) { b.Set32(b.buffer_records[0] + 8, 0xFFFFFFFF); }, "do not fit"},
      {"type record outside the chunk",
       [](Built& b) {
         // Only 20 bytes remain between this offset and the end of the chunk, too few for a whole
         // type record.
         b.Set32(b.variable_records[0] + 16, static_cast<std::uint32_t>(b.rdef_size - 20));
       },
       "variable 0 of constant buffer 0 '$Globals': type record offset"},
      {"default value past the end",
       [](Built& b) { b.Set32(b.variable_records[0] + 20, 0xFFFFFFF0); },
       "default value of 16 bytes"},
      {"member array past the end", [](Built& b) { b.Set32(b.variable_types[2] + 12, 0xFFFFFFFF); },
       "struct members at offset 0xffffffff"},
      {"member name outside the chunk", [](Built& b) { b.Set32(b.member_records[1], 0x1f0000); },
       "member 1 of variable 2"},
      {"struct that contains itself",
       [](Built& b) {
         // Light's first member (Range) gets Light's own type record as its type, making the
         // struct a member of itself.
         b.Set32(b.member_records[0] + 4, static_cast<std::uint32_t>(b.variable_types[2] - b.rdef));
       },
       "contains itself"},
      {"type name outside the chunk", [](Built& b) { b.Set32(b.variable_types[0] + 32, 0xFFFFFF); },
       "type name offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built built = Build(TypicalShader(5));
    c.change(built);
    Reflected r = Reflect(built.bytes);
    EXPECT_TRUE(FAILED(r.result));
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
  }
}

// Structs nested three deep, the innermost member's type pointed elsewhere:
// back to any struct it sits in is a cycle, however far up; to a struct of
// another variable, found earlier, is not.
TEST(ShaderReflection, FindsAStructThatContainsItselfAtAnyDepth) {
  using dxbc_builder::Struct;
  // Builds A { B b { C c { float x } } } next to an unrelated struct O, so the innermost type can
  // be redirected to every enclosing level and to a struct outside the chain.
  const dxbc_builder::TypePlan inner = Struct({{"x", dxbc_builder::Float(), 0}}, "C");
  const dxbc_builder::TypePlan middle = Struct({{"c", inner, 0}}, "B");
  const dxbc_builder::TypePlan outer = Struct({{"b", middle, 0}}, "A");
  ShaderPlan plan;
  dxbc_builder::BufferPlan buffer;
  buffer.variables = {Variable("Other", 0, 4, Struct({{"y", dxbc_builder::Float(), 0}}, "O")),
                      Variable("Outer", 16, 4, outer)};
  plan.buffers = {buffer};
  const Built base = Build(plan);
  // Reads from the unmutated base, so the offsets found stay valid for every case's copy.
  const auto read32 = [&base](std::size_t at) {
    return static_cast<std::uint32_t>(base.bytes[at] | base.bytes[at + 1] << 8 |
                                      base.bytes[at + 2] << 16 | base.bytes[at + 3] << 24);
  };
  // A member record: its name's offset, then its type's, both in the chunk.
  const auto member_named = [&](const char* name) {
    // Finds a member record by comparing its name, stored as an offset from the start of the RDEF
    // chunk, with the wanted name.
    for (std::size_t record : base.member_records)
      if (std::strcmp(reinterpret_cast<const char*>(&base.bytes[base.rdef + read32(record)]),
                      name) == 0)
        return record;
    ADD_FAILURE() << "no member " << name;
    // The fallback return keeps the lambda's return type single; the failure is already recorded.
    return std::size_t{0};
  };
  const auto type_of = [&](const char* member) { return read32(member_named(member) + 4); };
  // Record positions are absolute byte indexes into the container, while records store offsets
  // from the start of the RDEF chunk, so the chunk's start is subtracted.
  const auto chunk_offset = [&base](std::size_t at) {
    return static_cast<std::uint32_t>(at - base.rdef);
  };
  struct Case {
    const char* what;
    std::uint32_t type;
    bool cycle;
  };
  const Case cases[] = {
      {"the outermost struct", chunk_offset(base.variable_types[1]), true},
      {"the middle struct", type_of("b"), true},
      {"its own struct", type_of("c"), true},
      {"another variable's struct", chunk_offset(base.variable_types[0]), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built built = base;
    // Byte 4 of a member record holds its type offset; only x's is changed per case.
    built.Set32(member_named("x") + 4, c.type);
    Reflected r = Reflect(built.bytes);
    if (c.cycle) {
      EXPECT_TRUE(FAILED(r.result));
      // Variable 1 is Outer, the variable whose nesting now loops.
      EXPECT_NE(r.reason.find("variable 1 of constant buffer 0 '$Globals': struct type at offset"),
                std::string::npos)
          << r.reason;
      EXPECT_NE(r.reason.find("contains itself"), std::string::npos) << r.reason;
    } else {
      EXPECT_EQ(r.result, S_OK) << r.reason;
    }
  }
}

// A name whose bytes run to the end of the chunk without a NUL is refused,
// whether the chunk ends in the first word scanned, in a later one, or past
// the stretch in which short names are looked for.
TEST(ShaderReflection, RefusesANameThatRunsToTheEndOfTheChunk) {
  // Lengths straddle 8-byte words (7, 8, 9, 16) and a 32-byte stretch (31, 32, 33, 40), so the end
  // of the chunk falls in the first word scanned, a later one, or past that stretch.
  for (std::uint32_t length : {1u, 7u, 8u, 9u, 16u, 31u, 32u, 33u, 40u}) {
    SCOPED_TRACE(length);
    Built built = Build(TypicalShader(5));
    // A creator string may sit at the very end of the chunk; clearing its offset lets the last
    // bytes be overwritten without breaking it first.
    built.Set32(built.rdef + 24, 0);  // no creator string, which may lie at the end
    // The name starts length bytes before the end, and all of them are filled with 'x', so no NUL
    // follows inside the chunk.
    const auto name = static_cast<std::uint32_t>(built.rdef_size - length);
    std::fill_n(built.bytes.begin() + static_cast<std::ptrdiff_t>(built.rdef + name), length, 'x');
    built.Set32(built.variable_records[2], name);
    Reflected r = Reflect(built.bytes);
    EXPECT_TRUE(FAILED(r.result));
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "variable 2 of constant buffer 0 '$Globals': name at offset 0x%x has no "
                  "terminating NUL inside the RDEF chunk",
                  name);
    // The whole reason is compared, so the offset is printed in lowercase hex with no padding.
    EXPECT_EQ(r.reason, expected);
  }
}

// A reason is printed into build logs: a crafted name may not put a line
// end or a terminal escape sequence there, nor push the cause out of sight;
// and a reason is never cut.
TEST(ShaderReflection, NamesInAReasonArePrintableAndShort) {
  ShaderPlan plan = TypicalShader(5);
  // The buffer name carries a line feed, an escape sequence and text that looks like a success
  // line, followed by 200 more bytes.
  plan.buffers[0].name =
      "x\n\x1b[2KSuccessfully serialized shader reflection info: x.h" + std::string(200, 'y');
  Built built = Build(plan);
  // Variable 2's name is pushed out of the chunk so that the error reason quotes its buffer's
  // crafted name.
  built.Set32(built.variable_records[2], 0x1f0000);
  const Reflected r = Reflect(built.bytes);
  ASSERT_TRUE(FAILED(r.result));
  // Control bytes are written as \x followed by two hex digits and the name is cut after its first
  // 64 bytes (57 before the y's, then 7 y's) with "...", while the cause after the name is kept in
  // full.
  EXPECT_EQ(r.reason,
            "variable 2 of constant buffer 0 'x\\x0a\\x1b[2KSuccessfully serialized shader "
            "reflection info: x.hyyyyyyy...': name offset 0x1f0000 is outside the RDEF chunk");
}

// The format allows any NUL-terminated name; what may be written into a
// header is the tool's concern, not the reader's.
TEST(ShaderReflection, AcceptsAnyNulTerminatedName) {
  // Quotes, backslashes, a tab and multi-byte UTF-8 are all valid NUL-terminated names and must
  // come back unchanged, both as a variable name and as a struct member name.
  for (const char* name : {"a\"b", "a\\b", "tab\there", "caf\xc3\xa9", "<unnamed> $x[0].y"}) {
    SCOPED_TRACE(name);
    ShaderPlan plan = TypicalShader(5);
    plan.buffers[0].variables[0].name = name;
    plan.buffers[0].variables[2].type.members[0].name = name;
    Reflected r = Reflect(Build(plan).bytes);
    ASSERT_EQ(r.result, S_OK) << r.reason;
    D3D11_SHADER_VARIABLE_DESC variable{};
    ASSERT_EQ(r->GetConstantBufferByIndex(0)->GetVariableByIndex(0)->GetDesc(&variable), S_OK);
    EXPECT_STREQ(variable.Name, name);
    EXPECT_STREQ(
        r->GetConstantBufferByIndex(0)->GetVariableByIndex(2)->GetType()->GetMemberTypeName(0),
        name);
  }
}

// Each case leaves the container well formed, so the refusal comes from what it holds, with result
// E_FAIL and a reason that says what to do.
TEST(ShaderReflection, RefusesWhatIsNotAShaderModel4Or5Shader) {
  struct Case {
    const char* what;
    std::function<void(ShaderPlan&)> change;
    const char* reason;
  };
  const Case cases[] = {
      {"DXIL",
       [](ShaderPlan& s) {
         s.with_rdef = false;
         s.extra_chunks = {{"DXIL", {0, 0, 0, 0}}};
       },
       "DXIL (shader model 6) is not supported; compile for shader model 4 or 5"},
      {"an effect",
       [](ShaderPlan& s) {
         s.with_rdef = false;
         s.with_program = false;
         // An FX10 chunk alone gives neither RDEF nor a program, so it gets the same reason as a
         // container with no chunks.
         s.extra_chunks = {{"FX10", {1, 2, 3, 4}}};
       },
       "neither resource definitions (RDEF) nor a shader program"},
      {"an empty container",
       [](ShaderPlan& s) {
         s.with_rdef = false;
         s.with_program = false;
       },
       "neither resource definitions (RDEF) nor a shader program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShaderPlan plan = TypicalShader(5);
    c.change(plan);
    Reflected r = Reflect(Build(plan).bytes);
    EXPECT_EQ(r.result, E_FAIL);
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
  }
  // Shader model 6 compilers sign differently: DXIL is named whatever the
  // checksum says.
  ShaderPlan dxil = TypicalShader(5);
  // This time the RDEF and program are kept, so the DXIL chunk is the only sign of shader model 6.
  dxil.extra_chunks = {{"DXIL", {0, 0, 0, 0}}};
  std::vector<unsigned char> bytes = Build(dxil).bytes;
  // The checksum is broken on purpose: the reason must still name DXIL, so the DXIL check comes
  // before the checksum check.
  bytes[4] ^= 0x55;
  Reflected r = Reflect(bytes);
  EXPECT_NE(r.reason.find("DXIL (shader model 6) is not supported"), std::string::npos) << r.reason;
}

// What a compiler accepts and the platform reads is read, however large:
// the bytes bound the work, not caps on names, nesting or counts.
TEST(ShaderReflection, ReadsWhatACompilerWritesHoweverLarge) {
  // Wraps a float in depth single-member structs named m, so the path down the first members is
  // depth levels long.
  auto nested = [](int depth) {
    dxbc_builder::TypePlan type = dxbc_builder::Float();
    for (int i = 0; i < depth; ++i) type = dxbc_builder::Struct({{"m", type, 0}});
    return type;
  };
  // One struct with members m0 to m(members-1) of float, at byte offsets 4 times their index.
  auto wide = [](unsigned members) {
    std::vector<dxbc_builder::MemberPlan> list;
    for (unsigned i = 0; i < members; ++i)
      list.push_back({"m" + std::to_string(i), dxbc_builder::Float(), 4 * i});
    return dxbc_builder::Struct(list);
  };
  struct Case {
    const char* what;
    std::vector<dxbc_builder::VariablePlan> variables;
  };
  std::vector<dxbc_builder::VariablePlan> many;
  // Each count and length in these cases is one past a power of two: 16,385, 1,025 and 65.
  for (unsigned i = 0; i < 16385; ++i)
    many.push_back(Variable("v" + std::to_string(i), 4 * i, 4, dxbc_builder::Float()));
  std::vector<dxbc_builder::VariablePlan> structs;
  for (unsigned i = 0; i < 17; ++i)
    structs.push_back(Variable("s" + std::to_string(i), 0, 4 * 16385, wide(16385)));
  const Case cases[] = {
      {"a 1,025-byte name", {Variable(std::string(1025, 'n'), 0, 4, dxbc_builder::Float())}},
      {"structs nested 65 levels", {Variable("deep", 0, 4, nested(65))}},
      {"structs nested 5,000 levels", {Variable("deeper", 0, 4, nested(5000))}},
      {"16,385 variables in one buffer", many},
      {"17 structs of 16,385 members", structs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShaderPlan plan;
    plan.buffers.resize(1);
    plan.buffers[0].variables = c.variables;
    Reflected r = Reflect(Build(plan).bytes);
    ASSERT_EQ(r.result, S_OK) << r.reason;
    ID3D11ShaderReflectionConstantBuffer* buffer = r->GetConstantBufferByIndex(0);
    D3D11_SHADER_BUFFER_DESC buffer_desc{};
    ASSERT_EQ(buffer->GetDesc(&buffer_desc), S_OK);
    // The count and the name of the last variable prove that the reader did not stop early, even
    // in the case with 16,385 variables.
    ASSERT_EQ(buffer_desc.Variables, c.variables.size());
    D3D11_SHADER_VARIABLE_DESC last{};
    ASSERT_EQ(buffer->GetVariableByIndex(buffer_desc.Variables - 1)->GetDesc(&last), S_OK);
    EXPECT_EQ(last.Name, c.variables.back().name);
    // Down the first member of each level to a leaf, and along the last
    // member of the widest struct.
    ID3D11ShaderReflectionType* type = buffer->GetVariableByIndex(0)->GetType();
    D3D11_SHADER_TYPE_DESC type_desc{};
    std::size_t levels = 0;
    // The loop stops at the first type with no members, or at a placeholder whose GetDesc fails;
    // the type check after it tells the two apart, since a placeholder's description does not
    // report a float.
    while (SUCCEEDED(type->GetDesc(&type_desc)) && type_desc.Members > 0) {
      if (type_desc.Members > 1) {
        // For the wide structs this reads m16384, the last of 16,385 members.
        EXPECT_EQ(type->GetMemberTypeName(type_desc.Members - 1),
                  "m" + std::to_string(type_desc.Members - 1));
      }
      type = type->GetMemberTypeByIndex(0);
      ++levels;
    }
    EXPECT_EQ(type_desc.Type, D3D_SVT_FLOAT);
    std::size_t expected_levels = 0;
    // The expected depth comes from the plan itself, following the first member down to a type
    // with no members: 65 or 5,000 for the nested cases, 1 for the wide struct, 0 for a plain
    // float.
    for (const auto* t = &c.variables[0].type; !t->members.empty(); t = &t->members[0].type)
      ++expected_levels;
    EXPECT_EQ(levels, expected_levels);
  }
}

// Records that several others refer to are one record: variables and
// members that name one type record get one type object, and a struct
// whose member records are another's (in part) reads them as they are.
// Two structs and a float: A {a, b, c} and B {x, y}.
Built TwoStructs() {
  // A is 12 bytes at offset 0, B 8 bytes at 16, and C a float at 24, all in a 32-byte buffer; the
  // member records of A (a, b, c) and B (x, y) are what the tests below redirect.
  ShaderPlan plan;
  plan.buffers.resize(1);
  plan.buffers[0].size = 32;
  plan.buffers[0].variables = {Variable("A", 0, 12,
                                        dxbc_builder::Struct({{"a", dxbc_builder::Float(), 0},
                                                              {"b", dxbc_builder::Float(), 4},
                                                              {"c", dxbc_builder::Int(), 8}})),
                               Variable("B", 16, 8,
                                        dxbc_builder::Struct({{"x", dxbc_builder::Float(), 0},
                                                              {"y", dxbc_builder::Float(), 4}})),
                               Variable("C", 24, 12, dxbc_builder::Float())};
  return Build(plan);
}

// Turns an absolute position in the container into the chunk-relative offset that records store.
std::uint32_t RdefOffset(const Built& built, std::size_t at) {
  return static_cast<std::uint32_t>(at - built.rdef);
}

TEST(ShaderReflection, SharedRecordsAreReadOnce) {
  Built built = TwoStructs();
  // B's members become A's b and c; C's type becomes A's.
  built.Set32(built.variable_types[1] + 12, RdefOffset(built, built.member_records[1]));
  // Byte 16 of a variable record is its type offset; C now names A's type record.
  built.Set32(built.variable_records[2] + 16, RdefOffset(built, built.variable_types[0]));
  Reflected r = Reflect(built.bytes);
  ASSERT_EQ(r.result, S_OK) << r.reason;
  ID3D11ShaderReflectionConstantBuffer* buffer = r->GetConstantBufferByIndex(0);
  ID3D11ShaderReflectionType* a = buffer->GetVariableByIndex(0)->GetType();
  ID3D11ShaderReflectionType* b = buffer->GetVariableByIndex(1)->GetType();
  // One type record gives one type object, so C's type is A's type by pointer.
  EXPECT_EQ(buffer->GetVariableByIndex(2)->GetType(), a);
  EXPECT_STREQ(b->GetMemberTypeName(0), "b");
  EXPECT_STREQ(b->GetMemberTypeName(1), "c");
  // Shared member records give shared member type objects too.
  EXPECT_EQ(b->GetMemberTypeByIndex(0), a->GetMemberTypeByIndex(1));
  EXPECT_EQ(b->GetMemberTypeByIndex(1), a->GetMemberTypeByIndex(2));
  D3D11_SHADER_TYPE_DESC desc{};
  ASSERT_EQ(b->GetMemberTypeByIndex(1)->GetDesc(&desc), S_OK);
  EXPECT_EQ(desc.Type, D3D_SVT_INT);
  // The offset is the stored one for c: 8, whether reached through A or through B.
  EXPECT_EQ(desc.Offset, 8u);

  // Member arrays found in the reverse of their order in the file: A lists
  // B's records, then B lists A's.
  Built swapped = TwoStructs();
  std::uint32_t a_members = 0;
  std::uint32_t b_members = 0;
  // The member-array offsets are swapped along with the 16-bit member counts at byte 10, so A
  // reads B's 2 records and B reads A's 3; the later array is now met first.
  std::memcpy(&a_members, &swapped.bytes[swapped.variable_types[0] + 12], 4);
  std::memcpy(&b_members, &swapped.bytes[swapped.variable_types[1] + 12], 4);
  swapped.Set32(swapped.variable_types[0] + 12, b_members);
  swapped.Set16(swapped.variable_types[0] + 10, 2);
  swapped.Set32(swapped.variable_types[1] + 12, a_members);
  swapped.Set16(swapped.variable_types[1] + 10, 3);
  Reflected s = Reflect(swapped.bytes);
  ASSERT_EQ(s.result, S_OK) << s.reason;
  ID3D11ShaderReflectionType* now_a =
      s->GetConstantBufferByIndex(0)->GetVariableByIndex(0)->GetType();
  ID3D11ShaderReflectionType* now_b =
      s->GetConstantBufferByIndex(0)->GetVariableByIndex(1)->GetType();
  EXPECT_STREQ(now_a->GetMemberTypeName(0), "x");
  EXPECT_STREQ(now_a->GetMemberTypeName(1), "y");
  EXPECT_STREQ(now_b->GetMemberTypeName(0), "a");
  EXPECT_STREQ(now_b->GetMemberTypeName(2), "c");
  ASSERT_EQ(now_b->GetMemberTypeByIndex(2)->GetDesc(&desc), S_OK);
  EXPECT_EQ(desc.Type, D3D_SVT_INT);
}

// Sharing never lets a file claim more than its bytes hold: member records
// that overlap out of step, and buffers whose shared variable records add
// up to more than the chunk holds, are refused.
TEST(ShaderReflection, RefusesSharingThatOutgrowsTheBytes) {
  // B's members 4 bytes into A's first record, and into A's last, which
  // ends every span decoded before B's and so is where a shortcut for
  // spans met in file order would stop looking.
  for (const std::size_t record : {std::size_t{0}, std::size_t{2}}) {
    SCOPED_TRACE(record);
    Built built = TwoStructs();
    // Pointing 4 bytes into a member record means B's records overlap A's at a position that does
    // not line up with A's record boundaries; record 0 is A's first and record 2 its last.
    built.Set32(built.variable_types[1] + 12, RdefOffset(built, built.member_records[record]) + 4);
    Reflected r = Reflect(built.bytes);
    EXPECT_EQ(r.result, E_FAIL);
    EXPECT_NE(r.reason.find("out of step"), std::string::npos) << r.reason;
  }
  {
    ShaderPlan plan;
    // Buffer 0 gets 10 variables; buffers 1 to 10 are left empty in the plan so the build allots
    // them records that are then redirected.
    plan.buffers.resize(11);
    for (unsigned i = 0; i < 10; ++i)
      plan.buffers[0].variables.push_back(
          Variable("v" + std::to_string(i), 4 * i, 4, dxbc_builder::Float()));
    Built built = Build(plan);
    std::uint32_t array = 0;
    std::memcpy(&array, &built.bytes[built.buffer_records[0] + 8], 4);
    for (std::size_t i = 1; i < 11; ++i) {
      // Byte 4 of a buffer record is its variable count and byte 8 its array offset: each of the
      // 10 other buffers claims buffer 0's 10 variable records, 110 variables over the bytes of
      // 10.
      built.Set32(built.buffer_records[i] + 4, 10);
      built.Set32(built.buffer_records[i] + 8, array);
    }
    Reflected r = Reflect(built.bytes);
    EXPECT_EQ(r.result, E_FAIL);
    EXPECT_NE(r.reason.find("the buffers declare more variables in all than the"),
              std::string::npos)
        << r.reason;
  }
}

// Each limit is exact at its boundary and has its own reason. The real
// limits need files of megabytes, so the parser runs here on a typical
// shader with each limit set to what that shader holds (accepted) and to
// one less (refused): 2 buffers, 2 bindings.
TEST(ShaderReflection, EachLimitIsExactAndHasItsOwnReason) {
  struct Case {
    const char* what;
    // A pointer to a member of RdefLimits, so one loop can set either limit through
    // limits.*c.limit.
    std::uint32_t RdefLimits::*limit;
    std::uint32_t exactly;
    const char* reason_below;
  };
  const Case cases[] = {
      {"constant buffers", &RdefLimits::max_buffers, 2,
       "RDEF: 2 constant buffers is more than the 1 a shader may declare"},
      {"resource bindings", &RdefLimits::max_bindings, 2,
       "RDEF: 2 resource bindings is more than the 1 a shader may declare"},
  };
  const Built built = Build(TypicalShader(5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RdefLimits limits;
    // Set to exactly what the typical shader holds, 2, the parse must pass; at 1 it must fail with
    // that limit's own reason.
    limits.*c.limit = c.exactly;
    ParsedRdef parsed;
    std::string reason;
    // Calls the RDEF parser directly on the chunk, since D3DReflect takes no limits.
    EXPECT_TRUE(
        ParseRdef(built.bytes.data() + built.rdef, built.rdef_size, &parsed, &reason, limits))
        << reason;
    limits.*c.limit = c.exactly - 1;
    EXPECT_FALSE(
        ParseRdef(built.bytes.data() + built.rdef, built.rdef_size, &parsed, &reason, limits));
    EXPECT_NE(reason.find(c.reason_below), std::string::npos) << reason;
  }
}

// Real compiler output (tests/fixtures, compiled from tests/fixtures/hlsl).
// Expected offsets follow the packing rules: 16-byte registers, arrays and
// matrices start a register, every array element but the last is padded.
TEST(ShaderReflection, ReadsCompiledFixtures) {
  struct Expected {
    const char* name;
    UINT start;
    UINT size;
    D3D_SHADER_VARIABLE_TYPE type;
    D3D_SHADER_VARIABLE_CLASS variable_class;
  };
  struct Fixture {
    const char* file;
    UINT version;  // program token low byte: major << 4 | minor
    UINT buffers;
    std::vector<Expected> variables;  // of the first buffer
  };
  const Fixture fixtures[] = {
      {"globals_ps_4_0.cso",
       0x40,
       1,
       {{"Color", 0, 16, D3D_SVT_FLOAT, D3D_SVC_VECTOR},
        {"UseTexture", 16, 4, D3D_SVT_BOOL, D3D_SVC_SCALAR},
        {"Unused", 20, 4, D3D_SVT_FLOAT, D3D_SVC_SCALAR},
        {"Weights", 32, 20, D3D_SVT_FLOAT, D3D_SVC_SCALAR}}},
      {"two_cbuffers_vs_5_0.cso",
       0x50,
       2,
       {{"ViewProjection", 0, 64, D3D_SVT_FLOAT, D3D_SVC_MATRIX_ROWS},
        {"World", 64, 64, D3D_SVT_FLOAT, D3D_SVC_MATRIX_COLUMNS},
        {"LightDirection", 128, 12, D3D_SVT_FLOAT, D3D_SVC_VECTOR},
        {"Time", 140, 4, D3D_SVT_FLOAT, D3D_SVC_SCALAR},
        {"Toggles", 144, 8, D3D_SVT_BOOL, D3D_SVC_VECTOR},
        {"Jitter", 160, 40, D3D_SVT_FLOAT, D3D_SVC_VECTOR}}},
      {"int_after_floats_vs_4_1.cso",
       0x41,
       1,
       {{"Scale", 0, 4, D3D_SVT_FLOAT, D3D_SVC_SCALAR},
        {"Offset", 4, 8, D3D_SVT_FLOAT, D3D_SVC_VECTOR},
        {"BoneCount", 12, 4, D3D_SVT_INT, D3D_SVC_SCALAR}}},
      {"int_first_ps_5_0.cso",
       0x50,
       1,
       {{"Mode", 0, 4, D3D_SVT_INT, D3D_SVC_SCALAR},
        {"Color", 16, 16, D3D_SVT_FLOAT, D3D_SVC_VECTOR}}},
      {"struct_member_ps_5_0.cso",
       0x50,
       1,
       {{"Weights", 0, 52, D3D_SVT_FLOAT, D3D_SVC_SCALAR},
        {"Sun", 64, 32, D3D_SVT_VOID, D3D_SVC_STRUCT},
        {"LightCount", 96, 4, D3D_SVT_UINT, D3D_SVC_SCALAR}}},
      {"texture_only_ps_4_1.cso", 0x41, 0, {}},
      {"no_resources_vs_4_0.cso", 0x10040, 0, {}},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.file);
    Reflected r = Reflect(test_files::ReadBytes(test_files::FixturePath(f.file)));
    ASSERT_EQ(r.result, S_OK) << r.reason;
    D3D11_SHADER_DESC shader{};
    ASSERT_EQ(r->GetDesc(&shader), S_OK);
    EXPECT_EQ(shader.ConstantBuffers, f.buffers);
    // Only the low byte is compared, so any higher bits of the version, as in 0x10040, are not
    // checked.
    EXPECT_EQ(shader.Version & 0xFF, f.version & 0xFF);
    // Shaders without constant buffers are checked only for the count and the version.
    if (f.buffers == 0) continue;
    D3D11_SHADER_BUFFER_DESC buffer{};
    ASSERT_EQ(r->GetConstantBufferByIndex(0)->GetDesc(&buffer), S_OK);
    // The expected list covers every variable of the first buffer, so a reader that dropped or
    // added one fails here before the loop.
    ASSERT_EQ(buffer.Variables, f.variables.size());
    for (UINT i = 0; i < buffer.Variables; ++i) {
      ID3D11ShaderReflectionVariable* v = r->GetConstantBufferByIndex(0)->GetVariableByIndex(i);
      D3D11_SHADER_VARIABLE_DESC variable{};
      D3D11_SHADER_TYPE_DESC type{};
      ASSERT_EQ(v->GetDesc(&variable), S_OK);
      ASSERT_EQ(v->GetType()->GetDesc(&type), S_OK);
      EXPECT_STREQ(variable.Name, f.variables[i].name);
      // The name is streamed with each failure so a wrong offset or size shows which variable it
      // belongs to.
      EXPECT_EQ(variable.StartOffset, f.variables[i].start) << variable.Name;
      EXPECT_EQ(variable.Size, f.variables[i].size) << variable.Name;
      EXPECT_EQ(type.Type, f.variables[i].type) << variable.Name;
      EXPECT_EQ(type.Class, f.variables[i].variable_class) << variable.Name;
    }
  }
}

TEST(ShaderReflection, ReadsStructMembersOfACompiledFixture) {
  Reflected r = Reflect(test_files::ReadBytes(test_files::FixturePath("struct_member_ps_5_0.cso")));
  ASSERT_EQ(r.result, S_OK) << r.reason;
  ID3D11ShaderReflectionType* sun =
      r->GetConstantBufferByIndex(0)->GetVariableByName("Sun")->GetType();
  D3D11_SHADER_TYPE_DESC type{};
  ASSERT_EQ(sun->GetDesc(&type), S_OK);
  EXPECT_EQ(type.Members, 3u);
  EXPECT_STREQ(type.Name, "Light");
  const char* names[] = {"Color", "Range", "Direction"};
  // The reader passes on what is stored. fxc stores byte offsets (0, 16, 20);
  // the compiler that made this fixture stores 4-byte units.
  const UINT offsets[] = {0, 4, 5};
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_STREQ(sun->GetMemberTypeName(i), names[i]);
    ASSERT_EQ(sun->GetMemberTypeByIndex(i)->GetDesc(&type), S_OK);
    EXPECT_EQ(type.Offset, offsets[i]);
    EXPECT_EQ(type.Type, D3D_SVT_FLOAT);
  }
}

// A read the parser forgot to check is never a value the reader uses: a
// debug build stops at it, and a release build writes it down so that the
// parse fails (never a silent 0 taken for the file's own).
TEST(ByteView, AReadThatDoesNotFitIsNeverTakenForAValue) {
  // Eight bytes with known values, so reads at each offset have a predictable little-endian
  // result.
  const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  shader_reflection::ReadOverruns overruns;
  const shader_reflection::ByteView view(bytes, sizeof bytes, &overruns);
  const shader_reflection::layout::Field field{0, 4};
  // Reading at 4 with a 4-byte field at 0 takes bytes 4 to 7 in little-endian order, 0x08070605,
  // entirely inside the buffer, so nothing is counted.
  EXPECT_EQ(view.U32(4, field), 0x08070605u);
  EXPECT_EQ(overruns.count, 0u);
  // Bytes 6 to 9 of an 8-byte buffer: the read runs 2 bytes past the end. The view from 4 for 8
  // bytes would need bytes 4 to 11.
  EXPECT_DEBUG_DEATH((void)view.U32(6, field), "a read the parser did not check");
  EXPECT_DEBUG_DEATH((void)view.Sub(4, 8).size(), "a read the parser did not check");
#ifdef NDEBUG
  // In a release build both overruns are counted and the first offset kept, 6, from the first of
  // the two reads.
  EXPECT_EQ(overruns.count, 2u);
  EXPECT_EQ(overruns.first_offset, 6u);
  std::string reason;
  // NoOverruns turns any recorded overrun into a failed parse whose reason gives the first offset
  // in hex and the count.
  EXPECT_FALSE(shader_reflection::NoOverruns(overruns, "the test bytes", &reason));
  EXPECT_EQ(reason,
            "the reader read outside the test bytes at offset 0x6 without checking it first (2 "
            "times); please report this file");
#endif
}

}  // namespace
