// The table of the areas' services that core walks (runtime/core/
// area_services.h): the one place that knows every area of the runtime,
// and the order in which the runtime starts, ends and serves them. The
// programmable stage that the graphics core asks of the shaders
// (runtime/graphics/programmable_stage.h), and what graphics asks of the
// areas that keep graphics of their own and of the movies that graphics
// show (runtime/graphics/graphics_users.h), are filled in here too.
#include "platform/music/mci.h"
#include "runtime/core/area_services.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/startup.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"
#include "runtime/file/file_access.h"
#include "runtime/file/file_area.h"
#include "runtime/font/font_handle.h"
#include "runtime/font/log_console.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/graphics_users.h"
#include "runtime/graphics/programmable_stage.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/window_screen.h"
#include "runtime/image/base_image.h"
#include "runtime/image/soft_image.h"
#include "runtime/input/char_input.h"
#include "runtime/input/input_system.h"
#include "runtime/model/model_buffers.h"
#include "runtime/model/model_system.h"
#include "runtime/model/model_textures.h"
#include "runtime/movie/graph_movie.h"
#include "runtime/movie/movie_manager.h"
#include "runtime/movie/yuv_tables.h"
#include "runtime/network/network_system.h"
#include "runtime/shader/filter.h"
#include "runtime/shader/shader_area.h"
#include "runtime/shader/shader_pack.h"
#include "runtime/shader/shader_state.h"
#include "runtime/sound/acm_library.h"
#include "runtime/sound/music.h"
#include "runtime/sound/sound_device.h"

