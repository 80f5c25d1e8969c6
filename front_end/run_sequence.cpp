/*
 * Runs one Quorvane pass and records every outcome in the RunReport instead of printing it.
 * RunQuorvane chains PrepareShader, OpenForWritingExclusively and WriteTable, and stops at the
 * first step that records a failure. Since PrepareShader runs before the header is opened, a
 * shader that cannot be loaded, reflected or named leaves the header untouched. WriteTable maps
 * the writer's outcome to a note or a failure. Only a written table adds the success line.
 */
#include "run_sequence.h"

#include <cerrno>

#include "shared_file_open.h"
#include "system_error.h"
#include "table_name.h"

namespace {

// The platform tool went on with a null object here and crashed; we say why.
bool Reflect(const char* input_path, PreparedShader* shader, RunReport* report) {
  // Stays null until the reflection call fills it; only then is it handed to shader->reflection,
  // whose deleter calls Release.
  void* object = nullptr;
  std::string reason;
  const shader_reflection::HRESULT result = shader_reflection::D3DReflectWithReason(
      shader->bytecode.bytes.get(), shader->bytecode.count,
      shader_reflection::IID_ID3D11ShaderReflection, &object, &reason);
  if (shader_reflection::FAILED(result)) {
    report->Error(Failure::kNotAShader,
                  std::string("Failed to reflect shader: ") + input_path + " (" + reason + ")");
    return false;
  }
  shader->reflection.reset(static_cast<shader_reflection::ID3D11ShaderReflection*>(object));
  return true;
}

}  // namespace

bool PrepareShader(const char* input_path, PreparedShader* shader, RunReport* report) {
  // A nonzero result returns with no report of its own here, so the loader must already have
  // recorded why.
  if (LoadBytecodeFile(input_path, &shader->bytecode, report) != 0) return false;
  if (!Reflect(input_path, shader, report)) return false;
  // Only index 0 is ever used, and the pointer is owned by shader->reflection, so it stays valid
  // only while that object lives.
  shader->constant_buffer = shader->reflection->GetConstantBufferByIndex(0);
  std::string problem;
  if (!NamesFitStringLiterals(shader->constant_buffer, &problem)) {
    report->Error(Failure::kNameBreaksLiteral,
                  std::string("Cannot write the table of shader ") + input_path + ": " + problem +
                      ", which a C++ string literal cannot hold as it is");
    return false;
  }
  return true;
}

UniformTableOutcome WriteTable(const PreparedShader& shader, std::FILE* out,
                               const std::string& table_name, const char* input_path,
                               const char* output_path, RunReport* report) {
  std::string message;
  // Cleared so that the value read after the writer is whatever its failed write or close left. If
  // nothing set it, ErrnoText(0) gives an empty cause.
  errno = 0;
  const UniformTableOutcome outcome =
      WriteUniformTable(shader.constant_buffer, out, table_name, input_path, &message);
  const int write_error = errno;  // what the failed write or close left
  switch (outcome) {
    case UniformTableOutcome::kTableWritten:
      break;
    case UniformTableOutcome::kNoConstantBuffer:
      report->Note(message);
      break;
    case UniformTableOutcome::kUnknownVariableType:
      report->FailWithMessage(Failure::kUnknownVariableType, message);
      break;
    case UniformTableOutcome::kWriteFailed:
      // The comment's message, when there was one, came first.
      report->Note(message);
      // When the message is empty, the Note above adds nothing, because Say skips empty text.
      report->Error(Failure::kCannotWriteHeader,
                    std::string("Failed to write file: ") + output_path, ErrnoText(write_error));
      break;
  }
  return outcome;
}

void RunQuorvane(const char* input_path, const char* output_path, RunReport* report) {
  PreparedShader shader;
  if (!PrepareShader(input_path, &shader, report)) return;
  std::FILE* out = OpenForWritingExclusively(output_path);
  if (out == nullptr) {
    report->Error(Failure::kCannotCreateHeader,
                  std::string("Failed to create file: ") + output_path);
    return;
  }
  // The table is named after the whole output path minus its last extension, so "out/cb.h" gives
  // "out/cb".
  const UniformTableOutcome outcome =
      WriteTable(shader, out, MakeTableName(output_path), input_path, output_path, report);
  // kNoConstantBuffer ends with only the writer's note and no success line.
  if (outcome == UniformTableOutcome::kTableWritten)
    report->Note(std::string("Successfully serialized shader reflection info: ") + output_path +
                 "\n");
}
