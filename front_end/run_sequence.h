// The run after the argument check: load the shader, reflect it, open the
// header, name the table, write it. Both programs share the steps before
// and after the header is opened; they differ in how they open it.
#ifndef QUORVANE_RUN_SEQUENCE_H
#define QUORVANE_RUN_SEQUENCE_H

#include <cstdio>
#include <memory>
#include <string>

#include "bytecode_file.h"
#include "run_report.h"
#include "shader_reflection/d3d11_shader_reflection.h"
#include "uniform_table_writer.h"

struct ReleaseReflection {
  void operator()(shader_reflection::ID3D11ShaderReflection* reflection) const {
    reflection->Release();
  }
};

// A shader whose table can be written: its bytes, its reflection and its
// first constant buffer, which belongs to the reflection.
struct PreparedShader {
  BytecodeBuffer bytecode;
  std::unique_ptr<shader_reflection::ID3D11ShaderReflection, ReleaseReflection> reflection;
  shader_reflection::ID3D11ShaderReflectionConstantBuffer* constant_buffer = nullptr;
};

// Loads, reflects and checks the names the table would hold; false after
// reporting why not. Touches no output.
bool PrepareShader(const char* input_path, PreparedShader* shader, RunReport* report);

// Writes the table or the comment into `out` and reports what the writer
// said, and a failed write as "Failed to write file: <output_path>". Prints
// no success line. The stream is closed, except after an unknown variable
// type (the ending of the process flushes what was written).
UniformTableOutcome WriteTable(const PreparedShader& shader, std::FILE* out,
                               const std::string& table_name, const char* input_path,
                               const char* output_path, RunReport* report);

// Quorvane's run: the header is written in place, under the lock.
void RunQuorvane(const char* input_path, const char* output_path, RunReport* report);

#endif  // QUORVANE_RUN_SEQUENCE_H
