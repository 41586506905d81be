// The on-screen log console: a store of text lines and the font it would
// draw them with. Nothing in the runtime adds console lines, so the screen
// flip, which draws it only when it holds lines, draws nothing.
#pragma once

int InitLogConsole();
int TermLogConsole();
int CreateLogConsoleFont();
int GetLogConsoleLineCount();
