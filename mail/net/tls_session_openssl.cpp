// SPDX-License-Identifier: MIT
// The TLS layer on OpenSSL 3: a client SSL object over the socket's descriptor, which is
// already non-blocking, so every call returns at once with SSL_ERROR_WANT_READ or
// SSL_ERROR_WANT_WRITE when the socket is not ready.

#include <arpa/inet.h>
#include <dirent.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "base/window/sigpipe_hold_posix.h"
#include "mail/net/bas_wsock.h"
#include "mail/net/tls_session.h"

namespace hikyaku::tls {

namespace {

// OpenSSL writes to the socket with write(), which raises SIGPIPE when the server has gone;
// the host's process must not die of it: every call that may write holds it back.
using tansaku::ui::HoldSigpipe;

bool isAddress(const std::string& name) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, name.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

// An entry of a hashed certificate folder: eight hex digits, a dot and a number
// ("5ad8a5d6.0"), as c_rehash and update-ca-certificates make them.
bool isHashedName(std::string_view name) {
    if (name.size() < 10 || name[8] != '.') return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (i != 8 && !(i < 8 ? std::isxdigit(static_cast<unsigned char>(name[i]))
                              : std::isdigit(static_cast<unsigned char>(name[i]))))
            return false;
    return true;
}

bool holdsHashedCertificate(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir))
        if (isHashedName(entry->d_name)) {
            found = true;
            break;
        }
    closedir(dir);
    return found;
}

bool sameFile(const char* a, const char* b) {
    struct stat first {
    }, second{};
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The system's authorities. Loading the bundle file parses every certificate in it on
// each send (about half of a secure send's time), so a hashed folder, whose issuers are
// read only when a chain asks for them, is preferred; the system's bundle holds the same
// authorities. The bundle is loaded where no such folder exists, and a file the user
// names in SSL_CERT_FILE is loaded unless it is the system's bundle itself.
bool loadSystemAuthorities(SSL_CTX* context) {
    const char* dirEnv = std::getenv(X509_get_default_cert_dir_env());
    const std::string folders = dirEnv ? dirEnv : X509_get_default_cert_dir();
    bool hashed = false;
    for (std::size_t start = 0; !hashed && start <= folders.size();) {
        std::size_t colon = folders.find(':', start);
        if (colon == std::string::npos) colon = folders.size();
        hashed = holdsHashedCertificate(folders.substr(start, colon - start));
        start = colon + 1;
    }
    if (SSL_CTX_set_default_verify_dir(context) != 1) return false;
    const char* fileEnv = std::getenv(X509_get_default_cert_file_env());
    if (hashed && (!fileEnv || sameFile(fileEnv, X509_get_default_cert_file()))) return true;
    return SSL_CTX_set_default_verify_file(context) == 1;
}

// The TLS error that words why verification refused the server's certificate.
int verdictError(long verified) {
    switch (verified) {
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return TlsNameMismatch;
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return TlsCertificateExpired;
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return TlsCertificateNotYetValid;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
            return TlsCertificateSelfSigned;
        default:
            return TlsCertificateNotTrusted;
    }
}

class OpenSslSession final : public Session {
  public:
    OpenSslSession(SSL_CTX* context, SSL* ssl) : context_(context), ssl_(ssl) {}
    ~OpenSslSession() override {
        SSL_free(ssl_);
        SSL_CTX_free(context_);
    }

    Want handshake(int& error) override {
        error = 0;
        HoldSigpipe hold;
        ERR_clear_error();
        const int rc = SSL_connect(ssl_);
        if (rc == 1) return Want::Nothing;
        const int why = SSL_get_error(ssl_, rc);
        if (why == SSL_ERROR_WANT_READ) return Want::Read;
        if (why == SSL_ERROR_WANT_WRITE) return Want::Write;
        const long verified = SSL_get_verify_result(ssl_);
        if (verified != X509_V_OK) {
            error = verdictError(verified);
        } else if (why == SSL_ERROR_ZERO_RETURN || why == SSL_ERROR_SYSCALL ||
                   ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
            error = TlsClosedInHandshake;
        } else {
            error = TlsHandshakeFailed;
        }
        ERR_clear_error();
        return Want::Failed;
    }

    int read(char* buffer, int size, Want& want, int& error) override {
        HoldSigpipe hold;  // a read may answer the server (a key update)
        ERR_clear_error();
        const int rc = SSL_read(ssl_, buffer, size);
        if (rc > 0) return rc;
        return failure(rc, want, error, true);
    }

    int write(const char* bytes, int count, Want& want, int& error) override {
        if (count <= 0) return 0;
        HoldSigpipe hold;
        ERR_clear_error();
        const int rc = SSL_write(ssl_, bytes, count);
        if (rc > 0) return rc;
        return failure(rc, want, error, false);
    }

    bool pending() const override { return SSL_pending(ssl_) > 0; }

    void shutdown() override {
        HoldSigpipe hold;
        ERR_clear_error();
        SSL_shutdown(ssl_);
        ERR_clear_error();
    }

  private:
    int failure(int rc, Want& want, int& error, bool reading) {
        error = 0;
        const int savedErrno = errno;
        const int why = SSL_get_error(ssl_, rc);
        want = Want::Failed;
        switch (why) {
            case SSL_ERROR_WANT_READ:
                want = Want::Read;
                error = ErrorWouldBlock;
                break;
            case SSL_ERROR_WANT_WRITE:
                want = Want::Write;
                error = ErrorWouldBlock;
                break;
            case SSL_ERROR_ZERO_RETURN:
                want = Want::Nothing;
                if (reading) return 0;  // the closing alert: the stream has ended
                error = 10058;          // written after the end: shut down
                break;
            case SSL_ERROR_SYSCALL:
                // The stream ended without the closing alert, or the socket failed.
                if (reading && savedErrno == 0) return 0;
                error = savedErrno != 0 ? SocketErrorFromErrno(savedErrno) : 10053;
                break;
            default:
                error = 10053;  // the TLS stream is broken: the connection is aborted
                break;
        }
        ERR_clear_error();
        return -1;
    }

    SSL_CTX* context_;
    SSL* ssl_;
};

}  // namespace

