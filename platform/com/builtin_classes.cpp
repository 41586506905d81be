/*
 * Gathers the PLATFORM_COM_CLASS records that each service defines in its own folder into one
 * fixed table and hands that table out with its length. CoCreateInstance walks it in order and
 * takes the first entry whose CLSID matches.
 */
#include "platform/com/builtin_classes.h"

// One line per class, defined in the service's own folder.
extern const PLATFORM_COM_CLASS kClassDirectInput;
extern const PLATFORM_COM_CLASS kClassDirectInput8;
extern const PLATFORM_COM_CLASS kClassDirectSound;
extern const PLATFORM_COM_CLASS kClassDirectSound8;
extern const PLATFORM_COM_CLASS kClassFilterGraph;
extern const PLATFORM_COM_CLASS kClassNullRenderer;
extern const PLATFORM_COM_CLASS kClassAudioRenderer;
extern const PLATFORM_COM_CLASS kClassMp3DecoderFilter;
extern const PLATFORM_COM_CLASS kClassDirectDraw7;
extern const PLATFORM_COM_CLASS kClassDirectMusic;
extern const PLATFORM_COM_CLASS kClassDirectMusicLoader;
extern const PLATFORM_COM_CLASS kClassDirectMusicPerformance;

namespace {

// The order here is the search order, so if two records shared a CLSID the earlier one would be
// used. The array has static storage, so the pointer handed out stays valid for the whole run.
const PLATFORM_COM_CLASS* const kClasses[] = {
    &kClassDirectInput,
    &kClassDirectInput8,
    &kClassDirectSound,
    &kClassDirectSound8,
    &kClassFilterGraph,
    &kClassNullRenderer,
    &kClassAudioRenderer,
    &kClassMp3DecoderFilter,
    &kClassDirectDraw7,
    &kClassDirectMusic,
    &kClassDirectMusicLoader,
    &kClassDirectMusicPerformance,
};

}  // namespace

// The count comes from the array's size at compile time, so a new class needs only its extern line
// and its entry above. count is written without a check and must not be null.
const PLATFORM_COM_CLASS* const* PlatformBuiltinComClasses(size_t* count) {
  *count = sizeof(kClasses) / sizeof(kClasses[0]);
  return kClasses;
}
