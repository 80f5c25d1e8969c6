// Runs the built QuorvaneBuildStep as a build rule would, in folders that a
// busy or hostile build might leave it: what it prints, its status, the
// header, and everything beside the header.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "log_parser_patterns.h"
#include "program_runner.h"

extern char** environ;

namespace {

using namespace program_runner;

// Every log parser the line is meant for links it to the shader, line 1,
// as an error (with its code, where the parser reads one): on Windows
// MSBuild's canonical format and each $msCompile, elsewhere $gcc.
void ExpectEveryLogParserLinksIt(const std::string& console, const std::string& shader, int code) {
  using namespace log_parser_patterns;
  const std::string line = console.substr(0, console.find_first_of("\r\n"));
  char code_text[8];
  std::snprintf(code_text, sizeof code_text, "QV%04d", code);
  const bool windows = TheTarget().windows;
  for (const Pattern& pattern : windows ? MicrosoftPatterns() : GnuPatterns()) {
    SCOPED_TRACE(pattern.name);
    Link link;
    ASSERT_TRUE(Apply(pattern, line, &link)) << line;
    EXPECT_EQ(link.file, shader);
    EXPECT_EQ(link.line, "1");
    EXPECT_EQ(link.severity, "error");
    if (pattern.code != 0) {
      EXPECT_EQ(link.code, code_text);
    }
  }
  if (windows) {
    SCOPED_TRACE("MSBuild's canonical error format");
    Link link;
    ASSERT_TRUE(MsBuildCanonicalError(line, &link)) << line;
    EXPECT_EQ(link.file, shader);
    EXPECT_EQ(link.line, "1");
    EXPECT_EQ(link.severity, "error");
    EXPECT_EQ(link.code, code_text);
  }
}

std::vector<std::string> TemporaryFilesIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".quorvane-tmp") != std::string::npos) found.push_back(name);
  }
  return found;
}

RunResult RunBuildStep(const std::string& dir, const std::vector<std::string>& args) {
  return RunProgram(TheTarget().build_step, dir, args);
}

// A shader whose first buffer holds `count` float4 variables: a header of
// about 80 bytes per variable.
std::string ShaderOfFloat4s(unsigned count) {
  dxbc_builder::BufferPlan buffer;
  for (unsigned i = 0; i < count; ++i)
    buffer.variables.push_back(
        dxbc_builder::Variable("Value" + std::to_string(i), 16 * i, 16, dxbc_builder::Float(4)));
  dxbc_builder::ShaderPlan plan;
  plan.buffers = {buffer};
  return Built(plan);
}