namespace {

// A step whose function's result says nothing to start-up or shutdown.
template <auto Step>
bool Always() {
  // Step is fixed at compile time, so each Always<F> is a plain function without captures that
  // converts to the bool (*)() a StartStep holds; whatever F returns is dropped and true is
  // reported.
  Step();
  return true;
}
// Run<F> does the same for void (*)() slots (end steps, pump steps, graphics-user hooks), dropping
// whatever F returns.
template <auto Step>
void Run() {
  Step();
}

// On a single processor no worker refills the streaming sounds, so the pump
// does.
void RefillSoundOnSingleProcessor() {
  // With two or more logical processors this returns at once; with one, both the streaming sound
  // memory and the soft sounds are refilled here, once for each pump row that lists this function.
  if (SystemInfo.logicalProcessors > 1) return;
  ProcessStreamSoundMemAll();
  ProcessSoftSoundAll();
}

// Rows run top to bottom. Only rows whose lambda tests a result can stop start-up:
// CreateMainWindow returning -1, InitializeInputSystem returning -1, or InitGraph returning below
// 0. The end steps then undo whatever had started.
const StartStep kStartSteps[] = {
    {"platform functions", Always<LoadPlatformFunctions>},
    {"full-screen mode", ChooseFullScreenMode},
    {"YUV tables", Always<InitYuvTables>},
    {"files", StartFileArea},
    {"log", Always<StartLog>},
    {"colour depth", AcceptsColorDepth},
    {"performance counter", Always<UpdatePerformanceCounterState>},
    {"system information", Always<LogSystemInfo>},
    {"restore callback",
     [] {
       // A null restore callback is set here, ahead of the main window and graphics steps further
       // down.
       SetRestoreGraphCallback(nullptr);
       return true;
     }},
    {"COM", Always<InitializeCom>},
    {"main window", [] { return CreateMainWindow() != -1; }},
    {"input", [] { return InitializeInputSystem() != -1; }},
    {"ACM", Always<LoadAcmLibrary>},
    {"sound",
     [] {
       // A nonzero result only adds a log line, and start-up goes on without sound: this row
       // returns true either way.
       if (InitializeDirectSound() != 0) {
         ErrorLogAdd(SJIS("サウンドデバイスが使えないため、音を鳴らさずに動作します\n"));
       }
       return true;
     }},
    {"base images", Always<InitBaseImageSystem>},
    {"soft images", Always<InitSoftImageManager>},
    {"movies", Always<InitMovieManager>},
    {"graphics", [] { return InitGraph() >= 0; }},
    {"character input", Always<InitCharCodeBuffer>},
    {"started", Always<MarkRuntimeStarted>},
    {"log console", Always<InitLogConsole>},
    {"draw screens",
     [] {
       // The back screen is set first and the front last, so the front is the draw target when the
       // start steps finish.
       SetDrawScreen(kDrawScreenBack);
       SetDrawScreen(kDrawScreenFront);
       return true;
     }},
    {"models", Always<InitModelSystem>},
};

// These rows are not the start list reversed. Network and music end here although no start row
// starts them, and files end after the window class, near the end. Each row must tolerate an area
// that never started.
const EndStep kEndSteps[] = {
    {"soft images", Run<DeleteAllSoftImages>},
    {"log console", Run<TermLogConsole>},
    {"network", Run<TerminateNetWork>},
    {"music", Run<StopMusic>},
    {"models", Run<TermModelSystem>},
    {"graphics", Run<TerminateGraphics>},
    {"base images", Run<TermBaseImageSystem>},
    {"soft image manager", Run<TermSoftImageManager>},
    {"movies", Run<TermMovieManager>},
    {"input", Run<TerminateInputSystem>},
    {"sound", Run<TerminateDirectSound>},
    {"ACM", Run<FreeAcmLibrary>},
    {"main window", Run<DestroyMainWindow>},
    {"COM", Run<TerminateCom>},
    {"window class", CloseRuntimeWindow},
    {"files", EndFileArea},
    {"memory report", MemDumpAll},
    {"platform functions", Run<FreePlatformFunctions>},
};

// RunPumpSteps(place) runs only the rows of that place, in this order. Network and sound refill
// are listed twice, so they run while the program sleeps and again around the main-thread calls.
const PumpStep kPumpSteps[] = {
    {"network", PumpPlace::kAsleep, [] { ProcessNetWorkMessage(1); }},
    {"sound refill", PumpPlace::kAsleep, RefillSoundOnSingleProcessor},
    {"full-screen cursor", PumpPlace::kMainThreadAfterPasses, Run<UpdateFullScreenCursor>},
    {"sound refill", PumpPlace::kBeforeMainThreadCalls, RefillSoundOnSingleProcessor},
    {"music", PumpPlace::kAfterMainThreadCalls, Run<ProcessMusicMemAll>},
    {"keyboard", PumpPlace::kAfterMainThreadCalls, [] { UpdateKeyboardInputState(0); }},
    {"joypad vibration", PumpPlace::kAfterMainThreadCalls, Run<UpdateJoypadVibration>},
    {"network", PumpPlace::kAfterMainThreadCalls, [] { ProcessNetWorkMessage(1); }},
    {"key input", PumpPlace::kShutOut, Run<ProcessKeyInputStrings>},
};

// AreasHandleMessage asks these rows in order and stops at the first true. A handler that returns
// false therefore leaves the message to later rows and to the default procedure.
const AreaService kAreas[] = {
    {
        .name = "movie",
        .pause =
            [](int pause) {
              // Nonzero pauses every movie and zero resumes them. A followed display change also
              // resumes them, through displayFollowed.
              if (pause) {
                PauseAllMovies();
              } else {
                ResumeAllMovies();
              }
            },
        .displayFollowed = [] { ResumeAllMovies(); },
    },
    {
        .name = "sound",
        .pause =
            [](int pause) {
              // The same flag goes to both kinds of sound, stream memory first.
              PauseSoundMemAll(pause);
              PauseSoftSoundAll(pause);
            },
        .message = [](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
          // MCI notifications are served, but false is still returned, so the message also reaches
          // later rows and the default procedure.
          if (message == MM_MCINOTIFY) ProcessMciMusicNotify();
          return false;
        },
    },
    {
        .name = "input",
        .activated = [] { RequestIMEStateReset(); },
        .reacquire = [] { ReacquireInputDevices(); },
        .activationServed = [] { ApplyJoypadVibration(); },
        .message = HandleCharMessage,
        .windowGone = [] { DeleteAllKeyInputStrings(); },
        .imeWanted = [] { return GetIMEEnable() != 0; },
        .deviceReset =
            [] {
              // Input is torn down and started again. InitializeInputSystem's result is ignored
              // here, unlike in its start row, where -1 stops start-up.
              TerminateInputSystem();
              InitializeInputSystem();
            },
    },
    {
        .name = "file",
        .windowOpening = [] { InitializeFileHandles(); },
        .windowClosed = [] { TerminateFileHandles(); },
    },
    {
        .name = "network",
        .message = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
          // Only kWinSockMessage is claimed; HandleWinSockEvent's result becomes the window
          // procedure's answer.
          if (message != kWinSockMessage) return false;
          *result = HandleWinSockEvent(window, message, wParam, lParam);
          return true;
        },
    },
};

