// The immediate end of the process with exit code -1, for the fatal paths.
#pragma once

// Ends at once: no static destructors run, since other threads may still be
// inside the runtime.
[[noreturn]] void ExitProcessWithError();