// Silent on success; on failure one line, linked to the shader, and no
// header where there was none, the last good one where there was.
TEST(BuildStep, SilentOnSuccessAndOneLinkableLineOnFailure) {
  const Target& target = TheTarget();
  const std::string globals = Fixture("globals_ps_4_0.cso");
  struct Case {
    const char* what;
    std::string shader;  // written to g.cso unless empty
    std::vector<std::string> args;
    const char* old_header;  // at the header's path before the run; null: none
    int code;                // 0: success
    std::string text;
    std::string header_path;
    const char* header;  // with line feeds; null: none after the run
  };
  const std::string table = Table("g_refl", kGlobals);
  dxbc_builder::BufferPlan quoted_buffer;
  quoted_buffer.variables = {dxbc_builder::Variable("Color", 0, 16, dxbc_builder::Float(4)),
                             dxbc_builder::Variable("say \"hi\"", 16, 4, dxbc_builder::Float())};
  dxbc_builder::ShaderPlan quoted_plan;
  quoted_plan.buffers = {quoted_buffer};
  const std::string quoted = Built(quoted_plan);
  const std::string int_first = "Unknown variable type for variable: 'Mode' used in shader 'g.cso'";
  const Case cases[] = {
      {"a new header", globals, {"g.cso", "g_refl.h"}, nullptr, 0, "", "g_refl.h", table.c_str()},
      {"an old header replaced",
       globals,
       {"g.cso", "g_refl.h"},
       "old\n",
       0,
       "",
       "g_refl.h",
       table.c_str()},
      {"no constant buffer",
       Fixture("no_resources_vs_4_0.cso"),
       {"g.cso", "g_refl.h"},
       nullptr,
       0,
       "",
       "g_refl.h",
       "// No data available for shader reflection g_refl"},
      {"the array named after the file name alone",
       globals,
       {"g.cso", "out/tables/g_refl.h"},
       nullptr,
       0,
       "",
       "out/tables/g_refl.h",
       table.c_str()},
      {"an int first leaves no header",
       Fixture("int_first_ps_5_0.cso"),
       {"g.cso", "g_refl.h"},
       nullptr,
       9,
       int_first,
       "g_refl.h",
       nullptr},
      {"an int first keeps the last good header",
       Fixture("int_first_ps_5_0.cso"),
       {"g.cso", "g_refl.h"},
       "old\n",
       9,
       int_first,
       "g_refl.h",
       "old\n"},
      {"not a shader",
       "notes",
       {"g.cso", "g_refl.h"},
       nullptr,
       6,
       "Failed to reflect shader: g.cso (5 bytes is too short for a compiled shader (at least "
       "32))",
       "g_refl.h",
       nullptr},
      {"a missing shader",
       "",
       {"missing.cso", "g_refl.h"},
       nullptr,
       1,
       "File not found: missing.cso (No such file or directory)",
       "g_refl.h",
       nullptr},
      {"an empty shader, which Quorvane ends silently",
       globals,
       {"empty.cso", "g_refl.h"},
       nullptr,
       2,
       "File is empty: empty.cso",
       "g_refl.h",
       nullptr},
      {"a name that would break its string literal",
       quoted,
       {"g.cso", "g_refl.h"},
       "old\n",
       7,
       "Cannot write the table of shader g.cso: the name of variable 1, 'say \\x22hi\\x22', "
       "holds byte 0x22, which a C++ string literal cannot hold as it is",
       "g_refl.h",
       "old\n"},
      {"a folder as the header",
       globals,
       {"g.cso", "out"},
       nullptr,
       8,
       "Failed to create file: out (Is a directory)",
       "",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir temp;
    const std::string& dir = temp.path();
    if (!c.shader.empty()) WriteFile(dir + "/g.cso", c.shader);
    if (c.args[0] == "empty.cso") WriteFile(dir + "/empty.cso", "");
    std::filesystem::create_directories(dir + "/out/tables");
    if (c.old_header != nullptr) WriteFile(dir + "/" + c.header_path, c.old_header);
    const RunResult run = RunBuildStep(dir, c.args);
    SCOPED_TRACE(Explained(run));
    EXPECT_EQ(run.status, c.code == 0 ? 0 : 1);
    if (c.code == 0) {
      EXPECT_EQ(run.console, "");
    } else {
      EXPECT_EQ(run.console, target.ConsoleText(FailureLine(c.args[0], c.code, c.text)));
      ExpectEveryLogParserLinksIt(run.console, c.args[0], c.code);
    }
    if (!c.header_path.empty()) {
      const std::string header = dir + "/" + c.header_path;
      if (c.header == nullptr) {
        EXPECT_FALSE(test_files::Exists(header));
      } else {
        const bool written = c.code == 0;
        EXPECT_EQ(test_files::ReadText(header),
                  written ? target.FileText(c.header) : std::string(c.header));
      }
    }
    EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
  }
}

// The whole text and status of each: --version and --help succeed, a wrong
// number of arguments prints the same help and fails.
TEST(BuildStep, VersionAndHelpSucceed) {
  const std::string help_text =
      "QuorvaneBuildStep writes a shader's uniform table header for a build rule: silent on "
      "success, one error line naming the shader on failure; the header is replaced only when "
      "the run succeeded and its contents change; a stamp file, when given, is touched after a "
      "successful run\n\nUsage:\n\n\tQuorvaneBuildStep [compiled_shader_byte_code_file_name] "
      "[output_shader_reflection_file_name] [stamp_file_name]\n\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string console;
  };
  const Case cases[] = {
      {{"--version"}, 0, "QuorvaneBuildStep 1.0.0\n"},
      {{"--help"}, 0, help_text},
      {{}, 1, help_text},
      {{"g.cso"}, 1, help_text},
      {{"a", "b", "c", "d"}, 1, help_text},
  };
  const TempDir temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    const RunResult run = RunBuildStep(temp.path(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.console, TheTarget().ConsoleText(c.console));
  }
}

struct FileIdentity {
  ino_t inode = 0;
  time_t modified = 0;
  bool operator==(const FileIdentity& other) const {
    return inode == other.inode && modified == other.modified;
  }
};

FileIdentity IdentityOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {};
  return {status.st_ino, status.st_mtime};
}

