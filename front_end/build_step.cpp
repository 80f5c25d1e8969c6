#include "build_step.h"

#include <cstdio>
#include <string>

#include "header_replacement.h"
#include "run_sequence.h"
#include "shared_file_open.h"
#include "table_name.h"

namespace {

void ReportCannotCreate(const std::string& path, RunReport* report) {
  report->Error(Failure::kCannotCreateHeader, "Failed to create file: " + path);
}

// A device or a FIFO has no folder to put a new file in: it is written as
// Quorvane writes it.
void WriteInPlace(const PreparedShader& shader, const char* input_path, const char* output_path,
                  RunReport* report) {
  std::FILE* out = OpenForWritingExclusively(output_path);
  if (out == nullptr) return ReportCannotCreate(output_path, report);
  WriteTable(shader, out, MakeFileTableName(output_path), input_path, output_path, report);
}

void PlaceHeader(const PreparedShader& shader, const char* input_path, const char* output_path,
                 RunReport* report) {
  const HeaderTarget target = FindHeaderTarget(output_path);
  switch (target.placement) {
    case HeaderPlacement::kRefuse:
      return ReportCannotCreate(output_path, report);
    case HeaderPlacement::kWriteInPlace:
      return WriteInPlace(shader, input_path, output_path, report);
    case HeaderPlacement::kReplace:
      break;
  }

  const TemporaryHeader temporary = CreateTemporaryBeside(target);
  if (temporary.stream == nullptr) return ReportCannotCreate(temporary.path, report);
  const UniformTableOutcome outcome = WriteTable(
      shader, temporary.stream, MakeFileTableName(output_path), input_path, output_path, report);
  if (outcome == UniformTableOutcome::kUnknownVariableType) std::fclose(temporary.stream);
  if (report->failed()) return RemoveFile(temporary.path);
  // The same bytes: the header keeps its time stamp, and nothing that
  // includes it is rebuilt.
  if (target.exists && SameContents(temporary.path, target.path)) return RemoveFile(temporary.path);
  if (!MoveIntoPlace(temporary.path, target.path)) {
    RemoveFile(temporary.path);
    report->Error(Failure::kCannotMoveHeader,
                  std::string("Failed to move the new header into place: ") + output_path);
  }
}

}  // namespace

void RunBuildStep(const char* input_path, const char* output_path, const char* stamp_path,
                  RunReport* report) {
  PreparedShader shader;
  if (!PrepareShader(input_path, &shader, report)) return;
  PlaceHeader(shader, input_path, output_path, report);
  if (!report->failed() && stamp_path != nullptr && !TouchFile(stamp_path))
    ReportCannotCreate(stamp_path, report);
}
