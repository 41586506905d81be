// Batches of loading tasks: one task per item, run by the loading workers
// side by side in the order given, while the calling thread waits for the
// last of them and serves the workers' main-thread calls meanwhile. An item
// that no worker can take runs on the calling thread, as does every item of
// a batch started on a worker (which must not wait for other workers).
#pragma once

// Runs run(context, order[k]) for k = 0 .. count - 1 (order null: the items
// 0 .. count - 1 in turn) and returns once every one has ended.
void RunAsyncBatch(int count, const int* order, void (*run)(void* context, int index), void* context);
