// The console while the tool runs.
#ifndef QUORVANE_CONSOLE_H
#define QUORVANE_CONSOLE_H

// On Windows, sets the console's output code page to UTF-8 for the run and
// restores it at the end, so a path given in any language (UTF-8, through
// the manifest) is shown as it was given. Elsewhere, and without a console,
// it does nothing.
class Utf8ConsoleOutput {
 public:
  Utf8ConsoleOutput();
  ~Utf8ConsoleOutput();
  Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
  Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

 private:
  unsigned previous_ = 0;  // 0: nothing to restore
};

#endif  // QUORVANE_CONSOLE_H
