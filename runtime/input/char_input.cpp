// The ring of typed bytes: what the window procedure puts in and the
// key-input editing step (or the application) takes out, character by
// character.
#include <cstring>

#include "runtime/core/char_set.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/input/char_input.h"

CHARINPUTDATA CharInput = [] {
  CHARINPUTDATA data{};
  data.activeKeyInput = -1;
  return data;
}();

namespace {

constexpr unsigned char kEditCodes[] = {kEditDelete, kEditLeft, kEditRight, kEditUp,      kEditDown,
                                        kEditHome,   kEditEnd,  kEditPageUp, kEditPageDown};

int Next(int index) { return index + 1 == kCharRingSlots ? 0 : index + 1; }

}  // namespace

int InitCharCodeBuffer() {
  ErrorLogAdd(SJIS("文字コードバッファの初期化を行います... "));
  // Whatever a previous run left is given back before the state is cleared.
  if (CharInput.candidateList != nullptr) MemFree(CharInput.candidateList);
  for (KEYINPUTDATA& input : CharInput.keyInputs) {
    if (input.text != nullptr) MemFree(input.text);
  }
  std::memset(&CharInput, 0, sizeof(CharInput));
  CharInput.activeKeyInput = -1;
  ErrorLogAdd(SJIS("完了しました\n"));
  return 0;
}

int IsEditControlCode(unsigned char byte) {
  for (unsigned char code : kEditCodes) {
    if (code == byte) return 1;
  }
  return 0;
}

int PushInputChar(unsigned char byte) {
  int next = Next(CharInput.ringWrite);
  if (next == CharInput.ringRead) return -1;
  CharInput.ring[CharInput.ringWrite] = byte;
  CharInput.ringWrite = next;
  return 0;
}

int PopInputChar(unsigned char* out, int consume) {
  if (out == nullptr) return -1;
  out[0] = out[1] = 0;
  if (CharInput.ringRead == CharInput.ringWrite) return 0;
  int start = CharInput.ringRead;
  int read = start;
  out[0] = CharInput.ring[read];
  read = Next(read);
  int count = 1;
  if (!IsEditControlCode(out[0]) && IsLeadByte(out[0], GetCharSet())) {
    // A lead byte whose trail byte has not arrived stays for the next call.
    if (read == CharInput.ringWrite) {
      out[0] = 0;
      return 0;
    }
    out[1] = CharInput.ring[read];
    read = Next(read);
    count = 2;
  }
  CharInput.ringRead = consume ? read : start;
  return count;
}

int ClearInputChars() {
  CharInput.ringRead = CharInput.ringWrite = 0;
  return 0;
}

int CountChars(const char* text, int byteCount) {
  if (text == nullptr) return 0;
  int chars = 0;
  int i = 0;
  while (i < byteCount && text[i] != '\0') {
    bool lead = IsLeadByte(static_cast<unsigned char>(text[i]), GetCharSet()) && i + 1 < byteCount &&
                text[i + 1] != '\0';
    i += lead ? 2 : 1;
    ++chars;
  }
  return chars;
}
