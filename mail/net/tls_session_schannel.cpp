// SPDX-License-Identifier: MIT
// The TLS layer on Schannel (secur32): a client security context over the socket, which is
// already non-blocking. Schannel itself does no I/O: this file moves its tokens and records
// with send and recv, keeps what the socket gave that Schannel has not used yet (a record
// may arrive in pieces, or several at once), and stops as soon as the socket would block.
//
// Schannel is told not to judge the server's certificate itself, so that the check can take
// the optional CA file into account and word its failure: the chain is built against the
// Windows store (plus the file's certificates), then checked by the system's SSL policy.

// The Windows headers depend on their order.
// clang-format off
#ifndef SECURITY_WIN32
#define SECURITY_WIN32
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
// SCH_CREDENTIALS (the credentials that can offer TLS 1.3) needs UNICODE_STRING.
#define SCHANNEL_USE_BLACKLISTS
#include <subauth.h>
#include <schannel.h>
#include <security.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/text/file_names.h"
#include "mail/net/host_name_match.h"
#include "mail/net/tls_session.h"

namespace hikyaku::tls {

namespace {

constexpr int kWouldBlock = WSAEWOULDBLOCK;
constexpr int kAborted = WSAECONNABORTED;  // the TLS stream is broken
constexpr int kShutDown = WSAESHUTDOWN;    // written after the end
// A CA file larger than this is not a list of certificates.
constexpr DWORD kCaFileLimit = 16u * 1024u * 1024u;
// The SSL policy's check to leave out for a root the CA file vouches for
// (SECURITY_FLAG_IGNORE_UNKNOWN_CA, which winhttp.h names).
constexpr DWORD kIgnoreUnknownCa = 0x00000100;

std::wstring wide(std::string_view utf8) {
    const std::u16string text = fileNameText(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string narrow(const std::wstring& text) {
    return Utf8Bytes(std::u16string(text.begin(), text.end()));
}

// The name as an address, when it is one: 4 or 16 bytes in network order.
std::vector<unsigned char> addressBytes(const std::wstring& name) {
    in_addr v4{};
    if (InetPtonW(AF_INET, name.c_str(), &v4) == 1) {
        const auto* b = reinterpret_cast<const unsigned char*>(&v4);
        return {b, b + sizeof v4};
    }
    in6_addr v6{};
    if (InetPtonW(AF_INET6, name.c_str(), &v6) == 1) {
        const auto* b = reinterpret_cast<const unsigned char*>(&v6);
        return {b, b + sizeof v6};
    }
    return {};
}

// ---- The CA file: PEM certificates into an in-memory store ----

struct StoreCloser {
    void operator()(void* store) const {
        if (store) CertCloseStore(static_cast<HCERTSTORE>(store), 0);
    }
};
using Store = std::unique_ptr<void, StoreCloser>;

bool readWholeFile(const std::wstring& path, std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0 && size.QuadPart <= kCaFileLimit;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) != 0 &&
              got == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

// Every "CERTIFICATE" block of the file; none, or one that does not decode, makes the file
// unusable, as a CA file the user named must not be half read.
Store loadCaFile(const std::string& caFile) {
    std::string text;
    if (!readWholeFile(wide(caFile), text)) return nullptr;
    Store store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
    if (!store) return nullptr;
    static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
    static constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    int count = 0;
    std::size_t at = 0;
    while ((at = text.find(kBegin, at)) != std::string::npos) {
        const std::size_t end = text.find(kEnd, at + kBegin.size());
        if (end == std::string::npos) return nullptr;
        const std::size_t length = end + kEnd.size() - at;
        DWORD derSize = 0;
        if (!CryptStringToBinaryA(text.data() + at, static_cast<DWORD>(length),
                                  CRYPT_STRING_BASE64HEADER, nullptr, &derSize, nullptr, nullptr))
            return nullptr;
        std::vector<BYTE> der(derSize);
        if (!CryptStringToBinaryA(text.data() + at, static_cast<DWORD>(length),
                                  CRYPT_STRING_BASE64HEADER, der.data(), &derSize, nullptr,
                                  nullptr) ||
            !CertAddEncodedCertificateToStore(static_cast<HCERTSTORE>(store.get()),
                                              X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(),
                                              derSize, CERT_STORE_ADD_USE_EXISTING, nullptr))
            return nullptr;
        ++count;
        at = end + kEnd.size();
    }
    if (count == 0) return nullptr;
    return store;
}

bool storeHolds(HCERTSTORE store, PCCERT_CONTEXT cert) {
    PCCERT_CONTEXT found = nullptr;
    while ((found = CertEnumCertificatesInStore(store, found)) != nullptr) {
        if (found->cbCertEncoded == cert->cbCertEncoded &&
            std::memcmp(found->pbCertEncoded, cert->pbCertEncoded, cert->cbCertEncoded) == 0) {
            CertFreeCertificateContext(found);
            return true;
        }
    }
    return false;
}

// ---- The server's certificate ----

// Whether the certificate's alternative names hold this address.
bool namesAddress(PCCERT_CONTEXT cert, const std::vector<unsigned char>& address) {
    PCERT_EXTENSION extension = CertFindExtension(
        szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
    if (!extension) return false;
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                             extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names,
                             &size))
        return false;
    bool found = false;
    for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
                entry.IPAddress.cbData == address.size() &&
                std::memcmp(entry.IPAddress.pbData, address.data(), address.size()) == 0;
    }
    LocalFree(names);
    return found;
}

// Whether one of the certificate's DNS alternative names names the host. Only they count:
// the policy of some systems would also take the subject's common name (RFC 9525: never).
bool namesHost(PCCERT_CONTEXT cert, const std::wstring& host) {
    PCERT_EXTENSION extension = CertFindExtension(
        szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
    if (!extension) return false;
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                             extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names,
                             &size))
        return false;
    const std::string wanted = narrow(host);
    bool found = false;
    for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        found = entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME && entry.pwszDNSName &&
                HostNameMatches(narrow(entry.pwszDNSName), wanted);
    }
    LocalFree(names);
    return found;
}

