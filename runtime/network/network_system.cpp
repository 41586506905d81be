// Network sockets: WinSock 2.2 brought up on the first socket and ended with
// the runtime, every socket kept in a network handle, and the socket events
// turned into flags and transfers.
//
// Owns: the network handle manager (kind 0x28000000, at most 8,192 handles,
// whose lock is the network lock), the hidden "WinSockProc" window that
// receives the socket events as message 0x505, and the network thread that
// pumps it every 8 ms. The window belongs to the thread that made the first
// socket (the main thread), so its events are dispatched there: by the
// message pump's pass over this area, by the main window's message loop and
// by the main window procedure. Calls below it: the socket library taken
// from "ws2_32.dll" at start-up, the window service, the runtime's threads,
// handles, rings and log.
//
// Limits on what peers can make it do are in network_system.h.
#include "runtime/network/network_system.h"

#include <atomic>

#include "platform/user/user.h"
#include "platform/winsock/winsock.h"
#include "runtime/core/core_api.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"

// The slots of the function table are declared apart from the socket
// service; they must keep its types.
template <typename Slot>
constexpr bool SlotTakes(Slot) {
  return true;
}
#define NETWORK_SLOT_MATCHES(name) static_assert(SlotTakes<decltype(DLLFUNCTIONS::name##Func)>(&::name), #name)
NETWORK_SLOT_MATCHES(WSAGetLastError);
NETWORK_SLOT_MATCHES(WSAStartup);
NETWORK_SLOT_MATCHES(WSACleanup);
NETWORK_SLOT_MATCHES(WSAAsyncSelect);
NETWORK_SLOT_MATCHES(getaddrinfo);
NETWORK_SLOT_MATCHES(gethostbyaddr);
NETWORK_SLOT_MATCHES(gethostbyname);
NETWORK_SLOT_MATCHES(gethostname);
NETWORK_SLOT_MATCHES(ntohs);
NETWORK_SLOT_MATCHES(htons);
NETWORK_SLOT_MATCHES(connect);
NETWORK_SLOT_MATCHES(socket);
NETWORK_SLOT_MATCHES(send);
NETWORK_SLOT_MATCHES(sendto);
NETWORK_SLOT_MATCHES(recvfrom);
NETWORK_SLOT_MATCHES(accept);
NETWORK_SLOT_MATCHES(closesocket);
NETWORK_SLOT_MATCHES(shutdown);
NETWORK_SLOT_MATCHES(listen);
NETWORK_SLOT_MATCHES(bind);
NETWORK_SLOT_MATCHES(inet_addr);
NETWORK_SLOT_MATCHES(recv);
#undef NETWORK_SLOT_MATCHES

HANDLEMANAGE NetWorkManage;
NETWORKSYSTEM NetWorkSystem;

namespace {

NETWORKSYSTEM& NS = NetWorkSystem;
const DLLFUNCTIONS& Ws = DllFunctionTable;

int LoadFlag(int& flag) { return std::atomic_ref<int>(flag).load(); }
void StoreFlag(int& flag, int value) { std::atomic_ref<int>(flag).store(value); }

bool WinSockPresent() {
  return Ws.ws2_32Module != nullptr && Ws.WSAStartupFunc != nullptr && Ws.WSACleanupFunc != nullptr;
}

HINSTANCE ModuleInstance() { return GetModuleHandleA(nullptr); }

// The first IPv4 address of this machine's name, or zeros.
void FindOwnAddress() {
  MemFill(NS.myIPv4, 0, sizeof(NS.myIPv4));
  if (Ws.gethostnameFunc == nullptr || Ws.gethostbynameFunc == nullptr) return;
  char name[kHostNameSize];
  MemFill(name, 0, sizeof(name));
  if (Ws.gethostnameFunc(name, kHostNameSize) != 0) return;
  name[kHostNameSize - 1] = '\0';
  hostent* host = Ws.gethostbynameFunc(name);
  if (host == nullptr || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr) return;
  if (host->h_addrtype != AF_INET || host->h_length != 4) return;
  MemCopy(NS.myIPv4, host->h_addr_list[0], 4);
}

bool CreateSocketWindow(HWND parent) {
  WNDCLASSA windowClass;
  MemFill(&windowClass, 0, sizeof(windowClass));
  windowClass.lpfnWndProc = WinSockWindowProc;
  windowClass.hInstance = ModuleInstance();
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = nullptr;
  windowClass.lpszClassName = kWinSockWindowClass;
  if (RegisterClassA(&windowClass) == 0) {
    ErrorLogAdd(SJIS("ネットワーク処理用の子ウインドウクラスの登録に失敗しました\n"));
    return false;
  }
  HWND owner = parent != nullptr ? parent : GetMainWindowHandle();
  DWORD style = WS_CHILD | WS_MINIMIZE;
  if (owner == nullptr) {
    // With no window at all the socket window stands alone. It is made a
    // message-only window: the window service would otherwise give the first
    // top-level window of the main thread a real window on the screen.
    owner = HWND_MESSAGE;
    style = WS_MINIMIZE;
  }
  NS.windowDestroyedFlag = 0;
  NS.socketWindow = CreateWindowExA(WS_EX_TRANSPARENT, kWinSockWindowClass, kWinSockWindowClass, style, 0, 0, 0, 0,
                                    owner, nullptr, ModuleInstance(), nullptr);
  if (NS.socketWindow == nullptr) {
    UnregisterClassA(kWinSockWindowClass, ModuleInstance());
    ErrorLogAdd(SJIS("ネットワーク処理用の子ウインドウの作成に失敗しました\n"));
    return false;
  }
  return true;
}

// Takes the socket window down on its own thread and forgets the class, so
// that networking can start again in the same process.
void CloseSocketWindow() {
  if (NS.socketWindow == nullptr) return;
  PostMessageA(NS.socketWindow, WM_CLOSE, 0, 0);
  // The close waits behind the socket events still queued, and one pump
  // pass takes a bounded number of them: pump until the window is gone or
  // nothing of it is left in this thread's queue. The sockets are closed by
  // now, so nothing new arrives.
  MSG waiting;
  while (!NS.windowDestroyedFlag && PeekMessageA(&waiting, NS.socketWindow, 0, 0, PM_NOREMOVE)) {
    ProcessNetWorkMessage(0);
  }
  NS.socketWindow = nullptr;
  UnregisterClassA(kWinSockWindowClass, ModuleInstance());
}

void NetWorkThread(THREADDATA*, void*) {
  while (!LoadFlag(NS.threadStopFlag) && NS.initialized) {
    ProcessNetWorkMessage(0);
    SleepWrap(kNetWorkThreadIntervalMs);
  }
  StoreFlag(NS.threadEndedFlag, 1);
}

bool StartNetWorkThread() {
  StoreFlag(NS.threadStopFlag, 0);
  StoreFlag(NS.threadEndedFlag, 0);
  if (CreateThreadData(&NS.thread, NetWorkThread, nullptr) != 0) {
    ErrorLogAdd(SJIS("ネットワーク処理用のスレッドの作成に失敗しました\n"));
    return false;
  }
  SetThreadPriorityLevel(&NS.thread, kThreadPriorityNormal);
  if (StartThreadData(&NS.thread) != 0) {
    // The thread never ran; should it ever wake, it ends at once.
    StoreFlag(NS.threadStopFlag, 1);
    CloseThreadData(&NS.thread);
    ErrorLogAdd(SJIS("ネットワーク処理用のスレッドの開始に失敗しました\n"));
    return false;
  }
  return true;
}

void StopNetWorkThread() {
  if (!IsThreadDataValid(&NS.thread)) return;
  StoreFlag(NS.threadStopFlag, 1);
  while (!LoadFlag(NS.threadEndedFlag)) SleepWrap(1);
  CloseThreadData(&NS.thread);
}

// A failed start leaves nothing behind, so the next socket tries afresh.
int FailStart(bool cleanup) {
  if (cleanup) Ws.WSACleanupFunc();
  NS = NETWORKSYSTEM{};
  TermHandleManager(&NetWorkManage);
  ErrorLogTabSub();
  return -1;
}

}  // namespace

