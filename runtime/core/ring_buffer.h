// A growable byte ring: the receive and send queues of TCP network handles
// and the soft-sound code keep their bytes here. The bytes held run from the
// read position for count bytes, wrapping at the capacity; growing lays them
// out again from the start of new storage.
#pragma once

// Room added beyond what a grow asks for, so that small writes do not grow
// the ring every time.
constexpr int kRingBufferGrowSlack = 1000;

struct RINGBUF {
  void* data;    // runtime memory, null while the ring has none
  int start;     // read position
  int end;       // write position: start + count, wrapped
  int count;     // bytes held
  int capacity;  // size of the storage
};

// 0; all fields zero.
int RingBufferInit(RINGBUF* ring);
// 0; frees the storage, all fields zero.
int RingBufferTerm(RINGBUF* ring);
// Copies size bytes from the read position; unless peeking, removes them.
// -1 (nothing copied) when fewer than size bytes are held or size is negative.
int RingBufferRead(RINGBUF* ring, void* destination, int size, int peek);
// Makes room for more further bytes. -1 when the storage cannot be grown; the
// ring then keeps every byte it held.
int RingBufferReserve(RINGBUF* ring, int more);
// Appends size bytes (reserving room first); -1 when there is no room, with
// nothing appended.
int RingBufferWrite(RINGBUF* ring, const void* source, int size);