// The TLS error for a chain the system does not accept, by what is wrong with it.
int chainError(const CERT_CHAIN_CONTEXT* chain, DWORD errors, PCCERT_CONTEXT cert) {
    const CERT_SIMPLE_CHAIN* simple = chain->cChain > 0 ? chain->rgpChain[0] : nullptr;
    const bool alone =
        simple && simple->cElement == 1 &&
        (simple->rgpElement[0]->TrustStatus.dwInfoStatus & CERT_TRUST_IS_SELF_SIGNED);
    if ((errors & CERT_TRUST_IS_UNTRUSTED_ROOT) && alone) return TlsCertificateSelfSigned;
    if (errors & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN))
        return TlsCertificateNotTrusted;
    if (errors & CERT_TRUST_IS_NOT_TIME_VALID) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        return CompareFileTime(&now, &cert->pCertInfo->NotBefore) < 0 ? TlsCertificateNotYetValid
                                                                      : TlsCertificateExpired;
    }
    return TlsCertificateNotTrusted;
}

// 0, or the TlsError that says why the certificate is not good for this server.
int checkServerCertificate(PCCERT_CONTEXT cert, const std::wstring& serverName,
                           HCERTSTORE caStore) {
    // The server's intermediates came with its certificate (in its store); the CA file's
    // certificates join them, so that a chain can reach one of them.
    Store extra(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
    if (!extra) return TlsCertificateNotTrusted;
    if (cert->hCertStore)
        CertAddStoreToCollection(static_cast<HCERTSTORE>(extra.get()), cert->hCertStore, 0, 0);
    if (caStore) CertAddStoreToCollection(static_cast<HCERTSTORE>(extra.get()), caStore, 0, 0);

    LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(nullptr, cert, nullptr, static_cast<HCERTSTORE>(extra.get()),
                                 &para, 0, nullptr, &chain) ||
        !chain)
        return TlsCertificateNotTrusted;

    // A chain that ends in a certificate of the CA file is trusted as one that ends in the
    // system's roots; the policy is then told to accept that root. The chain's own verdict
    // is read here too: not every SSL policy refuses a chain that stops short of a root.
    DWORD policyFlags = 0;
    DWORD errors = chain->TrustStatus.dwErrorStatus;
    if (caStore && chain->cChain > 0) {
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
        if (simple->cElement > 0 && (errors & CERT_TRUST_IS_UNTRUSTED_ROOT) &&
            storeHolds(caStore, simple->rgpElement[simple->cElement - 1]->pCertContext)) {
            policyFlags |= CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG;
            errors &= ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
        }
    }
    // Revocation is not asked for (a mail client often cannot reach the lists).
    errors &= ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                                  CERT_TRUST_IS_OFFLINE_REVOCATION);
    if (errors != 0) {
        const int error = chainError(chain, errors, cert);
        CertFreeCertificateChain(chain);
        return error;
    }

    // The system's SSL policy checks the chain and a host name; an address is checked here
    // against the certificate's IP address entries, as host-name rules do not cover it.
    const std::vector<unsigned char> address = addressBytes(serverName);
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    if (policyFlags != 0) ssl.fdwChecks = kIgnoreUnknownCa;
    ssl.pwszServerName = address.empty() ? const_cast<wchar_t*>(serverName.c_str()) : nullptr;
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.dwFlags = policyFlags;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    const BOOL checked =
        CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status);
    CertFreeCertificateChain(chain);
    if (!checked) return TlsCertificateNotTrusted;
    if (status.dwError == static_cast<DWORD>(CERT_E_CN_NO_MATCH)) return TlsNameMismatch;
    if (status.dwError == static_cast<DWORD>(CERT_E_EXPIRED)) return TlsCertificateExpired;
    if (status.dwError != 0) return TlsCertificateNotTrusted;
    if (!address.empty() && !namesAddress(cert, address)) return TlsNameMismatch;
    if (address.empty() && !namesHost(cert, serverName)) return TlsNameMismatch;
    return 0;
}

