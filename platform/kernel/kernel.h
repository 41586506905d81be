// The kernel service: threads, events and waits, critical sections, clocks
// and multimedia timers, system information, memory, files in the drive "Z:"
// namespace, code-page conversion and the module registry.
//
// Owns: the table of kernel handles (one HANDLE type for threads, events,
// files and find searches; a closed handle is refused, never followed), the
// per-thread last error, the module registry and the process's view of the
// file tree. Calls below it: pthreads, CLOCK_MONOTONIC, POSIX files and
// directories, iconv. Limits: at most 2^20 kernel handles at once; waits on
// at most 64 objects; "A" text is code page 932 unless said otherwise.
#pragma once

#include "platform/kernel/clock.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/datetime.h"
#include "platform/kernel/directories.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/find.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/heap.h"
#include "platform/kernel/mmtime.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path_namespace.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/threads.h"
