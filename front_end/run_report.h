// What one run has to tell its user, gathered instead of printed, so that
// each program says it in its own voice: Quorvane prints the console text
// as it is; the build step prints only the failure, as one line a build
// log can link to the shader.
#ifndef QUORVANE_RUN_REPORT_H
#define QUORVANE_RUN_REPORT_H

#include <string>

// Each kind of failure keeps its number, which the build step shows on
// Windows (QV<number>); never reuse one.
enum class Failure {
  kNone = 0,
  kFileNotFound = 1,
  kEmptyFile = 2,
  kCouldNotRead = 3,
  kFileTooLarge = 4,
  kNoMemory = 5,
  kNotAShader = 6,
  kNameBreaksLiteral = 7,
  kCannotCreateHeader = 8,
  kUnknownVariableType = 9,
  kCannotWriteHeader = 10,
  kCannotMoveHeader = 11,
  kCannotMakeStamp = 12,
  kHeaderIsTheShader = 13,
};

class RunReport {
 public:
  // A message that is not a failure ("Did not get a constant buffer ...",
  // the success line), printed by Quorvane as it is.
  void Note(const std::string& text) { Say(text); }

  // A failure that Quorvane prints as "ERROR: <text>\n". `cause`, the
  // system's reason when there is one, is for the build step's line only:
  // Quorvane keeps its fixed messages.
  void Error(Failure failure, const std::string& text, const std::string& cause = "") {
    Say("ERROR: " + text + "\n");
    if (!failed()) cause_ = cause;
    Record(failure, text);
  }

  // A failure whose message Quorvane prints exactly as `text`.
  void FailWithMessage(Failure failure, const std::string& text) {
    Say(text);
    Record(failure, text);
  }

  // A failure that Quorvane ends silently (an empty input file).
  void FailSilently(Failure failure, const std::string& text) { Record(failure, text); }

  bool failed() const { return failure_ != Failure::kNone; }
  Failure failure() const { return failure_; }
  // The failure's own words, without "ERROR: " or a line end.
  const std::string& failure_text() const { return failure_text_; }
  // Why the system refused, in its own words ("Permission denied"), or empty.
  const std::string& cause() const { return cause_; }
  // Everything Quorvane prints for the run, in order.
  const std::string& console() const { return console_; }

 private:
  // Two messages have no line end of their own; one comes before any
  // later message, so no two are glued into one line.
  void Say(const std::string& text) {
    if (text.empty()) return;
    if (!console_.empty() && console_.back() != '\n') console_ += '\n';
    console_ += text;
  }

  void Record(Failure failure, const std::string& text) {
    if (failed()) return;  // the first failure ends the run; keep it
    failure_ = failure;
    failure_text_ = text;
  }

  std::string console_;
  Failure failure_ = Failure::kNone;
  std::string failure_text_;
  std::string cause_;
};

#endif  // QUORVANE_RUN_REPORT_H
