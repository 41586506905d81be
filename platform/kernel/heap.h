// Heap and global memory: the process heap (HeapAlloc ...) and movable
// global blocks (GlobalAlloc ...), which the clipboard hands over.
//
// Both sit on malloc. Heap blocks carry their size so that growing one with
// HEAP_ZERO_MEMORY can clear the new part. Global blocks are tracked, so a
// stale or foreign HGLOBAL is refused rather than followed.
#pragma once

#include "platform/base/wintypes.h"

using HGLOBAL = HANDLE;

constexpr DWORD HEAP_NO_SERIALIZE = 0x1;
constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x4;
constexpr DWORD HEAP_ZERO_MEMORY = 0x8;
constexpr DWORD HEAP_REALLOC_IN_PLACE_ONLY = 0x10;

HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);

constexpr UINT GMEM_FIXED = 0x0;
constexpr UINT GMEM_MOVEABLE = 0x2;
constexpr UINT GMEM_ZEROINIT = 0x40;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Every block is movable in the sense that its HGLOBAL is not its address:
// GlobalLock gives the address.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
// Null on success, the block itself when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL memory);
