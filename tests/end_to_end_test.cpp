// Runs the built Quorvane and compares standard output byte for byte, the
// exit status and the output file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

using namespace program_runner;

// The exact text expected whenever the argument count is wrong. It is written with line feeds and
// converted by ConsoleText for the target.
const char kUsage[] =
    "Quorvane serializes out a binary file that contains QEX specific data for a given HLSL "
    "shader\n\nUsage:\n\n\tQuorvane [compiled_shader_byte_code_file_name] "
    "[output_shader_reflection_file_name]\n\n";

// kAbsent means the output path must not exist after the run; kEquals means it must hold exactly
// output_text.
enum class Output { kAbsent, kEquals };

// One run of the tool: files to create, arguments, the exact console text and exit status, and
// what must be at output_path afterwards. native_only cases are skipped on Windows targets and
// windows_only cases elsewhere. An empty output_path skips the file check, which suits device
// outputs.
struct Case {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // created in the run's folder
  std::vector<std::string> args;
  std::string console;  // with line feeds; converted for the target
  int status;
  std::string output_path;  // checked after the run, as given to the tool
  Output output;
  std::string output_text;  // with line feeds; converted for the target unless `raw`
  bool raw = false;         // output_text is bytes left from before the run
  bool native_only = false;
  bool windows_only = false;
};

