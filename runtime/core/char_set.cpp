/*
 * Keeps the current character set and code page as plain globals and classifies bytes of
 * double-byte text. Korean, Big5 and GB2312 treat any byte with the high bit set as a lead; every
 * other number uses the Shift-JIS rule. A lead byte counts as a pair only when a byte other than
 * the terminator follows it.
 */
#include "runtime/core/char_set.h"

namespace {

// The Shift-JIS lead bytes 0x81..0x9F and 0xE0..0xFC are exactly the bytes
// whose value XOR 0x20 lies in 0xA1..0xDC.
constexpr unsigned char kShiftJisFold = 0x20;
constexpr unsigned char kShiftJisFoldedFirst = 0xA1;
constexpr unsigned char kShiftJisFoldedLast = 0xDC;
constexpr unsigned char kHighBit = 0x80;

int gCharSet = kCharSetDefault;
int gCodePage = 0;

}  // namespace

int SetCharSet(int charSet) {
  gCharSet = charSet;
  return 0;
}

int GetCharSet() { return gCharSet; }

int SetCodePage(int codePage) {
  gCodePage = codePage;
  return 0;
}

int GetCodePage() { return gCodePage; }

int IsLeadByte(unsigned char byte, int charSet) {
  switch (charSet) {
    case kCharSetKorean:
    case kCharSetBig5:
    case kCharSetGb2312:
      return byte >= kHighBit ? 1 : 0;
    default: {
      // Example: 0x81 ^ 0x20 = 0xA1 and 0xFC ^ 0x20 = 0xDC lie in range, while 0xA0 ^ 0x20 = 0x80
      // does not.
      unsigned char folded = static_cast<unsigned char>(byte ^ kShiftJisFold);
      return folded >= kShiftJisFoldedFirst && folded <= kShiftJisFoldedLast ? 1 : 0;
    }
  }
}

int GetCharKindAt(const char* text, int n, int charSet) {
  if (text == nullptr || n < 0) return kCharKindEnd;
  int i = 0;
  // The walk starts at the beginning because a trail byte can share a lead byte's value. For a
  // pair at index 0, n = 1 returns trail.
  while (text[i] != '\0') {
    bool pair = IsLeadByte(static_cast<unsigned char>(text[i]), charSet) && text[i + 1] != '\0';
    if (i == n) return pair ? kCharKindLead : kCharKindSingle;
    if (pair) {
      if (i + 1 == n) return kCharKindTrail;
      i += 2;
    } else {
      ++i;
    }
  }
  return kCharKindEnd;
}

int CharBytesAt(const char* text) {
  if (text[0] == '\0') return 0;
  return IsLeadByte(static_cast<unsigned char>(text[0]), gCharSet) && text[1] != '\0' ? 2 : 1;
}
