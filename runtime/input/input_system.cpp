#include "runtime/input/input_system.h"

// The devices are opened here once input is built; until then start-up goes
// on without them.
int InitializeInputSystem() { return 0; }

int TerminateInputSystem() { return 0; }

int UpdateKeyboardInputState(int) { return 0; }
int ReacquireInputDevices() { return 0; }
int ApplyJoypadVibration() { return 0; }
int UpdateJoypadVibration() { return 0; }
