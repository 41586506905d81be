// Runtime start-up and shutdown: the fixed order in which every area is
// started and ended, the settings given before start-up, and the fatal stop.
#pragma once

// LibraryInit, LibraryEnd, the settings and ErrorExit are public.
#include "runtime/core/core_api.h"

constexpr int kStartupDirectorySize = 256;
constexpr int kErrorExitMessageSize = 1024;

// The bodies of LibraryInit and LibraryEnd, run under the runtime lock.
int LibraryInitCore();
int LibraryEndCore();

int InitializeCom();
int TerminateCom();

int IsLibraryInitialized();
// Set for the duration of start-up.
int IsLibraryStarting();
// Set whenever the runtime decides the program must end.
void SetEndRequestFlag();
const char* GetStartupDirectory();