// ---- The session ----

constexpr DWORD kModernProtocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;

constexpr DWORD kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                  ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                  ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                  ISC_REQ_MANUAL_CRED_VALIDATION;

class SchannelSession final : public Session {
  public:
    SchannelSession(SOCKET socket, CredHandle credentials, std::wstring serverName, Store caStore)
        : socket_(socket),
          credentials_(credentials),
          serverName_(std::move(serverName)),
          isAddress_(!addressBytes(serverName_).empty()),
          caStore_(std::move(caStore)) {}

    ~SchannelSession() override {
        if (haveContext_) DeleteSecurityContext(&context_);
        FreeCredentialsHandle(&credentials_);
    }

    Want handshake(int& error) override {
        error = 0;
        for (;;) {
            if (state_ == State::Failed) {
                error = failure_;
                return Want::Failed;
            }
            const int sent = flush();
            if (sent == kWouldBlock) return Want::Write;
            if (sent != 0) return fail(TlsClosedInHandshake, error);
            if (state_ != State::Handshaking) return Want::Nothing;
            if (needInput_) {
                const int got = receive();
                if (got == kWouldBlock) return Want::Read;
                if (got != 0) return fail(TlsClosedInHandshake, error);
                needInput_ = false;
            }
            const int step = handshakeStep();
            if (step != 0) return fail(step, error);
        }
    }

