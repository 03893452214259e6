// SPDX-License-Identifier: MIT
#pragma once
// basWSock: the mail component's only contact with the socket library.
//
//   WinsockStartup / WinsockCleanup   start and release the library (counted)
//   CreateSocket / CloseSocket        stream sockets (sent without delay: no Nagle); made
//                                     as IPv4, they become IPv6 when a name's address is
//   ResolveHost                       a dotted IPv4 address or a name's first IPv4
//                                     address, AddressNone on failure
//   ConnectAsync                      non-blocking connect to a dotted IPv4 address, or to
//                                     each IPv6 and IPv4 address of a name (looked up off
//                                     the thread, "[2001:db8::1]" read as an address) in
//                                     turn; the result comes as a connect notice
//   AsyncSelect / ArmReadNotice       register a socket for notices to a sink
//   SendBytes / ReceiveBytes          send and recv; a receive re-arms the read notice
//   QueuedSendBytes                   what the peer has not yet acknowledged
//   SocketErrorText                   the Japanese text of a socket error code
//   ShowWarning / ShowApplicationError / ShowInformation   the component's message boxes
//
// Notices are delivered on the thread that registered the socket, only while that thread
// processes events: on Linux through Qt's event loop (QSocketNotifier), on Windows as the
// socket library's window message (WSAAsyncSelect) to a hidden window of the sink. Rules:
//   - one registration per socket: registering again replaces the sink and the events;
//   - an event that is already true when it is registered is delivered at once (on the
//     next pass of the event loop);
//   - after a read notice the next one comes only after a receive;
//   - a write notice comes once per registration, and again after a send that found
//     the socket full (error 10035);
//   - a connect notice comes once, carrying the connection's error code (0 = connected);
//   - closing a socket drops its registration and any notice not yet delivered.
// Errors are the socket library's codes (10000 range, 11001-11004 for name lookups): on
// Windows as the platform gives them, on POSIX errno and resolver errors mapped onto
// them. Every routine that fails sets the last error code of the calling thread
// (LastSocketError).

#include <cstdint>
#include <string>
#include <string_view>