std::vector<Case> Cases() {
  // Plans for generated shaders: a buffer with no variables, a container with a DXIL chunk and no
  // RDEF, and a variable name holding double quotes.
  dxbc_builder::ShaderPlan empty_buffer;
  empty_buffer.buffers = {dxbc_builder::BufferPlan{}};
  dxbc_builder::ShaderPlan dxil;
  dxil.with_rdef = false;
  dxil.extra_chunks = {{"DXIL", {0, 0, 0, 0}}};
  dxbc_builder::ShaderPlan quoted;
  dxbc_builder::BufferPlan quoted_buffer;
  quoted_buffer.variables = {dxbc_builder::Variable("Color", 0, 16, dxbc_builder::Float(4)),
                             dxbc_builder::Variable("say \"hi\"", 16, 4, dxbc_builder::Float())};
  quoted.buffers = {quoted_buffer};
  const std::string globals = Fixture("globals_ps_4_0.cso");
  // Cut to 200 bytes so the container's size field claims more than is given; the expected message
  // names both sizes.
  const std::string truncated = globals.substr(0, 200);

  // Rows follow Case's field order, and raw, native_only and windows_only stay false unless given.
  // Rows marked raw compare the old bytes unconverted, because the failing run must leave them
  // untouched. When no constant buffer is found, the message has no line feed and the status is 0.
  // An unknown variable type stops the table after the entries before it, for example Scale and
  // Offset before BoneCount, with status 1.
  return {
      {"no arguments", {}, {}, kUsage, 1, "out_refl.h", Output::kAbsent, ""},
      {"one argument", {{"a.cso", globals}}, {"a.cso"}, kUsage, 1, "a_refl.h", Output::kAbsent, ""},
      {"three arguments",
       {{"a.cso", globals}},
       {"a.cso", "a_refl.h", "x"},
       kUsage,
       1,
       "a_refl.h",
       Output::kAbsent,
       ""},
      {"missing input keeps an existing output",
       {{"out_refl.h", "old contents\n"}},
       {"missing.cso", "out_refl.h"},
       "ERROR: File not found: missing.cso\n",
       1,
       "out_refl.h",
       Output::kEquals,
       "old contents\n",
       true},
      {"empty input",
       {{"empty.cso", ""}},
       {"empty.cso", "empty_refl.h"},
       "",
       1,
       "empty_refl.h",
       Output::kAbsent,
       ""},
      {"output in a missing folder",
       {{"a.cso", globals}},
       {"a.cso", "nodir/a_refl.h"},
       "ERROR: Failed to create file: nodir/a_refl.h\n",
       1,
       "nodir/a_refl.h",
       Output::kAbsent,
       ""},
      {"a folder as input",
       {{"shaders/", ""}},
       {"shaders", "s_refl.h"},
       "ERROR: File not found: shaders\n",
       1,
       "s_refl.h",
       Output::kAbsent,
       ""},
      {"same path for input and output",
       {{"shader.cso", globals}},
       {"shader.cso", "shader.cso"},
       "Successfully serialized shader reflection info: shader.cso\n",
       0,
       "shader.cso",
       Output::kEquals,
       Table("shader", kGlobals)},
      {"floats, a bool, an unused float and an array in $Globals",
       {{"globals_ps_4_0.cso", globals}},
       {"globals_ps_4_0.cso", "globals_refl.h"},
       "Successfully serialized shader reflection info: globals_refl.h\n",
       0,
       "globals_refl.h",
       Output::kEquals,
       Table("globals_refl", kGlobals)},
      {"matrices of both majorities, vectors, a bool vector and a vector array",
       {{"two.cso", Fixture("two_cbuffers_vs_5_0.cso")}},
       {"two.cso", "two_refl.h"},
       "Successfully serialized shader reflection info: two_refl.h\n",
       0,
       "two_refl.h",
       Output::kEquals,
       Table("two_refl", {{"ViewProjection", false, 0, 64},
                          {"World", false, 64, 64},
                          {"LightDirection", false, 128, 12},
                          {"Time", false, 140, 4},
                          {"Toggles", true, 144, 8},
                          {"Jitter", false, 160, 40}})},
      {"no constant buffer",
       {{"plain.cso", Fixture("no_resources_vs_4_0.cso")}},
       {"plain.cso", "plain_refl.h"},
       "Did not get a constant buffer from shader: plain.cso",
       0,
       "plain_refl.h",
       Output::kEquals,
       "// No data available for shader reflection plain_refl"},
      {"textures but no constant buffer",
       {{"tex.cso", Fixture("texture_only_ps_4_1.cso")}},
       {"tex.cso", "tex_refl.h"},
       "Did not get a constant buffer from shader: tex.cso",
       0,
       "tex_refl.h",
       Output::kEquals,
       "// No data available for shader reflection tex_refl"},
      {"an int first",
       {{"int_first_ps_5_0.cso", Fixture("int_first_ps_5_0.cso")}},
       {"int_first_ps_5_0.cso", "first_refl.h"},
       "Unknown variable type for variable: 'Mode' used in shader 'int_first_ps_5_0.cso'",
       1,
       "first_refl.h",
       Output::kEquals,
       Head("first_refl")},
      {"an int after two floats",
       {{"after.cso", Fixture("int_after_floats_vs_4_1.cso")}},
       {"after.cso", "after_refl.h"},
       "Unknown variable type for variable: 'BoneCount' used in shader 'after.cso'",
       1,
       "after_refl.h",
       Output::kEquals,
       Head("after_refl") + Entries({{"Scale", false, 0, 4}, {"Offset", false, 4, 8}})},
      {"a struct after a float array",
       {{"s.cso", Fixture("struct_member_ps_5_0.cso")}},
       {"s.cso", "s_refl.h"},
       "Unknown variable type for variable: 'Sun' used in shader 's.cso'",
       1,
       "s_refl.h",
       Output::kEquals,
       Head("s_refl") + Entries({{"Weights", false, 0, 52}})},
      {"a buffer with no variables",
       {{"e.cso", Built(empty_buffer)}},
       {"e.cso", "e_refl.h"},
       "Successfully serialized shader reflection info: e_refl.h\n",
       0,
       "e_refl.h",
       Output::kEquals,
       Table("e_refl", {})},
      {"not a shader",
       {{"notes.txt", "These are notes, not a compiled shader at all.\n"}},
       {"notes.txt", "notes_refl.h"},
       "ERROR: Failed to reflect shader: notes.txt (not a compiled shader: the file does not start "
       "with \"DXBC\")\n",
       1,
       "notes_refl.h",
       Output::kAbsent,
       ""},
      {"truncated shader",
       {{"cut.cso", truncated}},
       {"cut.cso", "cut_refl.h"},
       "ERROR: Failed to reflect shader: cut.cso (container size field says 872 bytes but 200 "
       "bytes were given)\n",
       1,
       "cut_refl.h",
       Output::kAbsent,
       ""},
      {"DXIL",
       {{"sm6.cso", Built(dxil)}},
       {"sm6.cso", "sm6_refl.h"},
       "ERROR: Failed to reflect shader: sm6.cso (DXIL (shader model 6) is not supported; compile "
       "for shader model 4 or 5)\n",
       1,
       "sm6_refl.h",
       Output::kAbsent,
       ""},
      {"a name that would break its string literal keeps an existing output",
       {{"q.cso", Built(quoted)}, {"q_refl.h", "old contents\n"}},
       {"q.cso", "q_refl.h"},
       "ERROR: Cannot write the table of shader q.cso: the name of variable 1, 'say \\x22hi\\x22', "
       "holds byte 0x22, which a C++ string literal cannot hold as it is\n",
       1,
       "q_refl.h",
       Output::kEquals,
       "old contents\n",
       true},
      {"table name keeps the folder and its separator",
       {{"a.cso", globals}, {"out/", ""}},
       {"a.cso", "out\\simple.h"},
       "Successfully serialized shader reflection info: out\\simple.h\n",
       0,
       "out\\simple.h",
       Output::kEquals,
       Table("out\\simple", kGlobals)},
      {"a full device",
       {{"a.cso", globals}},
       {"a.cso", "/dev/full"},
       "ERROR: Failed to write file: /dev/full\n",
       1,
       "",
       Output::kAbsent,
       "",
       false,
       true},
      {"a full device and no constant buffer",
       {{"p.cso", Fixture("no_resources_vs_4_0.cso")}},
       {"p.cso", "/dev/full"},
       "Did not get a constant buffer from shader: p.cso\nERROR: Failed to write file: /dev/full\n",
       1,
       "",
       Output::kAbsent,
       "",
       false,
       true},
      // Wine's C run time reports success from fclose when its final flush
      // fails, so a header smaller than the stream's buffer shows the full
      // disk only to an explicit flush.
      {"a full disk under Windows",
       {{"a.cso", globals}},
       {"a.cso", "Z:\\dev\\full"},
       "ERROR: Failed to write file: Z:\\dev\\full\n",
       1,
       "",
       Output::kAbsent,
       "",
       false,
       false,
       true},
      {"a full disk under Windows and no constant buffer",
       {{"p.cso", Fixture("no_resources_vs_4_0.cso")}},
       {"p.cso", "Z:\\dev\\full"},
       "Did not get a constant buffer from shader: p.cso\nERROR: Failed to write file: "
       "Z:\\dev\\full\n",
       1,
       "",
       Output::kAbsent,
       "",
       false,
       false,
       true},
  };
}

