/*
 * Ends the process through std::_Exit, which runs no atexit handlers.
 */
#include "runtime/core/process_exit.h"

#include <cstdlib>

void ExitProcessWithError() { std::_Exit(-1); }
