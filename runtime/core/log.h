// The log: "Log.txt" in the log directory, every line time-stamped with the
// milliseconds since the log started and indented by the current tab count,
// Shift-JIS text with CR LF line ends, each piece also sent to the debugger
// output. Nothing is written before start-up has loaded the timer library,
// after shutdown has freed it, or while the application has switched the log
// off.
//
// Every call opens and closes the file, so the log survives a crash up to
// its last line. Calls from several threads are serialised, so no text is
// lost and a line is never split by another thread's text.
#pragma once

// ErrorLogAdd, ErrorLogFmtAdd, ErrorLogTabAdd, ErrorLogTabSub and
// SetOutputLogFileFlag are public (runtime/core/core_api.h).
#include "runtime/core/core_api.h"

constexpr int kLogPathSize = 256;
constexpr const char* kLogFileName = "Log.txt";

// Recreates the log file empty, resets the indentation and starts the clock.
int StartLog();
int CreateLogFile();

// The directory that holds "Log.txt"; empty until start-up fills it with the
// start-up directory, unless the application chose one before.
const char* GetLogDirectory();

