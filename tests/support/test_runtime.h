// The runtime as the tests start it on the shared display: windowed, its log
// in a scratch directory of the test's own; for the drawing tests, on a back
// buffer of a chosen size that is cleared to a known colour.
#pragma once

#include "tests/support/scratch_directory.h"

// Points the runtime's log at the directory and asks for a window: what
// every test sets before the runtime starts.
void PrepareWindowedRuntime(const ScratchDirectory& logDirectory);

// Starts the runtime as above on a width x height back buffer of 32 bits,
// draws on the back buffer and clears it to (100, 150, 200), with magenta
// as the key colour. Reports its failures through gtest (run it under
// ASSERT_NO_FATAL_FAILURE).
void StartDrawingRuntime(const ScratchDirectory& logDirectory, int width, int height);

// Ends the runtime and puts back what the drawing tests change: the
// device's fault hooks and the default screen mode.
void EndDrawingRuntime();
