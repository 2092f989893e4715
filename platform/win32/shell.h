#pragma once
// Starting programs and opening documents. Arguments always travel as an
// argument vector; nothing ever goes through a shell.

#include <sched.h>

#include <string>
#include <vector>

namespace win32 {

// Splits a parameter text into arguments by the usual Windows command-line
// rules: blanks and tabs separate; double quotes group (a doubled quote inside
// quotes is one quote); 2n backslashes before a quote give n backslashes and
// the quote acts, 2n+1 give n backslashes and a literal quote; other
// backslashes are literal.
std::vector<std::string> SplitArguments(const char* text);

// Path of a program found in PATH (or the name itself when it holds a "/" and
// is executable); "" when not found.
std::string FindProgram(const char* name);

// The processors every program started below runs on: the program's whole
// set. A started program otherwise takes the processors of the thread that
// starts it, and the main thread is pinned to one of them. Until this is
// called a program starts on its starter's processors.
void SetProcessorsForStartedPrograms(const cpu_set_t& processors);

// Starts argv[0] with the arguments. With wait, waits for the end and stores
// the exit code (-1 when the program did not exit normally). Without wait the
// child is reaped in the background. False when it could not be started.
bool Spawn(const std::vector<std::string>& argv, bool wait, int* exitCode);

// Starts the program, collects its standard output and waits for its end.
bool RunAndCapture(const std::vector<std::string>& argv, std::string* output, int* exitCode);

// Opens a file the way the desktop does: an executable file runs with the
// parameters; anything else is handed to the desktop's opener ("xdg-open"),
// the parameters following the file. With wait, true only for exit code 0;
// without, true when the program started.
bool ShellOpen(const char* file, const char* parameters, bool wait);

// True when a running process's executable name begins with the text,
// ignoring ASCII case. False when the process list cannot be read.
bool IsProcessRunning(const char* namePrefix);

}  // namespace win32
