#include "build_step.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "header_replacement.h"
#include "run_sequence.h"
#include "system_error.h"
#include "table_name.h"

namespace {

void ReportCannotCreate(const char* output_path, const std::string& reason, RunReport* report) {
  report->Error(Failure::kCannotCreateHeader, std::string("Failed to create file: ") + output_path,
                reason);
}

// A device or a FIFO has no folder to put a new file in: it is written
// through, as Quorvane writes it.
void WriteThrough(const PreparedShader& shader, HeaderFile* header, const char* input_path,
                  const char* output_path, RunReport* report) {
  std::FILE* out = header->TakeStream();
  if (out == nullptr) return ReportCannotCreate(output_path, ErrnoText(errno), report);
  WriteTable(shader, out, MakeFileTableName(output_path), input_path, output_path, report);
}

void Replace(const PreparedShader& shader, const HeaderFile& header, const char* input_path,
             const char* output_path, RunReport* report) {
  NewHeader temporary(header);
  std::string reason;
  if (!temporary.Create(&reason)) return ReportCannotCreate(output_path, reason, report);
  const UniformTableOutcome outcome = WriteTable(
      shader, temporary.stream(), MakeFileTableName(output_path), input_path, output_path, report);
  if (outcome == UniformTableOutcome::kUnknownVariableType) std::fclose(temporary.stream());
  if (report->failed()) return;
  // The same bytes: the header keeps its time stamp, and nothing that
  // includes it is rebuilt.
  if (temporary.SameBytesAsHeader()) return;
  if (!temporary.MoveOverHeader(&reason))
    report->Error(Failure::kCannotMoveHeader,
                  std::string("Failed to move the new header into place: ") + output_path, reason);
}

}  // namespace

void RunBuildStep(const char* input_path, const char* output_path, const char* stamp_path,
                  RunReport* report) {
  PreparedShader shader;
  if (!PrepareShader(input_path, &shader, report)) return;
  HeaderFile header;
  std::string reason;
  if (!header.Open(output_path, &reason)) return ReportCannotCreate(output_path, reason, report);
  if (header.IsFile(input_path))
    return report->Error(Failure::kHeaderIsTheShader,
                         std::string("The header is the shader itself: ") + output_path);

  // A device or FIFO may take its time to be written; holding interrupts
  // would leave the run deaf to them meanwhile, and no file of the run's
  // own needs removing there but a stamp it made.
  const bool replaced = header.kind() != HeaderFile::Kind::kStream;
  std::optional<InterruptsHeld> held;
  if (replaced) held.emplace();
  Stamp stamp;
  if (stamp_path != nullptr && !stamp.Open(stamp_path, &reason))
    return report->Error(Failure::kCannotMakeStamp,
                         std::string("Failed to make the stamp file: ") + stamp_path, reason);
  if (replaced) {
    Replace(shader, header, input_path, output_path, report);
  } else {
    WriteThrough(shader, &header, input_path, output_path, report);
  }
  if (!report->failed() && stamp_path != nullptr && !stamp.Touch(&reason))
    report->Error(Failure::kCannotMakeStamp,
                  std::string("Failed to make the stamp file: ") + stamp_path, reason);
}
