/* SPDX-License-Identifier: MIT */
/* An SMTP sink for the benchmarks: takes STARTTLS (OpenSSL), every envelope and every
 * message, and keeps nothing. One connection at a time, blocking, large reads, so that
 * the client being timed sets the pace and not the sink.
 *
 *   tls_sink CERT KEY     prints the port it listens on (127.0.0.1) and serves until
 *                         it is killed
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

enum { BUFFER = 256 * 1024 };

struct Peer {
    int fd;
    SSL* ssl;
    char in[BUFFER];
    size_t have; /* bytes in `in` not yet taken */
};

static long receive(struct Peer* p, char* to, size_t room) {
    if (p->ssl) {
        int n = SSL_read(p->ssl, to, (int)room);
        return n > 0 ? n : -1;
    }
    ssize_t n = read(p->fd, to, room);
    return n > 0 ? n : -1;
}

static int say(struct Peer* p, const char* line) {
    size_t n = strlen(line);
    if (p->ssl) return SSL_write(p->ssl, line, (int)n) == (int)n ? 0 : -1;
    return write(p->fd, line, n) == (ssize_t)n ? 0 : -1;
}

/* One command line (CR LF taken off) into `line`; -1 when the client has gone. */
static int command(struct Peer* p, char* line, size_t room) {
    for (;;) {
        char* end = memchr(p->in, '\n', p->have);
        if (end) {
            size_t n = (size_t)(end - p->in) + 1;
            size_t keep = n - 1 < room - 1 ? n - 1 : room - 1;
            memcpy(line, p->in, keep);
            if (keep && line[keep - 1] == '\r') --keep;
            line[keep] = 0;
            memmove(p->in, p->in + n, p->have - n);
            p->have -= n;
            return 0;
        }
        if (p->have == sizeof p->in) p->have = 0; /* an endless line: dropped */
        long got = receive(p, p->in + p->have, sizeof p->in - p->have);
        if (got < 0) return -1;
        p->have += (size_t)got;
    }
}

/* Reads the message up to and with the line "." and drops it. */
static int message(struct Peer* p) {
    static const char end[] = "\r\n.\r\n";
    /* The message starts on a new line, so the CR LF before its first line is assumed. */
    char window[BUFFER + 4] = "\r\n";
    size_t carried = 2;
    for (;;) {
        if (p->have == 0) {
            long got = receive(p, p->in, sizeof p->in);
            if (got < 0) return -1;
            p->have = (size_t)got;
        }
        memcpy(window + carried, p->in, p->have);
        size_t n = carried + p->have;
        char* at = memmem(window, n, end, 5);
        if (at) {
            size_t used = (size_t)(at + 5 - window) - carried;
            memmove(p->in, p->in + used, p->have - used);
            p->have -= used;
            return 0;
        }
        carried = n < 4 ? n : 4;
        memmove(window, window + n - carried, carried);
        p->have = 0;
    }
}

static void serve(int fd, SSL_CTX* context) {
    static struct Peer p;
    char line[1024];
    p.fd = fd;
    p.ssl = NULL;
    p.have = 0;
    if (say(&p, "220 sink ESMTP\r\n")) return;
    while (command(&p, line, sizeof line) == 0) {
        const char* reply = "250 OK\r\n";
        if (!strncasecmp(line, "EHLO", 4))
            reply = p.ssl ? "250-sink\r\n250 8BITMIME\r\n"
                          : "250-sink\r\n250-8BITMIME\r\n250 STARTTLS\r\n";
        else if (!strncasecmp(line, "STARTTLS", 8) && !p.ssl) {
            if (say(&p, "220 go ahead\r\n")) break;
            p.ssl = SSL_new(context);
            SSL_set_fd(p.ssl, fd);
            p.have = 0;
            if (SSL_accept(p.ssl) != 1) break;
            continue;
        } else if (!strncasecmp(line, "DATA", 4)) {
            if (say(&p, "354 go on\r\n") || message(&p)) break;
        } else if (!strncasecmp(line, "QUIT", 4)) {
            say(&p, "221 bye\r\n");
            break;
        }
        if (say(&p, reply)) break;
    }
    if (p.ssl) {
        SSL_shutdown(p.ssl);
        SSL_free(p.ssl);
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: tls_sink CERT KEY\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_chain_file(context, argv[1]) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, argv[2], SSL_FILETYPE_PEM) != 1) {
        ERR_print_errors_fp(stderr);
        return 1;
    }
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, (struct sockaddr*)&address, sizeof address) || listen(listener, 8) ||
        getsockname(listener, (struct sockaddr*)&address, &length)) {
        perror("tls_sink");
        return 1;
    }
    printf("%d\n", ntohs(address.sin_port));
    fflush(stdout);
    for (;;) {
        int fd = accept(listener, NULL, NULL);
        if (fd < 0) continue;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        serve(fd, context);
        close(fd);
    }
}
