// QuorvaneBuildStep: what build rules run. The same run as Quorvane's, in
// a build step's voice: silent on success; on failure one line that starts
// with the shader's path, in the form editors and CI logs link to a file.
// The header is replaced only when the run succeeded and its bytes change.
#include <cstdio>
#include <cstring>

#include "build_step.h"
#include "console.h"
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

// GCC's form on Linux and macOS; Visual Studio's error list and MSBuild
// read "origin : error CODE: text" without a line.
void PrintFailure(const char* input_path, const RunReport& report) {
#ifdef _WIN32
  std::printf("%s : error QV%04d: %s\n", input_path, static_cast<int>(report.failure()),
              report.failure_text().c_str());
#else
  std::printf("%s:1:1: error: %s\n", input_path, report.failure_text().c_str());
#endif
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
  const Utf8ConsoleOutput utf8_console;
  RunReport report;
  RunBuildStep(argv[1], argv[2], argc == 4 ? argv[3] : nullptr, &report);
  if (!report.failed()) return 0;
  PrintFailure(argv[1], report);
  return 1;
}
