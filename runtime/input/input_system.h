// Input: keyboard, mouse and joypads, started after the main window.
#pragma once

// 0 on success or when already started; -1 makes runtime start-up fail.
int InitializeInputSystem();
int TerminateInputSystem();