namespace hikyaku {

// The platform's socket handle; callers only store and compare it. Windows' SOCKET is
// pointer-sized and unsigned, its "no socket" all bits set.
#ifdef _WIN32
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle InvalidSocket = ~SocketHandle{0};
#else
using SocketHandle = int;
inline constexpr SocketHandle InvalidSocket = -1;
#endif

// ResolveHost's answer when the name cannot be resolved (all bits set).
inline constexpr std::uint32_t AddressNone = 0xFFFFFFFFu;

inline constexpr int AddressFamilyInet = 2;  // IPv4
inline constexpr int SocketTypeStream = 1;

enum SocketEvent : int { EventRead = 1, EventWrite = 2, EventConnect = 16 };

// Error codes the job looks at by number.
inline constexpr int ErrorWouldBlock = 10035;
inline constexpr int ErrorAddressNotAvailable = 10049;
inline constexpr int ErrorConnectionReset = 10054;
inline constexpr int ErrorNotInitialised = 10093;
inline constexpr int ErrorHostNotFound = 11001;

// The component title: the send window's caption and every message box's caption.
inline constexpr std::u16string_view ComponentTitle = u"メール送信";

// One asynchronous notification about one socket: event 1 read, 2 write, 16 connect;
// error 0 means none.
struct SocketNotice {
    SocketHandle socket = InvalidSocket;
    int event = 0;
    int error = 0;
};

// Receives the notices of the sockets registered with it (the job's PortConnect,
// PortData and PortData2).
class NoticeSink {
  public:
    // Drops what the platform keeps for the sink (on Windows its hidden window, and
    // with it any notice still queued there).
    virtual ~NoticeSink();
    virtual void onNotice(const SocketNotice& notice) = 0;
    // A connection to one of the addresses of a name is being tried (the text of the
    // address); sent before each attempt when ConnectAsync was given a name.
    virtual void onConnecting(const std::u16string& address) { (void)address; }
};

// The IPv4 socket address record, all numbers in network byte order (the SOCKADDR_IN of
// the job; a name's IPv6 addresses are tried inside the socket layer and never show here).
struct SocketAddress {
    std::int16_t family = AddressFamilyInet;
    std::uint16_t port = 0;
    std::uint32_t address = 0;
    std::uint8_t zero[8] = {};
};

// What the library reports about itself at start-up.
struct StartupRecord {
    std::uint16_t version = 0;  // in use: low byte major, high byte minor
    std::uint16_t highVersion = 0;
    std::string description;
    std::string systemStatus;
    std::int16_t maxSockets = 0;
    std::uint16_t maxDatagram = 0;
};

// Starts the library (version 1.1) and fills `record` when given. Returns 0 when
// started; `errorText` is empty on success and names the failure otherwise.
int WinsockStartup(std::u16string& errorText, StartupRecord* record = nullptr);
// The version and socket-count checks of the start-up: empty when the record will do.
std::u16string CheckStartupRecord(const StartupRecord& record);
// Releases one start. −1 (with error 10093) when the library was not started.
int WinsockCleanup(std::u16string& errorText);

// A stream socket sends each send at once (TCP_NODELAY): the job writes whole commands
// and whole batches of lines, never a trickle of small pieces.
SocketHandle CreateSocket(int family, int type, std::u16string& errorText);
int CloseSocket(SocketHandle socket, std::u16string& errorText);

// The IPv4 address (network byte order) of a dotted address or a host name; AddressNone
// when it cannot be resolved (the last error then tells why, 11001 for an unknown name).
std::uint32_t ResolveHost(std::u16string_view host);

// Fills `address` from `host` and `port` (a decimal text whose low 16 bits are the port),
// registers the socket for the connect notice with `sink`, starts the attempt and
// processes pending messages once. A host name is looked up off the user-interface
// thread, so the watchdog and the close box keep working while a name server is slow.
// The result of the attempt arrives as the connect notice, also when no attempt can be
// made at all: a name that does not resolve (11001), a port that is 0 or not a number
// (10049). `address.address` stays AddressNone until a name's address is known.
void ConnectAsync(SocketHandle socket, SocketAddress& address, std::u16string_view host,
                  std::u16string_view port, NoticeSink& sink);

// Waits until every name lookup that ConnectAsync started has come back (the answer of
// one whose socket was closed is dropped). The job calls it as it ends, so that no lookup
// outlives the call: its host may unload the library as soon as the call has returned.
// A slow name server can thus hold the end of the call back by the rest of its lookup.
void WaitForNameLookups();

// TLS from now on over the connected `socket`: the handshake runs on the socket's notices
// (its registration is put aside meanwhile), verifying the server's certificate against
// the system's store plus `caFile` (a PEM file, may be empty) and against `serverName`.
// Its end is a connect notice to `sink`: error 0, or a TLS error code (TlsErrorText).
// From then on SendBytes and ReceiveBytes carry the data through TLS. Returns 0, or the
// error code when TLS cannot even start (then no notice comes).
int StartTlsAsync(SocketHandle socket, std::u16string_view serverName, std::u16string_view caFile,
                  NoticeSink& sink);
// The Japanese text of a TLS error code, or of a socket error code (SocketErrorText).
std::u16string TlsErrorText(int code);
// Why the CA file cannot be used (it holds no certificate, or something that is not
// one), as a sentence; empty when it can. Read before any connection is made.
std::u16string CaFileProblem(std::u16string_view caFile);

// Registers `socket` for `events` (a sum of SocketEvent) with `sink`, replacing any
// earlier registration, and makes the socket non-blocking. `events` 0 or a null sink
// removes the registration. Returns 0, or −1 when the socket is not open.
int AsyncSelect(SocketHandle socket, NoticeSink* sink, int events);

// Registers for read notices with `sink`, then processes pending messages once.
void ArmReadNotice(SocketHandle socket, NoticeSink& sink);

// send(): the number of bytes taken (maybe fewer than `count`), or −1. Never raises
// SIGPIPE (POSIX).
int SendBytes(SocketHandle socket, const char* bytes, int count);
// recv(): the number of bytes received, 0 when the peer closed the connection, or −1.
int ReceiveBytes(SocketHandle socket, char* buffer, int size);
// The bytes handed to the socket that the peer has not yet acknowledged, or −1 when the
// platform cannot tell (SIOCOUTQ on Linux; on Windows the bytes in flight of SIO_TCP_INFO,
// which does not count bytes still waiting in the send buffer).
int QueuedSendBytes(SocketHandle socket);

int LastSocketError();
void SetLastSocketError(int code);
// POSIX only: errno values and getaddrinfo's EAI_ codes as socket error codes.
int SocketErrorFromErrno(int errnoValue);
int SocketErrorFromResolver(int resolverError);

std::u16string SocketErrorText(std::int32_t code);

// Modal boxes with one OK button and the component title as caption; each restores the
// normal pointer first. ShowApplicationError prefixes "アプリケーションエラー！" CR LF.
void ShowWarning(std::u16string_view text);
void ShowApplicationError(std::u16string_view text);
void ShowInformation(std::u16string_view text);

}  // namespace hikyaku
