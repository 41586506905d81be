#include "runtime/network/network_system.h"

// Networking starts on first use of a socket, which is built here later;
// until then it is never up, and there is nothing to end.
int TerminateNetWork() { return 0; }