// Builds recompile what includes a header whose time stamp moves: a run
// that would write the same bytes keeps the file as it was.
TEST(BuildStep, LeavesAnUnchangedHeaderAsItWas) {
  const TempDir temp;
  const std::string& dir = temp.path();
  const std::string header = dir + "/g_refl.h";
  WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
  ASSERT_EQ(RunBuildStep(dir, {"g.cso", "g_refl.h"}).status, 0);
  const struct utimbuf long_ago = {1000000000, 1000000000};
  ASSERT_EQ(utime(header.c_str(), &long_ago), 0);
  const FileIdentity before = IdentityOf(header);

  const RunResult again = RunBuildStep(dir, {"g.cso", "g_refl.h"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(IdentityOf(header), before);

  WriteFile(dir + "/g.cso", Fixture("two_cbuffers_vs_5_0.cso"));
  EXPECT_EQ(RunBuildStep(dir, {"g.cso", "g_refl.h"}).status, 0);
  EXPECT_NE(IdentityOf(header).modified, before.modified);
  EXPECT_NE(test_files::ReadText(header).find("ViewProjection"), std::string::npos);
  EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
}

// For Make, which cannot see that a header kept its bytes: a stamp given
// as the third argument is touched after every successful run, and only
// then.
TEST(BuildStep, TouchesTheStampOnlyAfterASuccessfulRun) {
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
  ASSERT_EQ(RunBuildStep(dir, {"g.cso", "g_refl.h", "g_refl.h.stamp"}).status, 0);
  const struct utimbuf long_ago = {1000000000, 1000000000};
  ASSERT_EQ(utime((dir + "/g_refl.h").c_str(), &long_ago), 0);
  ASSERT_EQ(utime((dir + "/g_refl.h.stamp").c_str(), &long_ago), 0);

  const RunResult again = RunBuildStep(dir, {"g.cso", "g_refl.h", "g_refl.h.stamp"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.console, "");
  EXPECT_EQ(IdentityOf(dir + "/g_refl.h").modified, 1000000000);
  EXPECT_GT(IdentityOf(dir + "/g_refl.h.stamp").modified, 1000000000);

  ASSERT_EQ(utime((dir + "/g_refl.h.stamp").c_str(), &long_ago), 0);
  WriteFile(dir + "/g.cso", Fixture("int_first_ps_5_0.cso"));
  EXPECT_EQ(RunBuildStep(dir, {"g.cso", "g_refl.h", "g_refl.h.stamp"}).status, 1);
  EXPECT_EQ(IdentityOf(dir + "/g_refl.h.stamp").modified, 1000000000);
}

// The header is written as Quorvane would write it: not replaced where
// Quorvane may not write, through a link to where it leads, and into a
// device or a FIFO as it is.
TEST(BuildStep, RespectsTheHeadersKindAndPermissions) {
  if (TheTarget().windows) GTEST_SKIP() << "links, FIFOs, devices and modes are Unix features";
  const std::string table = Table("g_refl", kGlobals);
  const auto refused_as = [](const char* cause) {
    return FailureLine("g.cso", 8, "Failed to create file: g_refl.h (" + std::string(cause) + ")");
  };
  // Root may write anything; the read-only case runs without that power.
  const std::string unprivileged = WithoutRootsOverride();
  struct Case {
    const char* what;
    const char* make;    // shell command run in the folder before the build step
    std::string prefix;  // in front of the build step's command
    std::string console;
    int status;
    const char* check;        // shell command that must succeed afterwards
    const char* real_header;  // where the table is expected; null: nowhere
  };
  const Case cases[] = {
      {"a read-only header", "echo old > g_refl.h && chmod 444 g_refl.h", unprivileged,
       refused_as("Permission denied"), 1,
       "test \"$(cat g_refl.h)\" = old && test \"$(stat -c %a g_refl.h)\" = 444", nullptr},
      {"a symbolic link to a header elsewhere",
       "mkdir real && echo old > real/g_refl.h && ln -s real/g_refl.h g_refl.h", "", "", 0,
       "test -L g_refl.h && test \"$(readlink g_refl.h)\" = real/g_refl.h", "real/g_refl.h"},
      // As cp: where a link to nothing leads is whoever planted it's choice.
      {"a link to a link to a missing header",
       "mkdir real && ln -s real/x.h a.h && ln -s a.h g_refl.h", "",
       refused_as("a symbolic link to a file that does not exist"), 1,
       "test -L g_refl.h && test -L a.h && test ! -e real/x.h", nullptr},
      {"a FIFO, read by another program",
       "mkfifo g_refl.h && (cat g_refl.h > read.txt &) && sleep 0.3", "", "", 0, "test -p g_refl.h",
       "read.txt"},
      {"a folder", "mkdir g_refl.h", "", refused_as("Is a directory"), 1, "test -d g_refl.h",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir temp;
    const std::string& dir = temp.path();
    WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
    ASSERT_EQ(RunInDir(dir, c.make).status, 0);
    const RunResult run =
        RunInDir(dir, c.prefix + Quote(TheTarget().build_step) + " g.cso g_refl.h");
    EXPECT_EQ(run.console, c.console);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(RunInDir(dir, c.check).status, 0) << c.check;
    if (c.real_header != nullptr) {
      // The FIFO's reader may still be writing what it read.
      if (std::string(c.real_header) == "read.txt")
        RunInDir(dir, "for i in $(seq 50); do test -s read.txt && break; sleep 0.1; done");
      EXPECT_EQ(test_files::ReadText(dir + "/" + c.real_header), table);
    }
    EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
  }
}

// Private copies of the null and the full device as the header stay
// devices (making them needs root). Never the system's own: a build step
// that replaced its header would replace them.
TEST(BuildStep, WritesADeviceAndDoesNotReplaceIt) {
  if (TheTarget().windows) GTEST_SKIP() << "devices as paths are a Unix feature";
  const TempDir temp;
  const std::string& dir = temp.path();
  if (mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod((dir + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make a device here";
  WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
  const RunResult null = RunBuildStep(dir, {"g.cso", "null"});
  EXPECT_EQ(null.console, "");
  EXPECT_EQ(null.status, 0);
  const RunResult full = RunBuildStep(dir, {"g.cso", "full"});
  EXPECT_EQ(full.console,
            FailureLine("g.cso", 10, "Failed to write file: full (No space left on device)"));
  EXPECT_EQ(full.status, 1);
  for (const char* device : {"null", "full"}) {
    struct stat status {};
    ASSERT_EQ(lstat((dir + "/" + device).c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << device;
  }
  EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
}

// A write that fails (here past a file-size limit, as on a full disk)
// removes the temporary file and keeps the last good header.
TEST(BuildStep, AFailedWriteLeavesNothingBehind) {
  if (TheTarget().windows) GTEST_SKIP() << "file-size limits are a Unix feature";
  // A header of some kilobytes against a limit of 512 bytes, which the
  // one line on standard output stays under.
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/g.cso", ShaderOfFloat4s(100));
  WriteFile(dir + "/g_refl.h", "old\n");
  const RunResult run = RunInDir(
      dir, "trap '' XFSZ; ulimit -f 1; " + Quote(TheTarget().build_step) + " g.cso g_refl.h");
  EXPECT_EQ(run.console,
            FailureLine("g.cso", 10, "Failed to write file: g_refl.h (File too large)"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(test_files::ReadText(dir + "/g_refl.h"), "old\n");
  EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
}

pid_t Start(const std::string& exe, const std::string& dir, const std::string& shader) {
  const std::string input = dir + "/" + shader;
  const std::string output = dir + "/g_refl.h";
  char* const argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(input.c_str()),
                        const_cast<char*>(output.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitFor(pid_t pid) {
  int raw = 0;
  if (waitpid(pid, &raw, 0) != pid) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Two builds writing one header at once, from two different shaders: a run
// that reports success has put one whole header in place, and so has
// whichever finished last.
TEST(BuildStep, ConcurrentRunsOnOneHeaderNeverReportAPartialOne) {
  if (TheTarget().windows) GTEST_SKIP() << "the stress runs natively";
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/a.cso", Fixture("globals_ps_4_0.cso"));
  WriteFile(dir + "/b.cso", Fixture("two_cbuffers_vs_5_0.cso"));
  ASSERT_EQ(RunBuildStep(dir, {"b.cso", "b_refl.h"}).status, 0);
  const std::string table_a = Table("g_refl", kGlobals);
  std::string table_b = test_files::ReadText(dir + "/b_refl.h");
  table_b = std::regex_replace(table_b, std::regex("b_refl"), "g_refl");
  constexpr int kPairs = 200;
  int failures = 0;
  for (int pair = 0; pair < kPairs; ++pair) {
    std::remove((dir + "/g_refl.h").c_str());
    const pid_t first = Start(TheTarget().build_step, dir, "a.cso");
    const pid_t second = Start(TheTarget().build_step, dir, "b.cso");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const int first_status = WaitFor(first);
    const int second_status = WaitFor(second);
    failures += (first_status != 0) + (second_status != 0);
    const std::string header = test_files::ReadText(dir + "/g_refl.h");
    if (first_status == 0 || second_status == 0) {
      ASSERT_TRUE(header == table_a || header == table_b) << "pair " << pair << ":\n" << header;
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
}

// An indexer or a virus scanner may hold the header for a moment; the move
// waits for it, for about ten seconds, then gives up and says so, leaving no
// temporary file (QUORVANE_HOLD_OPEN: the helper that holds it).
TEST(BuildStep, WaitsBrieflyForAHeaderAnotherProgramHolds) {
  const Target& target = TheTarget();
  const std::string hold_open = EnvOr("QUORVANE_HOLD_OPEN", "");
  if (!target.windows || hold_open.empty()) GTEST_SKIP() << "share modes exist only on Windows";
  struct Case {
    const char* what;
    const char* mode;
    std::string console;
    int status;
    bool replaced;
  };
  const Case cases[] = {
      {"held for a moment", "glance", "", 0, true},
      // Longer than the second the move once waited.
      {"held by a scanner that shares everything, for two seconds", "scan", "", 0, true},
      {"held throughout", "read",
       FailureLine(
           "g.cso", 11,
           WithCause("Failed to move the new header into place: g_refl.h", "", "Access denied")),
       1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir temp;
    const std::string& dir = temp.path();
    WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
    WriteFile(dir + "/g_refl.h", "old\n");
    const RunResult run = RunWhileHeld(dir, hold_open, c.mode, "g_refl.h", target.build_step);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.console, target.ConsoleText(c.console));
    EXPECT_EQ(test_files::ReadText(dir + "/g_refl.h"),
              c.replaced ? target.FileText(Table("g_refl", kGlobals)) : "old\n");
    EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
  }
}

// Same-file by identity, not spelling: the shader given as its own header,
// by another spelling, through a link, or as a hard link of it, is refused
// and left whole.
TEST(BuildStep, NeverReplacesTheShaderItReads) {
  const bool windows = TheTarget().windows;
  const std::string refused = FailureLine("g.cso", 13, "The header is the shader itself: ");
  struct Case {
    const char* what;
    const char* make;  // shell command run in the folder before the build step
    const char* header;
    bool posix_only;
  };
  const Case cases[] = {
      {"the same path", "true", "g.cso", false},
      {"another spelling", "mkdir sub", "sub/../g.cso", false},
      {"a symbolic link to the shader", "ln -s g.cso link.h", "link.h", true},
      {"a hard link of the shader", "ln g.cso hard.h", "hard.h", false},
  };
  // Windows' names ignore letter case: G.CSO is g.cso there.
  const Case windows_case = {"another letter case", "true", "G.CSO", false};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  if (windows) all.push_back(windows_case);
  for (const Case& c : all) {
    if (c.posix_only && windows) continue;
    SCOPED_TRACE(c.what);
    const TempDir temp;
    const std::string& dir = temp.path();
    const std::string shader = Fixture("globals_ps_4_0.cso");
    WriteFile(dir + "/g.cso", shader);
    ASSERT_EQ(RunInDir(dir, c.make).status, 0);
    const RunResult run = RunBuildStep(dir, {"g.cso", c.header});
    EXPECT_EQ(run.console,
              TheTarget().ConsoleText(refused.substr(0, refused.size() - 1) + c.header + "\n"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(test_files::ReadText(dir + "/g.cso"), shader);
    EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
  }
}

// A stamp that cannot be made is found out before the header is touched:
// no header appears, an old one stays, and no FIFO is waited on.
TEST(BuildStep, AStampThatCannotBeMadeLeavesEverythingAsItWas) {
  const Target& target = TheTarget();
  struct Case {
    const char* what;
    const char* make;
    const char* stamp;
    const char* cause;
    const char* windows_cause;  // null: not on Windows
  };
  const Case cases[] = {
      {"its folder is missing", "true", "nodir/g.stamp", "No such file or directory",
       "Path not found"},
      {"it is a folder", "mkdir g.stamp", "g.stamp", "Is a directory", "Access denied"},
      {"it is a FIFO nobody reads", "mkfifo g.stamp", "g.stamp", "No such device or address",
       nullptr},
  };
  for (const char* old_header : {"", "old\n"}) {
    for (const Case& c : cases) {
      if (target.windows && c.windows_cause == nullptr) continue;
      SCOPED_TRACE(std::string(c.what) + (*old_header ? ", with an old header" : ""));
      const TempDir temp;
      const std::string& dir = temp.path();
      WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
      if (*old_header) WriteFile(dir + "/g_refl.h", old_header);
      ASSERT_EQ(RunInDir(dir, c.make).status, 0);
      const RunResult run =
          RunInDir(dir, "timeout 10 " + target.runner + " " + Quote(target.build_step) +
                            " g.cso g_refl.h " + c.stamp);
      EXPECT_EQ(run.console,
                target.ConsoleText(FailureLine(
                    "g.cso", 12,
                    WithCause(std::string("Failed to make the stamp file: ") + c.stamp, c.cause,
                              c.windows_cause != nullptr ? c.windows_cause : ""))));
      EXPECT_EQ(run.status, 1);
      if (*old_header) {
        EXPECT_EQ(test_files::ReadText(dir + "/g_refl.h"), old_header);
      } else {
        EXPECT_FALSE(test_files::Exists(dir + "/g_refl.h"));
      }
      EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
    }
  }
}

// A folder nobody else can write is no shield when the build writes into
// /tmp: a link planted at the header's name by another user in a sticky,
// world-writable folder is refused as the kernel refuses it (with
// fs.protected_symlinks), and the file it points at stays as it was.
TEST(BuildStep, APlantedLinkIsRefusedAsTheSystemRefusesIt) {
  if (TheTarget().windows) GTEST_SKIP() << "sticky folders are a Unix feature";
  if (test_files::ReadText("/proc/sys/fs/protected_symlinks") != "1\n")
    GTEST_SKIP() << "fs.protected_symlinks is not 1 on this machine";
  if (geteuid() != 0) GTEST_SKIP() << "planting a link as another user needs root";
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
  WriteFile(dir + "/victim.txt", "bystander\n");
  ASSERT_EQ(RunInDir(dir,
                     "mkdir -m 1777 shared && ln -s ../victim.txt shared/g_refl.h && "
                     "chown -h nobody shared/g_refl.h && ln -s ../missing.txt shared/d_refl.h "
                     "&& chown -h nobody shared/d_refl.h")
                .status,
            0);
  for (const char* header : {"shared/g_refl.h", "shared/d_refl.h"}) {
    SCOPED_TRACE(header);
    const RunResult run = RunBuildStep(dir, {"g.cso", header});
    EXPECT_EQ(run.console, FailureLine("g.cso", 8,
                                       std::string("Failed to create file: ") + header +
                                           " (Permission denied)"));
    EXPECT_EQ(run.status, 1);
  }
  EXPECT_EQ(test_files::ReadText(dir + "/victim.txt"), "bystander\n");
  EXPECT_FALSE(test_files::Exists(dir + "/missing.txt"));
  EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
}

// Paths a hostile folder or a careless rule may give: each is written where
// Quorvane would write it, or refused with the header's name and the
// system's reason; nothing is left beside it.
TEST(BuildStep, WritesEveryHeaderPathTheSystemTakes) {
  if (TheTarget().windows) GTEST_SKIP() << "these paths are POSIX";
  const std::string long_name = std::string(251, 'n') + ".h";  // 253 bytes, as NAME_MAX allows
  // A folder chain that makes the full path 4,090 bytes long, 6 short of
  // PATH_MAX with its NUL ("<temp>/quorvane_e2e_XXXXXX/" is in front).
  const std::size_t in_front =
      ::testing::TempDir().size() + std::string("quorvane_e2e_XXXXXX/").size();
  std::string deep;
  while (4090 - in_front - deep.size() - 3 > 201) deep += std::string(200, 'd') + "/";
  deep += std::string(4090 - in_front - deep.size() - 3 - 1, 'e') + "/";
  struct Case {
    const char* what;
    std::string make;
    std::string command;  // the build step's arguments and what follows
    std::string console;
    int status;
    std::string written;  // file that must hold the table ("" for none)
    std::string table_name;
  };
  const Case cases[] = {
      {"a name of 253 bytes", "true", "g.cso " + long_name, "", 0, long_name,
       long_name.substr(0, 251)},
      {"a path a few bytes short of PATH_MAX", "mkdir -p " + deep, "g.cso \"$PWD\"/" + deep + "g.h",
       "", 0, deep + "g.h", "g"},
      {"standard output, a pipe", "true", "g.cso /dev/stdout | (cat > piped.h)", "", 0, "piped.h",
       "stdout"},
      {"a missing folder", "true", "g.cso nodir/g_refl.h",
       FailureLine("g.cso", 8, "Failed to create file: nodir/g_refl.h (No such file or directory)"),
       1, "", ""},
      {"a folder nobody may write", "mkdir ro && chmod 555 ro", "g.cso ro/g_refl.h",
       FailureLine("g.cso", 8, "Failed to create file: ro/g_refl.h (Permission denied)"), 1, "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir temp;
    const std::string& dir = temp.path();
    WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
    ASSERT_EQ(RunInDir(dir, c.make).status, 0);
    const RunResult run =
        RunInDir(dir, WithoutRootsOverride() + Quote(TheTarget().build_step) + " " + c.command);
    if (c.written.find('/') != std::string::npos) {
      EXPECT_EQ(dir.size() + 1 + c.written.size(), 4090u);
    }
    EXPECT_EQ(run.console, c.console);
    EXPECT_EQ(run.status, c.status);
    if (!c.written.empty()) {
      EXPECT_EQ(test_files::ReadText(dir + "/" + c.written), Table(c.table_name, kGlobals));
    }
    EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
  }

  // A descriptor whose file was deleted has no folder to put a new file in:
  // refused, and no stray "out.txt (deleted)" appears.
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
  const RunResult run = RunInDir(
      dir, "exec 5>out.txt && rm out.txt && " + Quote(TheTarget().build_step) + " g.cso /dev/fd/5");
  EXPECT_EQ(run.console,
            FailureLine("g.cso", 8, "Failed to create file: /dev/fd/5 (the file was deleted)"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
}

// /dev/null is shared by the whole system: nothing locks it, so runs into
// it side by side never fail, whatever else holds a lock on it.
TEST(BuildStep, NeverLocksADevice) {
  if (TheTarget().windows) GTEST_SKIP() << "flock is a Unix feature";
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
  std::string runs = "{ flock -x /dev/null sleep 1 & sleep 0.2; failed=0; pids=";
  for (int i = 0; i < 20; ++i) {
    const std::string& program = i % 2 == 0 ? TheTarget().build_step : TheTarget().exe;
    runs += "; " + Quote(program) + " g.cso /dev/null > /dev/null & pids=\"$pids $!\"";
  }
  runs += "; for p in $pids; do wait $p || failed=$((failed+1)); done; echo $failed; wait; }";
  EXPECT_EQ(RunInDir(dir, runs).console, "0\n");
}

// A FIFO nobody reads yet is waited on, as cp waits, and the table reaches
// the reader that comes; never a success with the bytes thrown away.
TEST(BuildStep, AFifoHeaderIsWaitedOnAndDelivered) {
  if (TheTarget().windows) GTEST_SKIP() << "FIFOs are a Unix feature";
  for (const std::string& program : {TheTarget().build_step, TheTarget().exe}) {
    SCOPED_TRACE(program);
    const TempDir temp;
    const std::string& dir = temp.path();
    WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
    const RunResult run = RunInDir(
        dir, "{ mkfifo g_refl.h; { sleep 0.3; timeout 5 cat g_refl.h > read.txt; } & timeout 5 " +
                 Quote(program) + " g.cso g_refl.h > /dev/null; echo $?; wait; }");
    EXPECT_EQ(run.console, "0\n");
    EXPECT_EQ(test_files::ReadText(dir + "/read.txt"), Table("g_refl", kGlobals));
  }
}

// A path holding a line feed and a terminal escape cannot forge a second
// compiler error in a build log: the line shows them as \xNN.
TEST(BuildStep, ShowsControlBytesOfPathsEscaped) {
  if (TheTarget().windows) GTEST_SKIP() << "Windows paths cannot hold these bytes";
  const TempDir temp;
  const RunResult run =
      RunBuildStep(temp.path(), {"a\nsrc/x.cso:99:1: error: injected\x1b[31m.cso", "g_refl.h"});
  EXPECT_EQ(run.console,
            "a\\x0asrc/x.cso:99:1: error: injected\\x1b[31m.cso:1:1: error: File not found: "
            "a\\x0asrc/x.cso:99:1: error: injected\\x1b[31m.cso (No such file or directory)\n");
  EXPECT_EQ(run.status, 1);
}

bool UnderSanitizers() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// Out of descriptors or of memory, each run still ends with status 1, one
// line that gives the system's reason, and nothing left behind.
TEST(BuildStep, RunsOutOfResourcesCleanly) {
  if (TheTarget().windows) GTEST_SKIP() << "ulimit is a Unix feature";
  if (UnderSanitizers())
    GTEST_SKIP() << "the sanitizers' run time needs the resources limited here";
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
  const std::string step = Quote(TheTarget().build_step);
  const RunResult no_descriptor =
      RunInDir(dir, "sh -c 'exec 3>&-; ulimit -n 3; exec " + step + " g.cso g_refl.h'");
  if (no_descriptor.status != 127) {  // a tool linked dynamically cannot start so
    EXPECT_EQ(no_descriptor.console,
              FailureLine("g.cso", 1, "File not found: g.cso (Too many open files)"));
  }
  const RunResult one_descriptor =
      RunInDir(dir, "sh -c 'exec 3>&-; ulimit -n 4; exec " + step + " g.cso g_refl.h'");
  EXPECT_EQ(one_descriptor.console,
            FailureLine("g.cso", 8, "Failed to create file: g_refl.h (Too many open files)"));

  // Address-space limits from where the tool just starts upwards: every run
  // fails cleanly or succeeds; some fail.
  WriteFile(dir + "/big.cso", ShaderOfFloat4s(4000));
  int lowest = 512;
  while (lowest < 65536 && RunInDir(dir, "sh -c 'ulimit -v " + std::to_string(lowest) + "; exec " +
                                             step + " --version'")
                                   .status != 0)
    lowest += 128;
  int failures = 0;
  for (int limit = lowest; limit < lowest + 4096; limit += 128) {
    SCOPED_TRACE(limit);
    const RunResult run = RunInDir(dir, "sh -c 'ulimit -v " + std::to_string(limit) + "; exec " +
                                            step + " big.cso big_refl.h'");
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << " " << run.console;
    if (run.status == 1) {
      ++failures;
      EXPECT_EQ(run.console.find("big.cso:1:1: error: Not enough memory"), 0u) << run.console;
      EXPECT_EQ(run.console.find('\n'), run.console.size() - 1) << run.console;
      EXPECT_FALSE(test_files::Exists(dir + "/big_refl.h"));
    }
    std::remove((dir + "/big_refl.h").c_str());
    EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
  }
  EXPECT_GT(failures, 0);
}

pid_t StartQuietly(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> full = {TheTarget().build_step};
  for (const std::string& arg : args) full.push_back(dir + "/" + arg);
  std::vector<char*> argv;
  for (std::string& arg : full) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Runs interrupted or killed at random moments: the header is always one
// whole header, old or new; an interrupt (SIGINT, SIGTERM, SIGHUP) leaves
// no file of the run's own and the run dies by that signal; SIGKILL, which
// nothing can catch, may leave its temporary file and nothing else.
TEST(BuildStep, InterruptedOrKilledRunsLeaveAWholeHeader) {
  if (TheTarget().windows) GTEST_SKIP() << "signals are a Unix feature";
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/big.cso", ShaderOfFloat4s(4000));
  WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
  ASSERT_EQ(RunBuildStep(dir, {"big.cso", "g_refl.h"}).status, 0);
  const std::string big_table = test_files::ReadText(dir + "/g_refl.h");
  const std::string small_table = Table("g_refl", kGlobals);
  // Time one run, so the signals land before, inside and after its work.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(WaitFor(StartQuietly(dir, {"g.cso", "g_refl.h", "g.stamp"})), 0);
  const auto run_us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
  std::mt19937 random(20261213);
  int interrupted = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(std::to_string(signal) + " round " + std::to_string(round));
      // Alternate the shaders, so each run replaces the header.
      const bool big = test_files::ReadText(dir + "/g_refl.h") == small_table;
      std::remove((dir + "/g.stamp").c_str());
      const pid_t pid = StartQuietly(dir, {big ? "big.cso" : "g.cso", "g_refl.h", "g.stamp"});
      ASSERT_GT(pid, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<long long>(0, 2 * run_us)(random)));
      kill(pid, signal);
      int raw = 0;
      ASSERT_EQ(waitpid(pid, &raw, 0), pid);
      const std::string header = test_files::ReadText(dir + "/g_refl.h");
      EXPECT_TRUE(header == big_table || header == small_table) << header.substr(0, 200);
      if (WIFSIGNALED(raw)) {
        ++interrupted;
        EXPECT_EQ(WTERMSIG(raw), signal);
        if (signal != SIGKILL) {
          EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
          // A stamp stands only beside the header its run wrote: one made
          // by a run interrupted before its end is taken back.
          if (test_files::Exists(dir + "/g.stamp")) {
            EXPECT_EQ(header, big ? big_table : small_table);
          }
        }
      } else {
        EXPECT_EQ(WEXITSTATUS(raw), 0);
      }
      for (const std::string& name : TemporaryFilesIn(dir)) std::remove((dir + "/" + name).c_str());
    }
  }
  EXPECT_GT(interrupted, 0);
}

// Header paths past Windows' old 260-character limit, and names near the
// 255 bytes a folder entry takes: both programs write them, the build
// step's new file beside the header staying within the system's limits.
TEST(BuildStep, BothProgramsWriteLongHeaderPaths) {
  const Target& target = TheTarget();
  for (const std::size_t length : {std::size_t{253}, std::size_t{259}, std::size_t{260},
                                   std::size_t{300}, std::size_t{1000}}) {
    SCOPED_TRACE(length);
    const TempDir temp;
    const std::string& dir = temp.path();
    WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
    // Folders of 200 characters, then a file name that makes up the rest.
    std::string folders;
    while (length - folders.size() > 250) folders += std::string(200, 'd') + "/";
    std::filesystem::create_directories(dir + "/" + folders);
    const std::string name = std::string(length - folders.size() - 2, 'n') + ".h";
    const std::string stem = name.substr(0, name.size() - 2);
    for (const std::string& program : {target.build_step, target.exe}) {
      SCOPED_TRACE(program);
      std::remove((dir + "/" + folders + name).c_str());
      const RunResult run = RunProgram(program, dir, {"g.cso", folders + name});
      EXPECT_EQ(run.status, 0) << run.console;
      const std::string table_name = program == target.exe ? folders + stem : stem;
      EXPECT_EQ(test_files::ReadText(dir + "/" + folders + name),
                target.FileText(Table(table_name, kGlobals)));
    }
    EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
  }
}

// Names Windows treats specially: a device name, with any extension, is
// refused rather than "written" to the device; a trailing dot, which
// Windows drops, does not end up in the array's name; a hidden header stays
// hidden, as Quorvane's does.
TEST(BuildStep, TakesNamesAsWindowsTakesThem) {
  const Target& target = TheTarget();
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
  if (target.windows) {
    for (const char* device : {"aux.h", "nul.txt", "NUL", "COM1", "lpt9.x"}) {
      SCOPED_TRACE(device);
      const RunResult run = RunBuildStep(dir, {"g.cso", device});
      EXPECT_EQ(run.console,
                target.ConsoleText(FailureLine("g.cso", 8,
                                               std::string("Failed to create file: ") + device +
                                                   " (the name of a device on Windows)")));
      EXPECT_EQ(run.status, 1);
    }
  }
  const RunResult dots = RunBuildStep(dir, {"g.cso", "dots.h."});
  EXPECT_EQ(dots.status, 0) << dots.console;
  EXPECT_EQ(test_files::ReadText(dir + (target.windows ? "/dots.h" : "/dots.h.")),
            target.FileText(Table("dots", kGlobals)));

  if (!target.windows) return;
  WriteFile(dir + "/h_refl.h", "old\n");
  ASSERT_EQ(RunInDir(dir, target.runner + " attrib +h h_refl.h").status, 0);
  ASSERT_EQ(RunBuildStep(dir, {"g.cso", "h_refl.h"}).status, 0);
  EXPECT_EQ(test_files::ReadText(dir + "/h_refl.h"), target.FileText(Table("h_refl", kGlobals)));
  const std::string attributes = RunInDir(dir, target.runner + " attrib h_refl.h").console;
  EXPECT_NE(attributes.substr(0, attributes.find("Z:")).find('H'), std::string::npos) << attributes;
}

}  // namespace
