// The socket system's start and end as the runtime's shutdown reaches it.
#pragma once

// Ends networking when it is up (thread, handles, socket window, the socket
// library); 0 either way.
int TerminateNetWork();
