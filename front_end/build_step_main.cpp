// QuorvaneBuildStep: what build rules run. The same run as Quorvane's, in
// a build step's voice: silent on success; on failure one line that starts
// with the shader's path, in the form editors and CI logs link to a file.
// The header is replaced only when the run succeeded and its bytes change.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "build_step.h"
#include "console.h"
#include "escaped_text.h"
#include "shared_file_open.h"

namespace {

void PrintUsage() {
  std::printf(
      "QuorvaneBuildStep writes a shader's uniform table header for a build rule: silent on "
      "success, one error line naming the shader on failure; the header is replaced only when "
      "the run succeeded and its contents change; a stamp file, when given, is touched after a "
      "successful run\n\nUsage:\n\n\tQuorvaneBuildStep [compiled_shader_byte_code_file_name] "
      "[output_shader_reflection_file_name] [stamp_file_name]\n\n");
}

// GCC's form on Linux and macOS; on Windows the form MSVC's own tools
// print, "origin(line): error CODE: text", which MSBuild, Visual Studio's
// error list and every $msCompile of VS Code read (the older ones need the
// line). `shader` is shown escaped already; paths inside `text` are
// escaped here, so no path can end the line early and forge a second one.
void PrintFailure(const std::string& shader, Failure failure, const std::string& text) {
  const std::string shown = ground::EscapedText(text, ground::IsNotControl);
#ifdef _WIN32
  char code[16];
  std::snprintf(code, sizeof code, "QV%04d", static_cast<int>(failure));
  WriteToStandardOutput(shader + "(1): error " + code + ": " + shown + "\n");
#else
  (void)failure;
  WriteToStandardOutput(shader + ":1:1: error: " + shown + "\n");
#endif
}

std::string FailureText(const RunReport& report) {
  if (report.cause().empty()) return report.failure_text();
  return report.failure_text() + " (" + report.cause() + ")";
}

}  // namespace

int main(int argc, char** argv) {
  if (!FillClosedStandardDescriptors()) return 1;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("QuorvaneBuildStep %s\n", QUORVANE_VERSION);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintUsage();
    return 0;
  }
  if (argc != 3 && argc != 4) {
    PrintUsage();
    return 1;
  }
  // Made while memory is plentiful, for the line that says it ran out.
  const std::string shader = ground::EscapedText(argv[1], ground::IsNotControl);
  try {
    RunReport report;
    RunBuildStep(argv[1], argv[2], argc == 4 ? argv[3] : nullptr, &report);
    if (!report.failed()) return 0;
    PrintFailure(shader, report.failure(), FailureText(report));
  } catch (const std::bad_alloc&) {
    // The run's files were removed on the way out; this line allocates nothing.
#ifdef _WIN32
    std::printf("%s(1): error QV%04d: Not enough memory\n", shader.c_str(),
                static_cast<int>(Failure::kNoMemory));
#else
    std::printf("%s:1:1: error: Not enough memory\n", shader.c_str());
#endif
  }
  return 1;
}