    int read(char* buffer, int size, Want& want, int& error) override {
        want = Want::Nothing;
        error = 0;
        if (state_ == State::Failed) return broken(want, error);
        if (size <= 0) return 0;
        flush();  // a reply to the server's handshake message may still wait
        for (;;) {
            if (!plain_.empty()) {
                const int n = std::min<int>(size, static_cast<int>(plain_.size()));
                std::memcpy(buffer, plain_.data(), static_cast<std::size_t>(n));
                plain_.erase(plain_.begin(), plain_.begin() + n);
                return n;
            }
            if (peerClosed_) return 0;
            if (!incoming_.empty() && !needInput_) {
                const int step = state_ == State::Handshaking ? handshakeStep() : decrypt();
                flush();
                if (step != 0) {
                    failure_ = kAborted;
                    state_ = State::Failed;
                    return broken(want, error);
                }
                continue;
            }
            const int got = receive();
            if (got == kWouldBlock) {
                want = Want::Read;
                error = kWouldBlock;
                return -1;
            }
            if (got == kEnded) return 0;  // closed without the closing alert: ended all the same
            if (got != 0) {
                want = Want::Failed;
                error = got;
                return -1;
            }
            needInput_ = false;
        }
    }

    int write(const char* bytes, int count, Want& want, int& error) override {
        want = Want::Nothing;
        error = 0;
        if (state_ == State::Failed) return broken(want, error);
        if (count <= 0) return 0;
        if (shutdownSent_ || peerClosed_) {
            want = Want::Failed;
            error = kShutDown;
            return -1;
        }
        // A record is handed over whole: a call that found the socket full returns −1 and
        // the same bytes come again, as with a plain socket that took nothing.
        if (inFlight_ == 0 && state_ == State::Handshaking) {
            // The server's handshake message is taken in by reading first.
            want = Want::Read;
            error = kWouldBlock;
            return -1;
        }
        if (inFlight_ == 0 && outgoing_.empty()) {
            const int chunk = std::min<int>(count, static_cast<int>(sizes_.cbMaximumMessage));
            const int sealed = encrypt(bytes, chunk);
            if (sealed != 0) {
                failure_ = kAborted;
                state_ = State::Failed;
                return broken(want, error);
            }
            inFlight_ = chunk;
        }
        const int sent = flush();
        if (sent == kWouldBlock) {
            want = Want::Write;
            error = kWouldBlock;
            return -1;
        }
        if (sent != 0) {
            want = Want::Failed;
            error = sent;
            return -1;
        }
        const int done = std::min(inFlight_, count);
        inFlight_ = 0;
        return done;
    }

    bool pending() const override {
        if (!plain_.empty()) return true;
        // A whole record already received: no socket notice will come for it.
        if (incoming_.size() < 5) return false;
        const std::size_t length = (static_cast<unsigned char>(incoming_[3]) << 8) |
                                   static_cast<unsigned char>(incoming_[4]);
        return incoming_.size() >= 5 + length;
    }

    void shutdown() override {
        if (state_ == State::Failed || shutdownSent_ || !haveContext_) return;
        shutdownSent_ = true;
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer control{sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, &control};
        if (ApplyControlToken(&context_, &controlDesc) != SEC_E_OK) return;
        SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
        DWORD attributes = 0;
        const SECURITY_STATUS rc =
            InitializeSecurityContextW(&credentials_, &context_, targetName(), request_, 0, 0,
                                       nullptr, 0, nullptr, &outDesc, &attributes, nullptr);
        if ((rc == SEC_E_OK || rc == SEC_I_CONTEXT_EXPIRED) && out.pvBuffer && out.cbBuffer > 0) {
            const char* token = static_cast<const char*>(out.pvBuffer);
            outgoing_.insert(outgoing_.end(), token, token + out.cbBuffer);
        }
        if (out.pvBuffer) FreeContextBuffer(out.pvBuffer);
        flush();  // one attempt: whatever the socket does not take now is dropped
    }

  private:
    enum class State { Handshaking, Open, Failed };
    static constexpr int kEnded = -1;                  // receive(): the server closed the stream
    static constexpr unsigned char kAlertRecord = 21;  // a TLS record's content type

    // The name Schannel sends (SNI) and files the session under: a host name only, as an
    // address is not sent as a server name.
    wchar_t* targetName() {
        return isAddress_ ? nullptr : const_cast<wchar_t*>(serverName_.c_str());
    }

    Want fail(int code, int& error) {
        state_ = State::Failed;
        failure_ = code;
        error = code;
        return Want::Failed;
    }

