#include "runtime/input/char_input.h"

// There is no character-input state to reset until it is built here.
int InitCharCodeBuffer() { return 0; }
