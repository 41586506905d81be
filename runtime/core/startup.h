// Runtime start-up and shutdown: the walk of the start and end steps in
// their fixed order (runtime/core/area_services.h), the settings given
// before start-up, and the fatal stop.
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

// Core's own steps of start-up and shutdown beside the areas': the runtime
// counts as started (and a full-screen window comes to the front); the
// runtime counts as ended and its window's last messages, class and any
// window of the same class left behind go.
void MarkRuntimeStarted();
void CloseRuntimeWindow();
// The directory the program started in, recorded at start-up by the file
// area; too long a directory, or null, is recorded as none.
void SetStartupDirectory(const char* directory);

int IsLibraryInitialized();
// Set for the duration of start-up.
int IsLibraryStarting();
// Set whenever the runtime decides the program must end.
void SetEndRequestFlag();
const char* GetStartupDirectory();
