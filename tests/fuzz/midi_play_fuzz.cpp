// MIDI files past their check, on arbitrary bytes: what the music loaders
// hand on. The DirectMusic loader makes a segment of the bytes in memory and
// downloads it; the MCI sequencer opens them as a file, reports their length
// and plays a stretch from the middle; the synthesiser's player plays them
// from the start and from the middle. The audio runs on the manual clock, so
// only a bounded number of samples is rendered per input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/dsound/audio_output.h"
#include "platform/kernel/path_namespace.h"
#include "platform/music/dmusic.h"
#include "platform/music/mci.h"
#include "platform/music/midi_file.h"
#include "platform/music/midi_synth.h"

namespace {

constexpr int kRenderFrames = 2048;

struct Players {
  IDirectMusicLoader8* loader = nullptr;
  IDirectMusicPerformance8* performance = nullptr;
  std::unique_ptr<MidiSynth> synth;
  std::string path;  // Linux path of the file the sequencer opens
};

Players& Setup() {
  static Players* players = [] {
    auto* p = new Players();
    PlatformAudioSetManualClock(true);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader8,
                     reinterpret_cast<void**>(&p->loader));
    CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicPerformance8,
                     reinterpret_cast<void**>(&p->performance));
    if (p->performance != nullptr) {
      p->performance->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64, DMUS_AUDIOF_ALL,
                                nullptr);
    }
    p->synth = MidiSynth::Open();
    const char* dir = std::getenv("TMPDIR");
    p->path = std::string(dir != nullptr ? dir : "/tmp") + "/morvane_midi_fuzz_" + std::to_string(getpid()) + ".mid";
    return p;
  }();
  return *players;
}

void ThroughDirectMusic(Players& p, std::vector<uint8_t>& bytes) {
  if (p.loader == nullptr || p.performance == nullptr) __builtin_trap();
  DMUS_OBJECTDESC desc = PlatformMusicSegmentDesc(bytes.data(), bytes.size());
  IDirectMusicSegment8* segment = nullptr;
  if (FAILED(p.loader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&segment)))) return;
  segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr);
  segment->Download(p.performance);
  if (p.performance->PlaySegmentEx(segment, nullptr, nullptr, DMUS_SEGF_DEFAULT, 0, nullptr, nullptr, nullptr) ==
      S_OK) {
    PlatformAudioAdvance(kRenderFrames);
    p.performance->Stop(segment, nullptr, 0, 0);
  }
  segment->Unload(p.performance);
  segment->Release();
  p.loader->ClearCache(GUID_DirectMusicAllTypes);
}

void ThroughMci(Players& p, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(p.path.c_str(), "wb");
  if (file == nullptr) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  const std::string dosPath = PlatformDosPathFromLinux(p.path);
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = dosPath.c_str();
  if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)) == 0) {
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_LENGTH;
    mciSendCommandA(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status));
    MCI_PLAY_PARMS play{};
    play.dwFrom = static_cast<DWORD>(status.dwReturn / 2);
    play.dwTo = static_cast<DWORD>(status.dwReturn);
    if (mciSendCommandA(open.wDeviceID, MCI_PLAY, MCI_FROM | MCI_TO, reinterpret_cast<DWORD_PTR>(&play)) == 0) {
      PlatformAudioAdvance(kRenderFrames);
    }
    mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0);
  }
  std::remove(p.path.c_str());
}

void ThroughTheSynthesiser(Players& p, const uint8_t* data, size_t size) {
  MIDI_FILE_INFO info;
  if (p.synth == nullptr || !ParseMidiFile(data, size, &info)) return;
  std::vector<float> mix(2 * kRenderFrames);
  const uint8_t* smf = data + info.smfOffset;
  for (uint64_t from : {uint64_t{0}, info.lengthTicks / 2}) {
    if (!p.synth->Play(smf, info.smfSize, from, 1, info.lengthTicks)) continue;
    p.synth->Render(mix.data(), kRenderFrames);
    p.synth->CurrentTick();
    p.synth->Stop();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Players& p = Setup();
  std::vector<uint8_t> copy(data, data + size);  // exact size: overreads are caught
  ThroughDirectMusic(p, copy);
  ThroughMci(p, copy);
  ThroughTheSynthesiser(p, copy.data(), copy.size());
  return 0;
}
