// In-process costs: reflecting a typical and the largest shader, and writing
// the largest table to a file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "large_shader.h"
#include "shader_reflection/d3d11_shader_reflection.h"
#include "test_files.h"
#include "uniform_table_writer.h"

namespace {

using namespace shader_reflection;

ID3D11ShaderReflection* ReflectOrDie(const std::vector<unsigned char>& bytes) {
  void* object = nullptr;
  if (FAILED(D3DReflect(bytes.data(), bytes.size(), IID_ID3D11ShaderReflection, &object)))
    std::abort();
  return static_cast<ID3D11ShaderReflection*>(object);
}

void ReflectRepeatedly(benchmark::State& state, const std::vector<unsigned char>& shader,
                       unsigned variables) {
  for (auto _ : state) {
    ID3D11ShaderReflection* reflection = ReflectOrDie(shader);
    benchmark::DoNotOptimize(reflection);
    reflection->Release();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shader.size()));
  state.counters["per_variable"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * variables,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReflectTypicalShader(benchmark::State& state) {
  const std::vector<unsigned char> shader =
      test_files::ReadBytes(test_files::FixturePath("two_cbuffers_vs_5_0.cso"));
  ReflectRepeatedly(state, shader, 8);
}
BENCHMARK(BM_ReflectTypicalShader);

void BM_ReflectLargestShader(benchmark::State& state) {
  ReflectRepeatedly(state, BuildLargestShader(), kLargestVariableCount);
}
BENCHMARK(BM_ReflectLargestShader)->Unit(benchmark::kMicrosecond);

// The same file with an all-zero checksum, which is not verified: what the
// parsing and the objects cost without the checksum pass.
void BM_ReflectLargestShaderUnsigned(benchmark::State& state) {
  std::vector<unsigned char> shader = BuildLargestShader();
  std::fill(shader.begin() + 4, shader.begin() + 20, 0);
  ReflectRepeatedly(state, shader, kLargestVariableCount);
}
BENCHMARK(BM_ReflectLargestShaderUnsigned)->Unit(benchmark::kMicrosecond);

// Hostile files of the largest shader's size, against its unsigned time
// above (all have an all-zero checksum): binding records whose names are
// each their own suffix of one name, 31 bytes long (the longest the reader
// scans again per record instead of remembering) or 1,024 (which a reader
// that scans a name per record pays for 1,024 times over), or that all
// share one name half the file long; struct types that all list one array
// of 65,535 member records; and structs nested as deep as the size allows.
std::size_t LargestShaderSize() { return BuildLargestShader().size(); }

std::vector<unsigned char> BindingsIntoOneNameOfTheLargestSize(std::size_t name_length,
                                                               std::size_t step) {
  const std::size_t size = LargestShaderSize();
  const std::size_t fixed = dxbc_builder::BuildBindingsIntoOneName(0, name_length, step).size();
  const auto bindings = static_cast<std::uint32_t>((size - fixed) / 32);
  return dxbc_builder::BuildBindingsIntoOneName(bindings, name_length, step);
}

std::vector<unsigned char> StructsSharingMembersOfTheLargestSize() {
  constexpr std::uint32_t kMembers = 65535;
  const std::size_t fixed = dxbc_builder::BuildStructsSharingMembers(0, kMembers).size();
  const auto structs = static_cast<std::uint32_t>((LargestShaderSize() - fixed) / 40);
  return dxbc_builder::BuildStructsSharingMembers(structs, kMembers);
}

std::vector<unsigned char> NestedStructsOfTheLargestSize() {
  const std::size_t fixed = dxbc_builder::BuildNestedStructs(0).size();
  return dxbc_builder::BuildNestedStructs(
      static_cast<std::uint32_t>((LargestShaderSize() - fixed) / 28));
}

void VerifyRepeatedly(benchmark::State& state, const std::vector<unsigned char>& shader) {
  for (auto _ : state) {
    void* object = nullptr;
    if (FAILED(D3DReflect(shader.data(), shader.size(), IID_ID3D11ShaderReflection, &object)))
      std::abort();
    static_cast<ID3D11ShaderReflection*>(object)->Release();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shader.size()));
}

// A valid shader as heavy in structs as a compiler writes them, of about
// the largest shader's size: 64 struct variables of 760 float members each,
// every struct its own type. The crafted struct files below are compared
// with it as well as with the largest shader.
std::vector<unsigned char> ValidStructsOfTheLargestSize() {
  dxbc_builder::ShaderPlan plan;
  plan.seal_checksum = false;
  dxbc_builder::BufferPlan buffer;
  buffer.name = "Structs";
  for (unsigned v = 0; v < 64; ++v) {
    std::vector<dxbc_builder::MemberPlan> members;
    for (unsigned m = 0; m < 760; ++m)
      members.push_back({"m" + std::to_string(m), dxbc_builder::Float(), 4 * m});
    buffer.variables.push_back(dxbc_builder::Variable(
        "s" + std::to_string(v), 0, 4 * 760,
        dxbc_builder::Struct(std::move(members), "S" + std::to_string(v))));
  }
  plan.buffers = {buffer};
  return dxbc_builder::Build(plan).bytes;
}

void BM_VerifyValidStructs(benchmark::State& state) {
  VerifyRepeatedly(state, ValidStructsOfTheLargestSize());
}
BENCHMARK(BM_VerifyValidStructs)->Unit(benchmark::kMicrosecond);

void BM_VerifyBindingsIntoSuffixesOfAName(benchmark::State& state) {
  VerifyRepeatedly(
      state, BindingsIntoOneNameOfTheLargestSize(static_cast<std::size_t>(state.range(0)), 1));
}
BENCHMARK(BM_VerifyBindingsIntoSuffixesOfAName)->Arg(31)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_VerifyBindingsSharingHalfTheFileAsAName(benchmark::State& state) {
  VerifyRepeatedly(state, BindingsIntoOneNameOfTheLargestSize(LargestShaderSize() / 2, 0));
}
BENCHMARK(BM_VerifyBindingsSharingHalfTheFileAsAName)->Unit(benchmark::kMicrosecond);

void BM_VerifyStructsSharingMembers(benchmark::State& state) {
  VerifyRepeatedly(state, StructsSharingMembersOfTheLargestSize());
}
BENCHMARK(BM_VerifyStructsSharingMembers)->Unit(benchmark::kMicrosecond);

void BM_VerifyNestedStructs(benchmark::State& state) {
  VerifyRepeatedly(state, NestedStructsOfTheLargestSize());
}
BENCHMARK(BM_VerifyNestedStructs)->Unit(benchmark::kMicrosecond);

void BM_WriteLargestTable(benchmark::State& state) {
  const std::vector<unsigned char> shader = BuildLargestShader();  // outlives the reflection
  ID3D11ShaderReflection* reflection = ReflectOrDie(shader);
  const std::string path = "quorvane_bench_refl.h";
  std::string message;
  long bytes = 0;
  for (auto _ : state) {
    std::FILE* out = std::fopen(path.c_str(), "w+");
    if (WriteUniformTable(reflection->GetConstantBufferByIndex(0), out, "quorvane_bench_refl",
                          "huge.cso", &message) != UniformTableOutcome::kTableWritten)
      std::abort();
  }
  std::FILE* written = std::fopen(path.c_str(), "rb");
  std::fseek(written, 0, SEEK_END);
  bytes = std::ftell(written);
  std::fclose(written);
  std::remove(path.c_str());
  reflection->Release();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
  state.counters["per_variable"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kLargestVariableCount,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteLargestTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
