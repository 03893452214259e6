// SPDX-License-Identifier: MIT
#pragma once
// The TLS layer beneath the socket layer: one client session over a connected,
// non-blocking stream socket. It never waits: each call does what the socket allows now
// and says what it needs next (readable or writable), so that it is driven by the same
// socket notices as plain sockets. One implementation per platform, in its own file
// (tls_session_openssl.cpp on Linux, tls_session_schannel.cpp on Windows, and
// tls_session_none.cpp for a build without either).
//
//   createSession   a session for a socket: the server's certificate is verified against
//                   the system's store plus an optional CA file, and against the server's
//                   name (or IP address) in its alternative names only, never its common
//                   name; TLS 1.2 at least
//   CheckCaFile     whether a CA file holds certificates, before any connection
//   handshake       one step of the handshake
//   read / write    application data once the handshake is done
//   pending         decrypted bytes already waiting (no socket notice will tell of them)
//   shutdown        one attempt at the closing alert; never waits

#include <memory>
#include <string>

namespace hikyaku::tls {

enum class Want { Nothing, Read, Write, Failed };

// Error codes beside the socket library's (which stay below 12000). A notice's error part
// carries them, and TlsErrorText words them.
enum TlsError : int {
    TlsHandshakeFailed = 20001,         // no protocol, cipher or version in common, or garbled
    TlsCertificateNotTrusted = 20002,   // the chain does not lead to a trusted authority
    TlsNameMismatch = 20003,            // the certificate does not name the server
    TlsClosedInHandshake = 20004,       // the server closed the connection during the handshake
    TlsSetupFailed = 20005,             // the CA file or the library could not be used
    TlsCertificateExpired = 20006,      // the server's certificate is past its end date
    TlsCertificateNotYetValid = 20007,  // the server's certificate is not valid yet
    TlsCertificateSelfSigned = 20008,   // the server's certificate is signed by itself
};

class Session {
  public:
    virtual ~Session() = default;
    // Want::Nothing when the handshake is done; Read or Write to be called again when the
    // socket is so; Failed with a TlsError in `error`.
    virtual Want handshake(int& error) = 0;
    // > 0 bytes read or written; 0 from read: the server closed the stream; −1: `want`
    // tells what the socket must become first (Read, Write), or Failed (`error` holds a
    // socket or TLS error code).
    virtual int read(char* buffer, int size, Want& want, int& error) = 0;
    virtual int write(const char* bytes, int count, Want& want, int& error) = 0;
    virtual bool pending() const = 0;
    virtual void shutdown() = 0;
};

// `serverName` is the name the user gave (a host name, or an IPv4 or IPv6 address), as
// UTF-8 bytes. Empty, with a TlsError in `error`, when no session can be made.
std::unique_ptr<Session> createSession(int socket, const std::string& serverName,
                                       const std::string& caFile, int& error);

// Whether `code` is one of the TLS layer's.
inline bool IsTlsError(int code) { return code >= 20001 && code <= 20008; }

// Why the CA file (a platform path) cannot serve as certificate authorities: empty when
// it holds at least one certificate and nothing that is not one; otherwise a short
// Japanese reason. Checked before any connection.
std::u16string CheckCaFile(const std::string& caFile);

}  // namespace hikyaku::tls