// Names ending in '/' become folders: "shaders/" is a folder given as input, and "out/" holds an
// output. Every other name is written as a file with its contents.
void CreateFiles(const std::string& dir, const Case& c) {
  for (const auto& file : c.files) {
    const std::string path = dir + "/" + file.first;
    if (!file.first.empty() && file.first.back() == '/') {
      mkdir(path.c_str(), 0755);
    } else {
      WriteFile(path, file.second);
    }
  }
}

TEST(EndToEnd, MessagesStatusesAndOutputFiles) {
  const Target& target = TheTarget();
  for (const Case& c : Cases()) {
    // Device cases (/dev/full) run only natively, and Z: drive cases run only on Windows targets.
    if ((c.native_only && target.windows) || (c.windows_only && !target.windows)) continue;
    SCOPED_TRACE(c.what);
    // Each case gets a fresh folder, so files from one case never reach another.
    const TempDir temp;
    const std::string& dir = temp.path();
    ASSERT_FALSE(dir.empty());
    CreateFiles(dir, c);
    const RunResult run = RunTool(dir, c.args);
    // Attaches the run's details to any failure reported below.
    SCOPED_TRACE(Explained(run));
    // Expected text is written with line feeds; ConsoleText turns it into what the target prints.
    EXPECT_EQ(run.console, target.ConsoleText(c.console));
    EXPECT_EQ(run.status, c.status);
    // Cases that write to a device leave output_path empty: there is no file to inspect.
    if (c.output_path.empty()) continue;
    // HostPath maps the path as the tool was given it, such as "out\\simple.h", to the same file
    // seen from the host running the test.
    const std::string output = dir + "/" + target.HostPath(c.output_path);
    if (c.output == Output::kAbsent) {
      EXPECT_FALSE(test_files::Exists(output)) << output << " was created";
    } else {
      EXPECT_EQ(test_files::ReadText(output),
                c.raw ? c.output_text : target.FileText(c.output_text));
    }
  }
}