    static int broken(Want& want, int& error) {
        want = Want::Failed;
        error = kAborted;
        return -1;
    }

    // Sends what is waiting: 0 when all is out, kWouldBlock, or the socket's error.
    int flush() {
        while (!outgoing_.empty()) {
            const int n =
                ::send(socket_, outgoing_.data(),
                       static_cast<int>(std::min<std::size_t>(outgoing_.size(), 1 << 20)), 0);
            if (n == SOCKET_ERROR) return WSAGetLastError();
            outgoing_.erase(outgoing_.begin(), outgoing_.begin() + n);
        }
        return 0;
    }

    // One receive into the input: 0 when bytes came, kWouldBlock, kEnded, or the socket's
    // error.
    int receive() {
        char chunk[16 * 1024 + 512];
        const int n = ::recv(socket_, chunk, sizeof chunk, 0);
        if (n == 0) return kEnded;
        if (n == SOCKET_ERROR) return WSAGetLastError();
        incoming_.insert(incoming_.end(), chunk, chunk + n);
        return 0;
    }

    // What Schannel left unread of the input stays for the next call.
    void keepExtra(const SecBuffer& extra) {
        if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0 &&
            extra.cbBuffer <= incoming_.size()) {
            incoming_.erase(incoming_.begin(), incoming_.end() - extra.cbBuffer);
        } else {
            incoming_.clear();
        }
    }

    void queueToken(SecBuffer& token) {
        if (token.pvBuffer && token.cbBuffer > 0) {
            const char* bytes = static_cast<const char*>(token.pvBuffer);
            outgoing_.insert(outgoing_.end(), bytes, bytes + token.cbBuffer);
        }
        if (token.pvBuffer) FreeContextBuffer(token.pvBuffer);
        token.pvBuffer = nullptr;
    }

    // One call of the handshake (also for the server's handshake messages after it, such as
    // a TLS 1.3 ticket): 0, with needInput_ set when the next step needs more bytes, or a
    // TlsError.
    int handshakeStep() {
        SecBuffer in[2] = {
            {static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN, incoming_.data()},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        SecBuffer out[2] = {{0, SECBUFFER_TOKEN, nullptr}, {0, SECBUFFER_ALERT, nullptr}};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 2, out};
        DWORD attributes = 0;
        const SECURITY_STATUS rc = InitializeSecurityContextW(
            &credentials_, haveContext_ ? &context_ : nullptr, targetName(), request_, 0, 0,
            haveContext_ ? &inDesc : nullptr, 0, haveContext_ ? nullptr : &context_, &outDesc,
            &attributes, nullptr);
        const bool hadContext = haveContext_;
        if (rc == SEC_E_OK || rc == SEC_I_CONTINUE_NEEDED) haveContext_ = true;
        if (out[1].pvBuffer) FreeContextBuffer(out[1].pvBuffer);

        if (rc == SEC_E_INCOMPLETE_MESSAGE) {
            if (out[0].pvBuffer) FreeContextBuffer(out[0].pvBuffer);
            needInput_ = true;
            return 0;
        }
        // A failed step may still carry the alert that tells the server why.
        queueToken(out[0]);
        if (FAILED(rc)) {
            flush();
            if (rc == SEC_E_WRONG_PRINCIPAL) return TlsNameMismatch;
            if (rc == SEC_E_CERT_EXPIRED) return TlsCertificateExpired;
            if (rc == SEC_E_UNTRUSTED_ROOT || rc == SEC_E_CERT_UNKNOWN)
                return TlsCertificateNotTrusted;
            return TlsHandshakeFailed;
        }
        if (rc == SEC_I_INCOMPLETE_CREDENTIALS) {
            // The server asks for a client certificate: go on without one, once.
            if (request_ & ISC_REQ_USE_SUPPLIED_CREDS) return TlsHandshakeFailed;
            request_ |= ISC_REQ_USE_SUPPLIED_CREDS;
            return 0;
        }
        if (hadContext && in[1].BufferType == SECBUFFER_EXTRA) {
            keepExtra(in[1]);
        } else if (rc == SEC_I_CONTINUE_NEEDED || rc == SEC_E_OK) {
            incoming_.clear();
        }
        if (rc == SEC_I_CONTINUE_NEEDED) {
            needInput_ = incoming_.empty();
            return 0;
        }
        // SEC_E_OK: done, or a TLS 1.3 message after the handshake taken in. A TLS 1.2
        // renegotiation may have brought another certificate: it is checked again.
        needInput_ = false;
        if (established_ && (protocol_ & SP_PROT_TLS1_2_CLIENT) == 0) {
            state_ = State::Open;
            return 0;
        }
        // The credentials ask for TLS 1.2 at least, but a system may not honour the request.
        SecPkgContext_ConnectionInfo connection{};
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_CONNECTION_INFO, &connection) !=
                SEC_E_OK ||
            (connection.dwProtocol & kModernProtocols) == 0 ||
            QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
            outgoing_.clear();
            return TlsHandshakeFailed;
        }
        protocol_ = connection.dwProtocol;
        PCCERT_CONTEXT cert = nullptr;
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) !=
                SEC_E_OK ||
            !cert)
            return TlsCertificateNotTrusted;
        const int verdict =
            checkServerCertificate(cert, serverName_, static_cast<HCERTSTORE>(caStore_.get()));
        CertFreeCertificateContext(cert);
        if (verdict != 0) {
            outgoing_.clear();  // the handshake's last message must not confirm the server
            return verdict;
        }
        established_ = true;
        state_ = State::Open;
        return 0;
    }

    // Decrypts the next record of the input: 0 (with plaintext, the end, the server's
    // handshake message taken in, or needInput_ set), or non-zero when the stream is broken.
    int decrypt() {
        const bool alert = static_cast<unsigned char>(incoming_[0]) == kAlertRecord;
        SecBuffer buffers[4] = {
            {static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS rc = DecryptMessage(&context_, &desc, 0, nullptr);
        if (rc == SEC_E_INCOMPLETE_MESSAGE) {
            needInput_ = true;
            return 0;
        }
        if (rc != SEC_E_OK && rc != SEC_I_RENEGOTIATE && rc != SEC_I_CONTEXT_EXPIRED) return 1;
        const SecBuffer* extra = nullptr;
        bool data = false;
        for (const SecBuffer& b : buffers) {
            if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0) {
                const char* bytes = static_cast<const char*>(b.pvBuffer);
                plain_.insert(plain_.end(), bytes, bytes + b.cbBuffer);
                data = true;
            } else if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0) {
                extra = &b;
            }
        }
        if (extra) {
            keepExtra(*extra);
        } else {
            incoming_.clear();
        }
        // The closing alert. Some Schannels pass it as an empty record (SEC_E_OK); a TLS 1.2
        // alert record that yields nothing and no failure can only be that one, since this
        // client never asks for what a warning would refuse.
        if (rc == SEC_I_CONTEXT_EXPIRED || (rc == SEC_E_OK && alert && !data)) {
            peerClosed_ = true;  // the closing alert
            incoming_.clear();
            return 0;
        }
        if (rc == SEC_I_RENEGOTIATE) {
            // A handshake message from the server (a TLS 1.3 ticket or key update): the
            // context takes it in from the input that follows; Schannel answers if needed.
            state_ = State::Handshaking;
            return handshakeStep();
        }
        return 0;
    }

    // Seals `count` bytes as one record into the output.
    int encrypt(const char* bytes, int count) {
        const std::size_t header = sizes_.cbHeader;
        const std::size_t trailer = sizes_.cbTrailer;
        std::vector<char> record(header + static_cast<std::size_t>(count) + trailer);
        std::memcpy(record.data() + header, bytes, static_cast<std::size_t>(count));
        SecBuffer buffers[4] = {
            {static_cast<unsigned long>(header), SECBUFFER_STREAM_HEADER, record.data()},
            {static_cast<unsigned long>(count), SECBUFFER_DATA, record.data() + header},
            {static_cast<unsigned long>(trailer), SECBUFFER_STREAM_TRAILER,
             record.data() + header + count},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
        if (EncryptMessage(&context_, 0, &desc, 0) != SEC_E_OK) return 1;
        const std::size_t total = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
        // The trailer may be shorter than its room: the three parts are put side by side.
        std::memmove(record.data() + buffers[0].cbBuffer, buffers[1].pvBuffer, buffers[1].cbBuffer);
        std::memmove(record.data() + buffers[0].cbBuffer + buffers[1].cbBuffer, buffers[2].pvBuffer,
                     buffers[2].cbBuffer);
        outgoing_.insert(outgoing_.end(), record.begin(), record.begin() + total);
        return 0;
    }

    SOCKET socket_;
    CredHandle credentials_;
    CtxtHandle context_{};
    bool haveContext_ = false;
    bool established_ = false;
    DWORD protocol_ = 0;  // SP_PROT_..._CLIENT of the handshake  // the handshake is done and the
                          // server's certificate good
    std::wstring serverName_;
    bool isAddress_;
    Store caStore_;
    DWORD request_ = kContextRequest;
    SecPkgContext_StreamSizes sizes_{};
    State state_ = State::Handshaking;
    int failure_ = 0;
    bool needInput_ = false;
    bool peerClosed_ = false;
    bool shutdownSent_ = false;
    int inFlight_ = 0;            // plaintext bytes of the record in outgoing_, not yet told
    std::vector<char> incoming_;  // received, not yet taken by Schannel
    std::vector<char> outgoing_;  // for the socket: tokens and records
    std::vector<char> plain_;     // decrypted, not yet read
};

