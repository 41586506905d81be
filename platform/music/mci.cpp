/*
 * Plays MIDI files as MCI sequencer devices held in a table keyed by device id. mciSendCommandA
 * sends open and close straight to their handlers and looks up the device for play, stop and
 * status. Open reads and checks the file, starts a MidiSynth and only then enters the device in
 * the table. gLock guards the table, the id counter and each device's notifyWindow. A waiting play
 * notification is ended exactly once through EndNotification, either by a command (superseded,
 * aborted, failure) or by the synth's finish callback on the audio thread (successful).
 */
#include "platform/music/mci.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/path_namespace.h"
#include "platform/music/midi_file.h"
#include "platform/music/midi_synth.h"
#include "platform/user/messages.h"

namespace {

// One open sequencer; shared so that a command already holding it keeps it alive after Close
// removes it from the table.
struct SequencerDevice {
  MCIDEVICEID id = 0;
  // The whole element file, RIFF wrapper included; playback starts at info.smfOffset within it.
  std::vector<uint8_t> file;
  MIDI_FILE_INFO info;
  std::unique_ptr<MidiSynth> synth;
  // The window waiting for this device's play to end; 0 when none. Guarded
  // by the device table's lock, since the audio thread reads it at the end.
  HWND notifyWindow = nullptr;
};

// Lock order is a synth's own lock first, then gLock: the finish callback takes gLock while Render
// holds the synth lock. Synth calls are therefore made outside gLock.
std::mutex gLock;
std::map<MCIDEVICEID, std::shared_ptr<SequencerDevice>> gDevices;
// Next id to hand out; never 0 or MCI_ALL_DEVICE_ID.
MCIDEVICEID gNextId = 1;

// A null window posts nothing, so callers may pass an unset callback.
void Post(HWND window, WPARAM result, MCIDEVICEID id) {
  if (window != nullptr) PostMessageA(window, MM_MCINOTIFY, result, static_cast<LPARAM>(id));
}

// Callers check that `parameters` is nonzero before calling this when MCI_NOTIFY is set.
HWND WindowOf(DWORD_PTR parameters) {
  return reinterpret_cast<HWND>(reinterpret_cast<const MCI_GENERIC_PARMS*>(parameters)->dwCallback);
}

// Ends a waiting notification with `result`; called with gLock held.
void EndNotification(SequencerDevice& device, WPARAM result) {
  // The field is cleared before posting, so a play gets at most one end notice; with no window
  // waiting, nothing is posted.
  HWND window = device.notifyWindow;
  device.notifyWindow = nullptr;
  Post(window, result, device.id);
}

// Lengths are compared first, so a prefix never matches: "mi" is not "mid", while "MID" is.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The dot must come after the last path separator: in "a.b\\song" the last dot is followed by a
// backslash, so there is no extension.
bool IsMidiExtension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  return EqualsIgnoringCase(extension, "mid") || EqualsIgnoringCase(extension, "midi") ||
         EqualsIgnoringCase(extension, "rmi");
}

// The size is taken by seeking to the end, and a file over kMaxMidiBytes is refused as
// MCIERR_INVALID_FILE before anything is allocated.
MCIERROR ReadElement(const char* element, std::vector<uint8_t>* bytes) {
  PLATFORM_PATH path = PlatformResolvePath(element);
  if (path.error != 0) return MCIERR_FILE_NOT_FOUND;
  std::ifstream in(path.linuxPath, std::ios::binary);
  if (!in) return MCIERR_FILE_NOT_FOUND;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return MCIERR_FILE_NOT_FOUND;
  if (static_cast<uint64_t>(size) > kMaxMidiBytes) return MCIERR_INVALID_FILE;
  in.seekg(0);
  bytes->resize(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes->data()), size)) return MCIERR_FILE_NOT_FOUND;
  return 0;
}

