// The patterns that build logs are read with, copied from their sources so
// that the build step's error line is checked against what IDEs and CI
// really run, not against a pattern written here. .NET's named groups
// become plain groups (std::regex has none); nothing else is changed.
#ifndef QUORVANE_TESTS_LOG_PARSER_PATTERNS_H
#define QUORVANE_TESTS_LOG_PARSER_PATTERNS_H

#include <regex>
#include <string>
#include <vector>

namespace log_parser_patterns {

// What a pattern made of a line: the file it links to, the line, the
// severity and the code (empty where the pattern has none).
struct Link {
  std::string file;
  std::string line;
  std::string severity;
  std::string code;
};

struct Pattern {
  const char* name;
  const char* source;  // where the pattern was copied from
  bool ignore_case;
  std::string regexp;
  int file, line, severity, code;  // group numbers; 0: none
};

inline const std::vector<Pattern>& GnuPatterns() {
  static const std::vector<Pattern> patterns = {
      {"$gcc", "vscode-cpptools, Extension/package.json, problemPatterns gcc", false,
       R"(^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$)", 1, 2, 4, 0},
  };
  return patterns;
}

inline const std::vector<Pattern>& MicrosoftPatterns() {
  static const std::vector<Pattern> patterns = {
      {"$msCompile as of VS Code 1.33",
       "vscode, src/vs/workbench/contrib/tasks/common/problemMatcher.ts (1.33.1)", false,
       R"(^(?:\s+\d+\>)?([^\s].*)\((\d+|\d+,\d+|\d+,\d+,\d+,\d+)\)\s*:\s+(error|warning|info)\s+(\w{1,2}\d+)\s*:\s*(.*)$)",
       1, 2, 3, 4},
      {"$msCompile, later (fatal errors, longer codes)",
       "vscode, src/vs/workbench/contrib/tasks/common/problemMatcher.ts", false,
       R"(^(?:\s*\d+>)?(\S.*)\((\d+|\d+,\d+|\d+,\d+,\d+,\d+)\)\s*:\s+((?:fatal +)?error|warning|info)\s+(\w+\d+)\s*:\s*(.*)$)",
       1, 2, 3, 4},
      {"$msCompile, newest (location and code optional)",
       "vscode, src/vs/workbench/contrib/tasks/common/problemMatcher.ts", false,
       R"(^\s*(?:\s*\d+>)?(\S.*?)(?:\((\d+|\d+,\d+|\d+,\d+,\d+,\d+)\))?\s*:\s+(?:(\S+)\s+)?((?:fatal +)?error|warning|info)\s+(\w+\d+)?\s*:\s*(.*)$)",
       1, 2, 4, 5},
  };
  return patterns;
}

// MSBuild's canonical error format, which Visual Studio's error list reads:
// dotnet/msbuild, src/Shared/CanonicalError.cs. A line is split into origin,
// category, code and text; the origin then into file and location.
inline bool MsBuildCanonicalError(const std::string& line, Link* link) {
  static const std::regex origin_category_code_text(
      R"(^\s*((((((\d+>)?[a-zA-Z]?:[^:]*)|([^:]*))):)|())((()|([^:]*? )))((error|warning))( \s*([^: ]*))?\s*:(.*)$)",
      std::regex::icase);
  static const std::regex filename_location_from_origin(R"(^(\d+>)?(.*)\(([\,,0-9,-]*)\)\s*$)",
                                                        std::regex::icase);
  std::smatch parts;
  if (!std::regex_match(line, parts, origin_category_code_text)) return false;
  const std::string origin = parts[3];
  link->severity = parts[14];
  link->code = parts[16];
  std::smatch place;
  if (std::regex_match(origin, place, filename_location_from_origin)) {
    link->file = place[2];
    link->line = place[3];
  } else {
    link->file = origin;
    link->line.clear();
  }
  return true;
}

inline bool Apply(const Pattern& pattern, const std::string& line, Link* link) {
  const std::regex regexp(pattern.regexp,
                          pattern.ignore_case ? std::regex::icase : std::regex::ECMAScript);
  std::smatch match;
  if (!std::regex_match(line, match, regexp)) return false;
  link->file = match[pattern.file];
  link->line = match[pattern.line];
  link->severity = match[pattern.severity];
  link->code = pattern.code == 0 ? std::string() : std::string(match[pattern.code]);
  return true;
}

}  // namespace log_parser_patterns

#endif  // QUORVANE_TESTS_LOG_PARSER_PATTERNS_H
