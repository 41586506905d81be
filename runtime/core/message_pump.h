// The message pump: dispatches the main thread's window messages.
#pragma once

// At most this many messages are dispatched by one pass of the pump.
constexpr int kMaxMessagesPerPass = 5;

// 0 go on, -1 the program must end (the quit flag is set).
int ProcessMessageCore();
