// Input: keyboard, mouse and joypads, started after the main window.
#pragma once

// 0 on success or when already started; -1 makes runtime start-up fail.
int InitializeInputSystem();
int TerminateInputSystem();

// Refreshes the keyboard state; 1 when it was refreshed, 0 when not. The
// pump calls it with 0 on every pass.
int UpdateKeyboardInputState(int processMessagesFirst);
// Acquires the devices again after an activation change; 0.
int ReacquireInputDevices();
// Applies the joypads' vibration to the window's new state; 0.
int ApplyJoypadVibration();
// The per-pass vibration timer; 0.
int UpdateJoypadVibration();