MCIERROR Open(DWORD flags, MCI_OPEN_PARMSA* parms) {
  if (parms == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;
  // Aliases and type ids are refused outright rather than ignored.
  if (flags & (MCI_OPEN_TYPE_ID | MCI_OPEN_ALIAS)) return MCIERR_UNSUPPORTED_FUNCTION;
  if (!(flags & MCI_OPEN_ELEMENT) || parms->lpstrElementName == nullptr) return MCIERR_MISSING_PARAMETER;
  std::string element = parms->lpstrElementName;
  // With a type, only "sequencer" is accepted and the element's extension is not checked; without
  // one, the extension alone picks the device.
  if (flags & MCI_OPEN_TYPE) {
    if (parms->lpstrDeviceType == nullptr || !EqualsIgnoringCase(parms->lpstrDeviceType, "sequencer")) {
      return MCIERR_INVALID_DEVICE_NAME;
    }
  } else if (!IsMidiExtension(element)) {
    return MCIERR_EXTENSION_NOT_FOUND;
  }
  // The device enters the table only after every step below succeeds, so a failed open leaves
  // nothing behind to close.
  auto device = std::make_shared<SequencerDevice>();
  MCIERROR error = ReadElement(element.c_str(), &device->file);
  if (error != 0) return error;
  if (!ParseMidiFile(device->file.data(), device->file.size(), &device->info)) return MCIERR_INVALID_FILE;
  device->synth = MidiSynth::Open();
  if (!device->synth) return MCIERR_HARDWARE;
  // The end of a play is seen on the audio thread; the device is reached
  // through a weak reference so that a closed device is left alone.
  std::weak_ptr<SequencerDevice> weak = device;
  device->synth->SetOnFinished([weak] {
    std::lock_guard<std::mutex> finished(gLock);
    if (auto d = weak.lock()) EndNotification(*d, MCI_NOTIFY_SUCCESSFUL);
  });
  std::lock_guard<std::mutex> guard(gLock);
  // Ids wrap around: after 0xFFFE is issued the counter would reach MCI_ALL_DEVICE_ID, so it
  // restarts at 1.
  device->id = gNextId++;
  if (gNextId == MCI_ALL_DEVICE_ID) gNextId = 1;
  gDevices[device->id] = device;
  parms->wDeviceID = device->id;
  // Open itself completes at once, so its notification is posted before returning.
  if (flags & MCI_NOTIFY) Post(reinterpret_cast<HWND>(parms->dwCallback), MCI_NOTIFY_SUCCESSFUL, device->id);
  return 0;
}

std::shared_ptr<SequencerDevice> Find(MCIDEVICEID id) {
  std::lock_guard<std::mutex> guard(gLock);
  auto it = gDevices.find(id);
  return it == gDevices.end() ? nullptr : it->second;
}

// Synth calls here are made outside gLock, which keeps to the lock order.
MCIERROR Play(const std::shared_ptr<SequencerDevice>& device, DWORD flags, const MCI_PLAY_PARMS* parms) {
  // The parameter block is read only for these flags; a plain play may pass none.
  if ((flags & (MCI_NOTIFY | MCI_FROM | MCI_TO)) && parms == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;
  if (flags & MCI_TO) return MCIERR_UNSUPPORTED_FUNCTION;
  const MIDI_FILE_INFO& info = device->info;
  const uint8_t* smf = device->file.data() + info.smfOffset;
  if (flags & MCI_FROM) {
    // A start exactly at the length is allowed; anything later is out of range.
    if (parms->dwFrom > MidiTicksToMs(info, info.lengthTicks)) return MCIERR_OUTOFRANGE;
  }
  {
    std::lock_guard<std::mutex> guard(gLock);
    // Any earlier waiting play is superseded even when this play asks for no notification.
    if (device->notifyWindow != nullptr) EndNotification(*device, MCI_NOTIFY_SUPERSEDED);
    if (flags & MCI_NOTIFY) device->notifyWindow = reinterpret_cast<HWND>(parms->dwCallback);
  }
  bool started = false;
  if (flags & MCI_FROM) {
    // A FROM always starts a fresh player at the tick for that time, played once, ending at the
    // file's last event.
    started = device->synth->Play(smf, info.smfSize, MidiMsToTicks(info, parms->dwFrom), 1, info.lengthTicks);
  } else if (device->synth->Playing()) {
    started = true;
  } else {
    // Play goes on from where a stop left it; from the start after an end.
    started = device->synth->Resume() || device->synth->Play(smf, info.smfSize, 0, 1, info.lengthTicks);
  }
  if (!started) {
    std::lock_guard<std::mutex> guard(gLock);
    // The notification just attached, if any, is ended with failure here.
    EndNotification(*device, MCI_NOTIFY_FAILURE);
    return MCIERR_HARDWARE;
  }
  return 0;
}

MCIERROR Stop(const std::shared_ptr<SequencerDevice>& device, DWORD flags, DWORD_PTR parms) {
  if ((flags & MCI_NOTIFY) && parms == 0) return MCIERR_NULL_PARAMETER_BLOCK;
  // The synth is stopped before gLock is taken, keeping the lock order.
  device->synth->Stop();
  std::lock_guard<std::mutex> guard(gLock);
  if (device->notifyWindow != nullptr) EndNotification(*device, MCI_NOTIFY_ABORTED);
  // Stop's own notification is separate from the aborted play's and is posted at once.
  if (flags & MCI_NOTIFY) Post(WindowOf(parms), MCI_NOTIFY_SUCCESSFUL, device->id);
  return 0;
}

MCIERROR Close(MCIDEVICEID id, DWORD flags, DWORD_PTR parms) {
  if ((flags & MCI_NOTIFY) && parms == 0) return MCIERR_NULL_PARAMETER_BLOCK;
  std::vector<std::shared_ptr<SequencerDevice>> closing;
  {
    std::lock_guard<std::mutex> guard(gLock);
    // MCI_ALL_DEVICE_ID closes every device; its notification then carries 0xFFFF as the id.
    if (id == MCI_ALL_DEVICE_ID) {
      for (auto& entry : gDevices) closing.push_back(entry.second);
      gDevices.clear();
    } else {
      auto it = gDevices.find(id);
      if (it == gDevices.end()) return MCIERR_INVALID_DEVICE_ID;
      closing.push_back(it->second);
      gDevices.erase(it);
    }
    for (auto& device : closing) {
      if (device->notifyWindow != nullptr) EndNotification(*device, MCI_NOTIFY_ABORTED);
    }
  }
  // The synthesiser leaves the output here, outside the table's lock, which
  // its finish callback takes on the audio thread.
  for (auto& device : closing) device->synth.reset();
  if (flags & MCI_NOTIFY) Post(WindowOf(parms), MCI_NOTIFY_SUCCESSFUL, id);
  return 0;
}

// Status always needs its parameter block, since the answer goes into dwReturn.
MCIERROR Status(const std::shared_ptr<SequencerDevice>& device, DWORD flags, MCI_STATUS_PARMS* parms) {
  if (parms == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;
  if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
  switch (parms->dwItem) {
    case MCI_SEQ_STATUS_PORT:
      parms->dwReturn = MIDI_MAPPER;
      break;
    case MCI_STATUS_MODE:
      // Only play and stop are reported; a stopped play that can still be resumed reads as stop.
      parms->dwReturn = device->synth->Playing() ? MCI_MODE_PLAY : MCI_MODE_STOP;
      break;
    case MCI_STATUS_READY:
      parms->dwReturn = TRUE;
      break;
    case MCI_STATUS_TIME_FORMAT:
      parms->dwReturn = MCI_FORMAT_MILLISECONDS;
      break;
    case MCI_STATUS_LENGTH:
      parms->dwReturn = MidiTicksToMs(device->info, device->info.lengthTicks);
      break;
    case MCI_STATUS_POSITION:
      // Position is converted from the player's tick; with no player the tick is 0, so 0 ms.
      parms->dwReturn = MidiTicksToMs(device->info, device->synth->CurrentTick());
      break;
    default:
      return MCIERR_UNSUPPORTED_FUNCTION;
  }
  if (flags & MCI_NOTIFY) Post(reinterpret_cast<HWND>(parms->dwCallback), MCI_NOTIFY_SUCCESSFUL, device->id);
  return 0;
}

}  // namespace

// Unknown messages are rejected before the lookup, so they get MCIERR_UNRECOGNIZED_COMMAND even
// for an unknown id. Close finds its devices itself, under gLock.
MCIERROR WINAPI mciSendCommandA(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR parameters) {
  DWORD f = static_cast<DWORD>(flags);
  if (message == MCI_OPEN) return Open(f, reinterpret_cast<MCI_OPEN_PARMSA*>(parameters));
  if (message == MCI_CLOSE) return Close(id, f, parameters);
  if (message != MCI_PLAY && message != MCI_STOP && message != MCI_STATUS) return MCIERR_UNRECOGNIZED_COMMAND;
  std::shared_ptr<SequencerDevice> device = Find(id);
  if (!device) return MCIERR_INVALID_DEVICE_ID;
  switch (message) {
    case MCI_PLAY:
      return Play(device, f, reinterpret_cast<const MCI_PLAY_PARMS*>(parameters));
    case MCI_STOP:
      return Stop(device, f, parameters);
    default:
      return Status(device, f, reinterpret_cast<MCI_STATUS_PARMS*>(parameters));
  }
}
