// Runs the built QuorvaneBuildStep as a build rule would, in folders that a
// busy or hostile build might leave it: what it prints, its status, the
// header, and everything beside the header.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utime.h>

#include <regex>
#include <string>
#include <vector>

#include "program_runner.h"

extern char** environ;

namespace {

using namespace program_runner;

// The patterns of the log parsers the line is meant for: VS Code's $gcc
// problem matcher (which Emacs' and Vim's GNU formats also accept), and
// MSBuild's canonical error format, which Visual Studio's error list and
// VS Code's $msCompile read.
bool ALogParserLinksItToTheShader(const std::string& line, const std::string& shader) {
  static const std::regex gcc(R"(^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$)");
  static const std::regex msbuild(
      R"(^(\S.*?)(?:\((\d+(?:,\d+)*)\))?\s*:\s+(error|warning)\s+([A-Za-z]+\d+)\s*:\s*(.*)$)");
  std::smatch match;
  const std::string text = line.substr(0, line.find_first_of("\r\n"));
  const bool matched = std::regex_match(text, match, TheTarget().windows ? msbuild : gcc);
  return matched && match[1] == shader && match[TheTarget().windows ? 3 : 4] == "error";
}

std::vector<std::string> TemporaryFilesIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".quorvane-tmp") != std::string::npos && name != "g_refl.h.quorvane-tmp")
      found.push_back(name);
  }
  return found;
}

RunResult RunBuildStep(const std::string& dir, const std::vector<std::string>& args) {
  return RunProgram(TheTarget().build_step, dir, args);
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
    EXPECT_EQ(run.status, c.code == 0 ? 0 : 1);
    if (c.code == 0) {
      EXPECT_EQ(run.console, "");
    } else {
      EXPECT_EQ(run.console, target.ConsoleText(FailureLine(c.args[0], c.code, c.text)));
      EXPECT_TRUE(ALogParserLinksItToTheShader(run.console, c.args[0])) << run.console;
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

TEST(BuildStep, VersionAndHelpSucceed) {
  const TempDir temp;
  const RunResult version = RunBuildStep(temp.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.console, TheTarget().ConsoleText("QuorvaneBuildStep 1.0.0\n"));
  const RunResult help = RunBuildStep(temp.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.console.find("Usage:"), std::string::npos);
  const RunResult wrong = RunBuildStep(temp.path(), {"g.cso"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.console, help.console);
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

// Whatever sits at a name a temporary file once had (a file another user
// left, a link to a bystander, a FIFO) is neither opened nor followed.
TEST(BuildStep, NeverTouchesWhatSitsBesideTheHeader) {
  const bool windows = TheTarget().windows;
  const std::string table = TheTarget().FileText(Table("g_refl", kGlobals));
  const std::string beside = "g_refl.h.quorvane-tmp";
  struct Case {
    const char* what;
    const char* make;  // shell command run in the folder before the build step
    bool posix_only;
  };
  const Case cases[] = {
      {"a read-only file", "echo stale > g_refl.h.quorvane-tmp && chmod 444 g_refl.h.quorvane-tmp",
       false},
      {"a symbolic link to a bystander", "ln -s victim.txt g_refl.h.quorvane-tmp", true},
      {"a hard link to a bystander", "ln victim.txt g_refl.h.quorvane-tmp", true},
      {"a FIFO", "mkfifo g_refl.h.quorvane-tmp", true},
  };
  for (const Case& c : cases) {
    if (c.posix_only && windows) continue;
    SCOPED_TRACE(c.what);
    const TempDir temp;
    const std::string& dir = temp.path();
    WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
    WriteFile(dir + "/victim.txt", "bystander\n");
    ASSERT_EQ(RunInDir(dir, c.make).status, 0);
    struct stat before {};
    ASSERT_EQ(lstat((dir + "/" + beside).c_str(), &before), 0);

    const RunResult run = RunBuildStep(dir, {"g.cso", "g_refl.h"});
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(test_files::ReadText(dir + "/victim.txt"), "bystander\n");
    struct stat header {};
    ASSERT_EQ(lstat((dir + "/g_refl.h").c_str(), &header), 0);
    EXPECT_TRUE(S_ISREG(header.st_mode));
    EXPECT_EQ(test_files::ReadText(dir + "/g_refl.h"), table);
    struct stat after {};
    ASSERT_EQ(lstat((dir + "/" + beside).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(TemporaryFilesIn(dir), std::vector<std::string>{});
  }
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
  dxbc_builder::BufferPlan buffer;
  for (unsigned i = 0; i < 100; ++i)
    buffer.variables.push_back(
        dxbc_builder::Variable("Value" + std::to_string(i), 16 * i, 16, dxbc_builder::Float(4)));
  dxbc_builder::ShaderPlan plan;
  plan.buffers = {buffer};
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/g.cso", Built(plan));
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
// waits for it, for about a second, then gives up and says so, leaving no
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
      {"held throughout", "read",
       FailureLine("g.cso", 11, "Failed to move the new header into place: g_refl.h"), 1, false},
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

}  // namespace
