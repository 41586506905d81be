// Base images: decoded pictures in memory. The part starts and ends with the
// runtime.
#pragma once

// 0, or -1 when already started.
int InitBaseImageSystem();
int TermBaseImageSystem();
