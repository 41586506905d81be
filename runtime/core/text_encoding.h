// The runtime's text is Shift-JIS (code page 932) at run time: log lines,
// captions, kind names and file names all travel as char strings in that code
// page, and "A" platform calls take them as they are.
//
// The source files are UTF-8. A literal that holds anything beyond ASCII is
// written as SJIS("...") where it is used; the first use converts it through
// the kernel's code-page calls and keeps the result for the rest of the
// process, so each later use is one pointer read. ASCII-only literals may be
// used as they stand (ASCII is the same in both).
#pragma once

// Converts a UTF-8 literal once and returns the Shift-JIS copy, which lives
// until the process ends (it is not runtime memory and never appears in the
// allocator's dump). A text that cannot be converted is returned unchanged.
const char* ConvertLiteralToSjis(const char* utf8);

#define SJIS(text)                                                     \
  ([]() -> const char* {                                               \
    static const char* const sjisText = ConvertLiteralToSjis(text);    \
    return sjisText;                                                   \
  }())
