/*
 * Writes caption and text to standard error as one UTF-8 line, then answers with the first button
 * of the requested set, since nothing waits for a click.
 */
#include "platform/user/message_box.h"

#include <cstdio>
#include <string>

#include "platform/kernel/codepage.h"

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::string line = PlatformAnsiToUtf8(caption != nullptr ? caption : "");
  line += ": ";
  line += PlatformAnsiToUtf8(text != nullptr ? text : "");
  std::fprintf(stderr, "%s\n", line.c_str());
  // The low four bits pick the button set; MB_OK, MB_OKCANCEL and any unknown set answer IDOK.
  switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    default:
      return IDOK;
  }
}