NetWorkLock::NetWorkLock() : held_(NetWorkManage.initialized != 0) {
  if (held_) EnterCriticalSectionWrap(&NetWorkManage.lock);
}

NetWorkLock::~NetWorkLock() { Leave(); }

void NetWorkLock::Leave() {
  if (!held_) return;
  held_ = false;
  LeaveCriticalSectionWrap(&NetWorkManage.lock);
}

int NetWorkLastError() { return Ws.WSAGetLastErrorFunc != nullptr ? Ws.WSAGetLastErrorFunc() : 0; }

int NetWorkErrorLog(const char* text) {
  return ErrorLogFmtAdd(SJIS("ネットワークログ。%s[%d]"), text, NetWorkLastError());
}

NETWORKHANDLEDATA* GetNetWorkHandle(int handle) {
  return reinterpret_cast<NETWORKHANDLEDATA*>(GetHandleInfo(&NetWorkManage, handle));
}

int InitializeNetWork(HWND parent) {
  if (NS.initialized) return 0;
  ErrorLogAdd(SJIS("ネットワーク関連を初期化します\n"));
  ErrorLogTabAdd();
  if (!NetWorkManage.initialized &&
      InitHandleManager(&NetWorkManage, kHandleKindNetwork, sizeof(NETWORKHANDLEDATA), kMaxNetWorkHandles, nullptr,
                        NetWorkDeleteCallback, SJIS("ネットワーク")) != 0) {
    return FailStart(false);
  }

  WSADATA data;
  MemFill(&data, 0, sizeof(data));
  if (!WinSockPresent() || Ws.WSAStartupFunc(kWinSockVersion, &data) != 0) {
    ErrorLogAdd(SJIS("ws2_32.dllが導入されていません\n"));
    return FailStart(false);
  }
  if (data.wVersion != kWinSockVersion) {
    ErrorLogAdd(SJIS("ws2_32.dllのバージョンが違います\n"));
    return FailStart(true);
  }
  FindOwnAddress();

  NS.initialized = 1;
  NS.parentWindow = parent;
  if (!CreateSocketWindow(parent)) return FailStart(true);
  if (!StartNetWorkThread()) {
    CloseSocketWindow();
    return FailStart(true);
  }
  ErrorLogTabSub();
  ErrorLogAdd(SJIS("初期化を完了しました \n"));
  return 0;
}

int TerminateNetWork() {
  if (!NS.initialized) return 0;
  ErrorLogAdd(SJIS("ネットワーク関連の終了処理を行います \n"));
  StopNetWorkThread();
  TermHandleManager(&NetWorkManage);
  CloseSocketWindow();
  NS = NETWORKSYSTEM{};
  Ws.WSACleanupFunc();
  ErrorLogAdd(SJIS("ネットワーク関連の終了処理は完了しました\n"));
  return 0;
}

LRESULT CALLBACK WinSockWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  NetWorkLock lock;
  switch (message) {
    case WM_DESTROY:
      NS.windowDestroyedFlag = 1;
      break;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case kWinSockMessage:
      return HandleWinSockEvent(window, message, wParam, lParam);
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
