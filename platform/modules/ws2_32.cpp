// "ws2_32.dll": WinSock 2.2.
#include "platform/kernel/module.h"
#include "platform/winsock/winsock.h"

namespace {

// Each row maps a WinSock name to the platform function of that name from winsock.h. The
// byte-order helpers ntohs, htons, ntohl and htonl sit beside the socket calls. Of the host
// lookups, only the ANSI forms are offered, and WSAAsyncSelect is the only asynchronous
// notification entry.
const PLATFORM_EXPORT kExports[] = {
    {"WSAGetLastError", PlatformProc(&WSAGetLastError)},
    {"WSASetLastError", PlatformProc(&WSASetLastError)},
    {"WSAStartup", PlatformProc(&WSAStartup)},
    {"WSACleanup", PlatformProc(&WSACleanup)},
    {"WSAAsyncSelect", PlatformProc(&WSAAsyncSelect)},
    {"getaddrinfo", PlatformProc(&getaddrinfo)},
    {"freeaddrinfo", PlatformProc(&freeaddrinfo)},
    {"gethostbyaddr", PlatformProc(&gethostbyaddr)},
    {"gethostbyname", PlatformProc(&gethostbyname)},
    {"gethostname", PlatformProc(&gethostname)},
    {"ntohs", PlatformProc(&ntohs)},
    {"htons", PlatformProc(&htons)},
    {"ntohl", PlatformProc(&ntohl)},
    {"htonl", PlatformProc(&htonl)},
    {"connect", PlatformProc(&connect)},
    {"socket", PlatformProc(&socket)},
    {"send", PlatformProc(&send)},
    {"sendto", PlatformProc(&sendto)},
    {"recvfrom", PlatformProc(&recvfrom)},
    {"accept", PlatformProc(&accept)},
    {"closesocket", PlatformProc(&closesocket)},
    {"shutdown", PlatformProc(&shutdown)},
    {"listen", PlatformProc(&listen)},
    {"bind", PlatformProc(&bind)},
    {"getsockname", PlatformProc(&getsockname)},
    {"inet_addr", PlatformProc(&inet_addr)},
    {"recv", PlatformProc(&recv)},
};

}  // namespace

// The count comes from the sizeof division, so it stays equal to the number of rows in the table
// above.
extern const PLATFORM_MODULE kModuleWs2_32 = {"ws2_32.dll", kExports, sizeof(kExports) / sizeof(kExports[0])};