// Each array becomes a span of its full length, so adding a row needs no count. The screen
// services are held by address.
const AreaServiceTable kTable = {kStartSteps, kEndSteps, kPumpSteps, kAreas, &GraphicsScreenServices};

// The shaders behind the graphics core.
const ProgrammableStage kProgrammableStage = {
    .startHandles = StartShaderHandleManagers,
    .deleteHandles = DeleteAllShaderHandles,
    .endHandles = EndShaderHandleManagers,
    .start = InitProgrammableShader,
    .createBaseSet = CreateBaseShaderSet,
    .releaseBase =
        [] {
          // Vertex shaders are released before pixel shaders.
          ReleaseVertexShaders();
          ReleasePixelShaders();
        },
    .releaseCode = ReleaseShaderCode,
    .releaseDeviceObjects = ReleaseShaderDeviceObjects,
    .restoreDeviceObjects = RestoreShaderDeviceObjects,
    .invertInPlace = [](int graph) { return GraphFilter(graph, kFilterInvert); },
    .inUse = IsProgrammableShaderInUse,
    .baseInUse = IsBaseShaderInUse,
    .updateLightingShaderIndex = UpdateLightingShaderIndex,
    .basePixelShader = GetBasePixelShader,
    .polygon3dVertexShader = [] { return GetBase3dVertexShader(kBase3dPolygonColumn); },
    .fixedVertexDeclaration = GetFixedVertexDeclaration,
};

// Each row fills only the hooks it needs. The model row has no started hook, and the font row has
// no device hooks.
const GraphicsUser kGraphicsUsers[] = {
    {
        .name = "model",
        // Instances before bases, each holding a reference to its base; both
        // delete graphics of their own.
        .ending =
            [] {
              DeleteAllModels();
              DeleteAllModelBases();
            },
        .deviceEnding = Run<ReleaseAllModelDeviceObjects>,
        .graphsRestored = Run<RestoreModelTextures>,
        .deviceRestored = [] { RefreshAllModels(0); },
    },
    {
        .name = "font",
        .started = Run<InitFontManager>,
        .ending = Run<TermFontManager>,
        .graphsRestored = Run<RefreshAllFontHandles>,
        .modeChanging = RememberDefaultFontState,
        .modeChanged = RestoreRememberedDefaultFontState,
    },
};

// The graphics core reaches the movie area only through these four entries.
const GraphMovies kGraphMovies = {
    .load = LoadMovieIntoGraph,
    .update = UpdateMovieFrame,
    .close = CloseMovieHandle,
    .surfaceLost = SetMovieSurfaceLost,
};

}  // namespace

// Each accessor hands out a namespace-scope constant, so every caller sees the same rows for the
// whole run and nothing is built at call time.
const AreaServiceTable& RuntimeAreaServices() { return kTable; }

const ProgrammableStage& RuntimeProgrammableStage() { return kProgrammableStage; }

std::span<const GraphicsUser> RuntimeGraphicsUsers() { return kGraphicsUsers; }

const GraphMovies& RuntimeGraphMovies() { return kGraphMovies; }