std::unique_ptr<Session> createSession(int socket, const std::string& serverName,
                                       const std::string& caFile, int& error) {
    error = TlsSetupFailed;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A server that drops the connection without the closing alert ends the stream as a
    // close does; the job tells it by the outcome "server closed".
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    if (!loadSystemAuthorities(context) ||
        (!caFile.empty() && SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr) != 1)) {
        ERR_clear_error();
        SSL_CTX_free(context);
        return nullptr;
    }
    SSL* ssl = SSL_new(context);
    if (!ssl) {
        SSL_CTX_free(context);
        return nullptr;
    }
    auto session = std::make_unique<OpenSslSession>(context, ssl);
    // The name the user gave is what the certificate must show: a DNS name (also sent as
    // SNI), or an address, which must appear as an IP address entry.
    // Only the alternative names count, never the subject's common name (RFC 9525); an
    // address must be an IP address entry.
    X509_VERIFY_PARAM_set_hostflags(SSL_get0_param(ssl), X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    bool named;
    if (isAddress(serverName)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), serverName.c_str()) == 1;
    } else {
        named = SSL_set1_host(ssl, serverName.c_str()) == 1 &&
                SSL_set_tlsext_host_name(ssl, serverName.c_str()) == 1;
    }
    if (!named || SSL_set_fd(ssl, socket) != 1) {
        ERR_clear_error();
        return nullptr;
    }
    error = 0;
    return session;
}

std::u16string CheckCaFile(const std::string& caFile) {
    BIO* file = BIO_new_file(caFile.c_str(), "r");
    if (!file) {
        ERR_clear_error();
        return u"開けません";  // gone since it was found readable
    }
    STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(file, nullptr, nullptr, nullptr);
    BIO_free(file);
    // A file that does not parse to the end holds something that is not a certificate.
    const bool garbled = ERR_peek_last_error() != 0;
    ERR_clear_error();
    int certificates = 0;
    if (items) {
        for (int i = 0; i < sk_X509_INFO_num(items); ++i) {
            if (sk_X509_INFO_value(items, i)->x509) ++certificates;
        }
        sk_X509_INFO_pop_free(items, X509_INFO_free);
    }
    if (garbled) return u"PEM の証明書として読めないところがあります";
    if (certificates == 0) return u"PEM の証明書を含みません";
    return {};
}

}  // namespace hikyaku::tls