// A pipe cannot be measured by seeking; the loader reads it to its end.
TEST(EndToEnd, ReadsAShaderFromAPipe) {
  // Skipped on Windows targets, where /dev/stdin is not a path.
  if (TheTarget().windows) GTEST_SKIP() << "pipes as paths are a Unix feature";
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
  // The third argument pipes "cat g.cso" into the tool's standard input, which /dev/stdin names.
  const RunResult run = RunTool(dir, {"/dev/stdin", "g_refl.h"}, "cat g.cso");
  EXPECT_EQ(run.console, "Successfully serialized shader reflection info: g_refl.h\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(test_files::ReadText(dir + "/g_refl.h"), Table("g_refl", kGlobals));
}

// Every corpus shader, run as `Quorvane NAME.cso NAME_refl.h` in a folder of
// its own, prints and writes exactly what the platform's tool does.
TEST(EndToEnd, CorpusShadersGiveThePlatformToolsOutput) {
  // Without INDEX.tsv the corpus is absent, and the test is skipped rather than failed.
  if (!test_files::Exists(test_files::CorpusDir() + "/INDEX.tsv"))
    GTEST_SKIP() << "SKIPPED: no shared corpus at " << test_files::CorpusDir();
  const Target& target = TheTarget();
  for (const std::string& name : test_files::CorpusNames()) {
    SCOPED_TRACE(name);
    const std::string base = test_files::CorpusDir() + "/" + name;
    const TempDir temp;
    const std::string& dir = temp.path();
    WriteFile(dir + "/" + name + ".cso", test_files::ReadText(base + ".cso"));
    // Each shader runs under its own corpus name, so the names in the expected stdout and header
    // match what the tool prints.
    const RunResult run = RunTool(dir, {name + ".cso", name + "_refl.h"});
    EXPECT_EQ(run.console, target.ConsoleText(test_files::ReadText(base + ".stdout.txt")));
    // The status file holds the number followed by a line feed, for example "1" and a line feed.
    EXPECT_EQ(std::to_string(run.status) + "\n", test_files::ReadText(base + ".status.txt"));
    const std::string output = dir + "/" + name + "_refl.h";
    // A missing .header.txt means the platform tool wrote nothing, so no output file may exist.
    if (test_files::Exists(base + ".header.txt")) {
      EXPECT_EQ(test_files::ReadText(output),
                target.FileText(test_files::ReadText(base + ".header.txt")));
    } else {
      EXPECT_FALSE(test_files::Exists(output));
    }
  }
}

// A run started with its standard streams closed must not take one of
// their descriptors for the header: its messages would land in the file.
TEST(EndToEnd, ClosedStandardStreamsNeverBecomeTheHeader) {
  if (TheTarget().windows) GTEST_SKIP() << "numbered standard descriptors are a Unix feature";
  // The long name lengthens the message printed in the no-buffer case. Any of that text landing in
  // the header would fail the exact comparison.
  const std::string long_name = std::string(200, 'p') + ".cso";
  struct Case {
    const char* what;
    std::string shader;
    std::string input;
    int status;
    std::string header;
  };
  // Each expected header is exact: the full table, the head alone for an unknown type, or the
  // no-data line, with no message text mixed in.
  const Case cases[] = {
      {"success", Fixture("globals_ps_4_0.cso"), "g.cso", 0, Table("out_refl", kGlobals)},
      {"an int first", Fixture("int_first_ps_5_0.cso"), "g.cso", 1, Head("out_refl")},
      {"no constant buffer and a long input path", Fixture("no_resources_vs_4_0.cso"), long_name, 0,
       "// No data available for shader reflection out_refl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir temp;
    const std::string& dir = temp.path();
    WriteFile(dir + "/" + c.input, c.shader);
    // ">&-" and "2>&-" close standard output and standard error before the tool starts, leaving
    // descriptors 1 and 2 free for its next open.
    const RunResult run = RunInDir(
        dir, "(" + Quote(TheTarget().exe) + " " + Quote(c.input) + " out_refl.h >&- 2>&-)");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(test_files::ReadText(dir + "/out_refl.h"), c.header);
  }
}

// Two runs writing one header must not splice it: while one holds the
// header, another is refused before it cuts or writes anything.
TEST(EndToEnd, AHeaderHeldByAnotherRunIsRefusedAndKept) {
  if (TheTarget().windows) GTEST_SKIP() << "Windows holds the header by its share mode";
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
  WriteFile(dir + "/g_refl.h", "old\n");
  // Opened and locked in this process, so the tool meets an exclusive flock already held on
  // g_refl.h.
  const int held = open((dir + "/g_refl.h").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  // LOCK_NB makes the assertion fail at once instead of waiting if the lock cannot be taken.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const RunResult refused = RunTool(dir, {"g.cso", "g_refl.h"});
  EXPECT_EQ(refused.console, "ERROR: Failed to create file: g_refl.h\n");
  EXPECT_EQ(refused.status, 1);
  // The file still holds "old", so the refusal came before any truncation or write.
  EXPECT_EQ(test_files::ReadText(dir + "/g_refl.h"), "old\n");
  // With the lock released, the same command succeeds, showing that the refusal came from the lock
  // alone.
  close(held);
  const RunResult after = RunTool(dir, {"g.cso", "g_refl.h"});
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(test_files::ReadText(dir + "/g_refl.h"), Table("g_refl", kGlobals));
}

// Paths in any language, as a user or project name puts them there, reach
// both programs as they were given: relative, and absolute with forward
// slashes as CMake passes them. On Windows this rests on the manifest that
// makes the narrow argv UTF-8; Wine is told the command line is UTF-8.
TEST(EndToEnd, PathsInAnyLanguage) {
  const Target& target = TheTarget();
  const std::string globals = Fixture("globals_ps_4_0.cso");
  // Cyrillic, Japanese and accented Latin names, each needing multi-byte UTF-8.
  for (const std::string folder : {"Дмитрий", "日本語", "Jürgen"}) {
    SCOPED_TRACE(folder);
    const TempDir temp;
    const std::string& dir = temp.path();
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/" + folder));
    WriteFile(dir + "/" + folder + "/g.cso", globals);
    // Windows targets see the host folder through drive Z:, so the absolute path gets that prefix
    // there.
    const std::string absolute = (target.windows ? "Z:" : "") + dir + "/" + folder;
    auto run = [&](const std::string& exe, const std::vector<std::string>& args) {
      // On Windows targets the program runs through target.runner under a UTF-8 locale; native
      // targets run it directly.
      std::string command = target.windows ? "LC_ALL=C.UTF-8 " + target.runner + " " : "";
      command += Quote(exe);
      for (const std::string& arg : args) command += " " + Quote(arg);
      return RunInDir(dir, command);
    };

    // With relative paths, the success message must echo the output path unchanged.
    const RunResult tool = run(target.exe, {folder + "/g.cso", folder + "/g_refl.h"});
    EXPECT_EQ(tool.console, target.ConsoleText("Successfully serialized shader reflection info: " +
                                               folder + "/g_refl.h\n"));
    EXPECT_EQ(tool.status, 0);
    EXPECT_EQ(test_files::ReadText(dir + "/" + folder + "/g_refl.h"),
              target.FileText(Table(folder + "/g_refl", kGlobals)));

    const RunResult missing = run(target.exe, {folder + "/none.cso", folder + "/n_refl.h"});
    EXPECT_EQ(missing.console,
              target.ConsoleText("ERROR: File not found: " + folder + "/none.cso\n"));

    // The build step fails with status 1 while "step" is missing, then succeeds once the folder is
    // created.
    const RunResult step =
        run(target.build_step, {absolute + "/g.cso", absolute + "/step/s_refl.h"});
    EXPECT_EQ(step.status, 1) << "the folder does not exist yet";
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/" + folder + "/step"));
    const RunResult built =
        run(target.build_step, {absolute + "/g.cso", absolute + "/step/s_refl.h"});
    // On success the build step prints nothing. Its table is named "s_refl" from the file name
    // alone, while the tool's table above keeps the folder.
    EXPECT_EQ(built.console, "");
    EXPECT_EQ(built.status, 0);
    EXPECT_EQ(test_files::ReadText(dir + "/" + folder + "/step/s_refl.h"),
              target.FileText(Table("s_refl", kGlobals)));
  }
}

// Paths in any language reach a console as they were given (not only a
// pipe): run through a terminal with script(1), as a user at a console
// would run them; under Wine that terminal is a Windows console.
TEST(EndToEnd, PathsInAnyLanguageReachAConsoleAsGiven) {
  const Target& target = TheTarget();
  const TempDir temp;
  const std::string& dir = temp.path();
  // One name mixing two scripts.
  const std::string folder = "Дмитрий日本語";
  ASSERT_TRUE(std::filesystem::create_directory(dir + "/" + folder));
  WriteFile(dir + "/" + folder + "/g.cso", Fixture("globals_ps_4_0.cso"));
  // What the terminal showed, without its cursor movements and CRs.
  auto through_a_terminal = [&](const std::string& exe, const std::string& args) {
    // Wide enough that no line wraps.
    const std::string inner =
        "stty cols 1000; LC_ALL=C.UTF-8 " + target.runner + " " + Quote(exe) + " " + args;
    // script -qec runs the inner command under a pseudo-terminal and discards its log to
    // /dev/null, so the program writes to a terminal rather than a pipe.
    const RunResult run = RunInDir(dir, "script -qec " + Quote(inner) + " /dev/null");
    // Removes escape sequences such as ESC[?25l, and every carriage return.
    const std::string shown =
        std::regex_replace(run.console, std::regex(R"(\x1b\[[?0-9;]*[A-Za-z]|\r)"), "");
    return shown;
  };
  EXPECT_EQ(
      through_a_terminal(target.exe, Quote(folder + "/g.cso") + " " + Quote(folder + "/g_refl.h")),
      "Successfully serialized shader reflection info: " + folder + "/g_refl.h\n");
  // FailureLine and WithCause build the expected line from the input path, the message and the
  // cause in both its native and Windows wordings.
  EXPECT_EQ(through_a_terminal(target.build_step,
                               Quote(folder + "/g.cso") + " " + Quote(folder + "/none/s_refl.h")),
            FailureLine(folder + "/g.cso", 8,
                        WithCause("Failed to create file: " + folder + "/none/s_refl.h",
                                  "No such file or directory", "Path not found")));
}

// A header the user may not write is refused by both programs and left as
// it was; root's power to write anything is set aside for the run.
TEST(EndToEnd, AReadOnlyHeaderIsRefusedByBothPrograms) {
  const Target& target = TheTarget();
  // Pairs each program with its expected console text: the tool's plain error line, or the build
  // step's failure line with a permission cause.
  const std::pair<std::string, std::string> programs[] = {
      {target.exe, "ERROR: Failed to create file: g_refl.h\n"},
      {target.build_step, FailureLine("g.cso", 8,
                                      WithCause("Failed to create file: g_refl.h",
                                                "Permission denied", "Access denied"))}};
  for (const auto& program : programs) {
    SCOPED_TRACE(program.first);
    const TempDir temp;
    const std::string& dir = temp.path();
    WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
    WriteFile(dir + "/g_refl.h", "old\n");
    // 0444 makes the header read-only for every user.
    ASSERT_EQ(chmod((dir + "/g_refl.h").c_str(), 0444), 0);
    // WithoutRootsOverride() prefixes the command so that a run as root still meets the permission
    // check.
    const RunResult run = RunInDir(dir, WithoutRootsOverride() + target.runner + " " +
                                            Quote(program.first) + " g.cso g_refl.h");
    EXPECT_EQ(run.console, target.ConsoleText(program.second));
    EXPECT_EQ(run.status, 1);
    // Both programs must leave the old contents in place.
    EXPECT_EQ(test_files::ReadText(dir + "/g_refl.h"), "old\n");
  }
}

// A stream is read only up to the size limit, then refused.
TEST(EndToEnd, AnEndlessStreamIsRefusedAtTheSizeLimit) {
  if (TheTarget().windows) GTEST_SKIP() << "devices as paths are a Unix feature";
  const TempDir temp;
  const std::string& dir = temp.path();
  // /dev/zero never ends, so only the size limit stops the read, and no output may be created.
  const RunResult run = RunTool(dir, {"/dev/zero", "z_refl.h"});
  EXPECT_EQ(run.console,
            "ERROR: File is larger than the 256 MiB a compiled shader may have: /dev/zero\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(test_files::Exists(dir + "/z_refl.h"));
}

// Windows share modes, checked under Wine with a helper that holds the file
// open while the tool runs (QUORVANE_HOLD_OPEN: the helper's path).
TEST(EndToEnd, ShareModesOnWindows) {
  const Target& target = TheTarget();
  // Empty when QUORVANE_HOLD_OPEN is unset, which makes the test skip.
  const std::string hold_open = EnvOr("QUORVANE_HOLD_OPEN", "");
  if (!target.windows || hold_open.empty()) GTEST_SKIP() << "share modes exist only on Windows";
  struct Case {
    const char* what;
    const char* mode;
    const char* held;
    std::string console;
    int status;
  };
  // A shader held for reading can still be read. A shader held for writing fails to open and is
  // reported as not found. An output held for reading cannot be created.
  const Case cases[] = {
      {"the shader held open for reading is read", "read", "g.cso",
       "Successfully serialized shader reflection info: g_refl.h\n", 0},
      {"the shader held open for writing is refused", "write", "g.cso",
       "ERROR: File not found: g.cso\n", 1},
      {"an output held open for reading is refused", "read", "g_refl.h",
       "ERROR: Failed to create file: g_refl.h\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir temp;
    const std::string& dir = temp.path();
    WriteFile(dir + "/g.cso", Fixture("globals_ps_4_0.cso"));
    WriteFile(dir + "/g_refl.h", "old\n");
    // RunWhileHeld keeps c.held open in mode c.mode while the tool runs. The expected messages
    // name g.cso and g_refl.h as the tool's paths.
    const RunResult run = RunWhileHeld(dir, hold_open, c.mode, c.held, target.exe);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.console, target.ConsoleText(c.console));
  }
}

// The header compiles into a program that defines the record type, and the
// program sees the table the tool described.
TEST(EndToEnd, WrittenHeaderCompilesAndHoldsTheTable) {
  if (TheTarget().windows) GTEST_SKIP() << "compiled by the native test only";
  const TempDir temp;
  const std::string& dir = temp.path();
  WriteFile(dir + "/two.cso", Fixture("two_cbuffers_vs_5_0.cso"));
  ASSERT_EQ(RunTool(dir, {"two.cso", "two_refl.h"}).status, 0);
  // main.cpp declares the namespaces, enum and Uniform record the header's table refers to, then
  // prints each entry as name, type, offset and size.
  WriteFile(dir + "/main.cpp", R"(#include <cstdio>
namespace QEX { namespace CAPI { namespace D3D_NS {
class ShaderBase {
 public:
  enum VarType { VARTYPE_FLOAT, VARTYPE_BOOL };
  struct Uniform { const char* name; VarType type; int offset; int size; };
};
} } }
#include "two_refl.h"
int main() {
  for (const auto& u : two_refl)
    std::printf("%s %s %d %d\n", u.name,
                u.type == QEX::CAPI::D3D_NS::ShaderBase::VARTYPE_BOOL ? "bool" : "float",
                u.offset, u.size);
}
)");
  // -Wall -Werror turns any warning from the written header into a failed build. The program's
  // output is redirected to table.txt.
  const std::string build = "cd " + Quote(dir) + " && " + Quote(QUORVANE_CXX_COMPILER) +
                            " -std=c++17 -Wall -Werror -o table main.cpp && ./table > table.txt";
  ASSERT_EQ(std::system(build.c_str()), 0);
  // These lines match the entries of the two-buffer row in Cases, with Toggles the only bool.
  EXPECT_EQ(test_files::ReadText(dir + "/table.txt"),
            "ViewProjection float 0 64\nWorld float 64 64\nLightDirection float 128 12\n"
            "Time float 140 4\nToggles bool 144 8\nJitter float 160 40\n");
}

}  // namespace
