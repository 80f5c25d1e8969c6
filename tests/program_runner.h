// Running the built programs in a folder of their own and reading back what
// they printed and wrote; the header text the tests expect. Shared by the
// end-to-end tests of both programs.
//
// By default it runs the native build. QUORVANE_EXE, QUORVANE_BUILD_STEP_EXE,
// QUORVANE_RUNNER (e.g. "wine") and QUORVANE_TARGET=windows point the same
// tests at another build; what differs on Windows is stated once, in Target.
#ifndef QUORVANE_TESTS_PROGRAM_RUNNER_H
#define QUORVANE_TESTS_PROGRAM_RUNNER_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dxbc_builder.h"
#include "test_files.h"
#include "uniform_table_format.h"

namespace program_runner {

inline std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

inline std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Everything that differs between the native and the Windows build.
struct Target {
  std::string exe = EnvOr("QUORVANE_EXE", QUORVANE_EXE);
  std::string build_step = EnvOr("QUORVANE_BUILD_STEP_EXE", QUORVANE_BUILD_STEP_EXE);
  std::string runner = EnvOr("QUORVANE_RUNNER", "");
  bool windows = EnvOr("QUORVANE_TARGET", "native") == "windows";

  // The output stream is text mode: on Windows each line feed becomes CR LF.
  std::string FileText(const std::string& lf_text) const {
    return windows ? WithCrLf(lf_text) : lf_text;
  }
  // Standard output is text mode too; Wine hands the console bytes through as
  // CR LF like Windows does.
  std::string ConsoleText(const std::string& lf_text) const {
    return windows ? WithCrLf(lf_text) : lf_text;
  }
  // A path as the tool was given it, as the test reads it back here.
  std::string HostPath(std::string path) const {
    if (windows)
      for (char& c : path)
        if (c == '\\') c = '/';
    return path;
  }
};

inline const Target& TheTarget() {
  static const Target target;
  return target;
}

inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A fresh folder for one run, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = ::testing::TempDir() + "quorvane_e2e_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& contents) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
}

struct RunResult {
  int status = -1;
  std::string console;
  // Standard error, which the programs do not write: what is there comes
  // from around them (Wine failing to start a program, a shell's message),
  // and a failed check shows it through Explained.
  std::string errors;
};

// Runs a shell command in `dir` and keeps its standard output and, apart,
// its standard error.
inline RunResult RunInDir(const std::string& dir, const std::string& command) {
  const std::string console_path = dir + ".stdout";
  const std::string errors_path = dir + ".stderr";
  const std::string line = "cd " + Quote(dir) + " && " + command + " > " + Quote(console_path) +
                           " 2> " + Quote(errors_path);
  RunResult result;
  const int raw = std::system(line.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.console = test_files::ReadText(console_path);
  result.errors = test_files::ReadText(errors_path);
  std::remove(console_path.c_str());
  std::remove(errors_path.c_str());
  return result;
}

// For SCOPED_TRACE after a run: its standard error, so that a run that
// failed for a reason outside the program says so.
inline std::string Explained(const RunResult& run) {
  return run.errors.empty() ? "nothing on standard error" : "standard error: " + run.errors;
}

// `stdin_command`, when given, is piped into the tool.
inline RunResult RunProgram(const std::string& exe, const std::string& dir,
                            const std::vector<std::string>& args,
                            const std::string& stdin_command = "") {
  const Target& target = TheTarget();
  std::string command;
  if (!stdin_command.empty()) command += stdin_command + " | ";
  if (!target.runner.empty()) command += target.runner + " ";
  command += Quote(exe);
  for (const std::string& arg : args) command += " " + Quote(arg);
  return RunInDir(dir, command);
}

// Runs `exe` on g.cso and g_refl.h in `dir` while the helper that holds a
// file open as another Windows program would (QUORVANE_HOLD_OPEN) holds
// `held` in `mode`; both programs are copied into the folder, where Wine
// finds them by their bare names.
inline RunResult RunWhileHeld(const std::string& dir, const std::string& hold_open,
                              const std::string& mode, const std::string& held,
                              const std::string& exe) {
  const std::string name = std::filesystem::path(exe).filename().string();
  WriteFile(dir + "/" + name, test_files::ReadText(exe));
  WriteFile(dir + "/hold_open.exe", test_files::ReadText(hold_open));
  return RunInDir(dir, TheTarget().runner + " hold_open.exe " + mode + " " + held + " " + name +
                           " g.cso g_refl.h");
}

inline RunResult RunTool(const std::string& dir, const std::vector<std::string>& args,
                         const std::string& stdin_command = "") {
  return RunProgram(TheTarget().exe, dir, args, stdin_command);
}

// The line the build step prints for a failure: GCC's form on Linux and
// macOS, the form Visual Studio's error list reads on Windows.
inline std::string FailureLine(const std::string& shader, int code, const std::string& text) {
  if (!TheTarget().windows) return shader + ":1:1: error: " + text + "\n";
  char number[8];
  std::snprintf(number, sizeof number, "%04d", code);
  return shader + "(1): error QV" + number + ": " + text + "\n";
}

// The system's reason the build step adds to a failure, as each system
// words it: the C run time's strerror, or Windows' own message.
inline std::string WithCause(const std::string& text, const std::string& posix,
                             const std::string& windows) {
  return text + " (" + (TheTarget().windows ? windows : posix) + ")";
}

// Put in front of a command so that it runs without root's power to write
// any file, as a user's would (nothing when not root).
inline std::string WithoutRootsOverride() {
  return geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "";
}

inline std::string Fixture(const char* name) {
  return test_files::ReadText(test_files::FixturePath(name));
}

inline std::string Built(const dxbc_builder::ShaderPlan& plan) {
  const std::vector<unsigned char> bytes = dxbc_builder::Build(plan).bytes;
  return std::string(bytes.begin(), bytes.end());
}

struct Entry {
  const char* name;
  bool is_bool;
  int offset;
  int size;
};

inline std::string Head(const std::string& table) { return uniform_table_format::Head(table); }

inline std::string Entries(const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& e : entries)
    text += uniform_table_format::Entry(e.name,
                                        e.is_bool ? uniform_table_format::UniformKind::kBool
                                                  : uniform_table_format::UniformKind::kFloat,
                                        e.offset, e.size);
  return text;
}

inline const char* const kTail = uniform_table_format::kTail;

inline std::string Table(const std::string& table, const std::vector<Entry>& entries) {
  return Head(table) + Entries(entries) + kTail;
}

inline const std::vector<Entry> kGlobals = {{"Color", false, 0, 16},
                                            {"UseTexture", true, 16, 4},
                                            {"Unused", false, 20, 4},
                                            {"Weights", false, 32, 20}};

}  // namespace program_runner

#endif  // QUORVANE_TESTS_PROGRAM_RUNNER_H