// Client credentials for TLS 1.2 and later with the server's certificate left to us. The
// newer structure first (it is how TLS 1.3 is offered); a system that does not know it
// takes the older one, with TLS 1.3 where the system has it.
bool acquireCredentials(CredHandle& credentials) {
    TimeStamp expiry{};
    const DWORD flags =
        SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
    TLS_PARAMETERS parameters{};
    parameters.grbitDisabledProtocols =
        SP_PROT_SSL2_CLIENT | SP_PROT_SSL3_CLIENT | SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_1_CLIENT;
    SCH_CREDENTIALS modern{};
    modern.dwVersion = SCH_CREDENTIALS_VERSION;
    modern.dwFlags = flags;
    modern.cTlsParameters = 1;
    modern.pTlsParameters = &parameters;
    if (AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                  nullptr, &modern, nullptr, nullptr, &credentials,
                                  &expiry) == SEC_E_OK)
        return true;
    for (DWORD protocols : {kModernProtocols, static_cast<DWORD>(SP_PROT_TLS1_2_CLIENT)}) {
        SCHANNEL_CRED older{};
        older.dwVersion = SCHANNEL_CRED_VERSION;
        older.grbitEnabledProtocols = protocols;
        older.dwFlags = flags;
        if (AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W),
                                      SECPKG_CRED_OUTBOUND, nullptr, &older, nullptr, nullptr,
                                      &credentials, &expiry) == SEC_E_OK)
            return true;
    }
    return false;
}

}  // namespace

std::u16string CheckCaFile(const std::string& caFile) {
    if (!loadCaFile(caFile)) return u"PEM の証明書として読めないか、証明書を含みません";
    return {};
}

std::unique_ptr<Session> createSession(int socket, const std::string& serverName,
                                       const std::string& caFile, int& error) {
    error = TlsSetupFailed;
    Store caStore;
    if (!caFile.empty()) {
        caStore = loadCaFile(caFile);
        if (!caStore) return nullptr;
    }
    CredHandle credentials{};
    if (!acquireCredentials(credentials)) return nullptr;
    error = 0;
    return std::make_unique<SchannelSession>(static_cast<SOCKET>(static_cast<unsigned>(socket)),
                                             credentials, wide(serverName), std::move(caStore));
}

}  // namespace hikyaku::tls
