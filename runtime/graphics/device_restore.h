// Device loss and restore.
#pragma once

using RESTOREGRAPHCALLBACK = void (*)();

// Null installs the default restore (every graphic reloaded from its source); 0.
int SetRestoreGraphCallback(RESTOREGRAPHCALLBACK callback);
