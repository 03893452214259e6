// SPDX-License-Identifier: MIT
#include "job_scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>

namespace jobtest {

namespace {

// Plays the server's side of a dialogue from a text script. The constructor opens the listening
// socket and starts a thread in run(), which takes one client and carries out the script step by
// step. Received bytes collect in buffer_, from which readLine() and readData() cut what their
// step needs and leave the rest for the next one. The thread writes its records under mutex_ and
// the accessors copy them under the same lock; a test calls finish() first to see them complete.
// Two helpers at the end provide a port that refuses and one that never answers.
constexpr int StepTimeoutMs = 15000;

// The caller owns the returned descriptor; `port` comes back in host byte order.
int listenOnLoopback(int backlog, std::uint16_t& port, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Set before listen, so that accepted connections start with the small window.
    if (receiveBuffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, backlog);
    // The address was bound with port 0, which lets the system choose a free one; getsockname
    // reads back the choice, so tests running side by side do not collide.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE that would end the test program. A failure returns
// silently.
void sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

// The socket listens and port_ is set before the thread starts, so a client may connect at once,
// even before run() reaches accept.
ScriptedServer::ScriptedServer(std::string script) : script_(std::move(script)) {
    const bool slow = script_.find("\nL: ") != std::string::npos;
    listener_ = listenOnLoopback(4, port_, slow ? 16384 : 0);
    thread_ = std::thread([this] { run(); });
}

// stop_ comes first so that an idle thread gives up soon, and the join comes before the close
// because run() still uses listener_.
ScriptedServer::~ScriptedServer() {
    stop_ = true;
    finish();
    if (listener_ >= 0) ::close(listener_);
}

// Does not set stop_, so the dialogue runs to its own end. Calling it again is harmless: a joined
// thread is no longer joinable.
void ScriptedServer::finish() {
    if (thread_.joinable()) thread_.join();
}

void ScriptedServer::stop() {
    stop_ = true;
    finish();
}

std::vector<std::string> ScriptedServer::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}
std::string ScriptedServer::data() const {
    std::lock_guard lock(mutex_);
    return data_;
}
std::string ScriptedServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}
std::vector<std::string> ScriptedServer::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

// Returns true as soon as one recv has brought bytes. False covers timeout, stop, error and a
// closed connection alike. The lock is taken only after recv, so the accessors never wait on the
// network.
bool ScriptedServer::fill(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        // Waits in slices of at most 100 ms so that stop_ is noticed: with 15000 ms left it polls
        // for 100, with 40 left for 40.
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<long>(left, 100)));
        if (rc < 0) return false;
        if (rc == 0) {
            if (stop_) return false;
            continue;
        }
        char chunk[65536];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        std::lock_guard lock(mutex_);
        buffer_.append(chunk, static_cast<std::size_t>(n));
        received_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

// With "HELO a\r\nMAIL" in the buffer the line is "HELO a" and "MAIL" stays for the next call. The
// line end is dropped.
bool ScriptedServer::readLine(int fd, std::string& line) {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            const std::size_t end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return true;
            }
        }
        if (!fill(fd, StepTimeoutMs)) return false;
    }
}

bool ScriptedServer::readData(int fd, std::string& data, long bytesPerSecond) {
    for (;;) {
        if (bytesPerSecond > 0) {
            if (stop_) return false;
            // A tenth of the rate every tenth of a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // A rate of 400000 gives 40000 bytes per round; max keeps rates below 10 from asking
            // for zero bytes, which recv would report like a closed connection.
            std::vector<char> chunk(static_cast<std::size_t>(std::max(1L, bytesPerSecond / 10)));
            // Must not block, or the pace would depend on the client; a negative result just means
            // another round.
            const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
            if (n == 0) return false;
            if (n > 0) {
                std::lock_guard lock(mutex_);
                buffer_.append(chunk.data(), static_cast<std::size_t>(n));
                received_.append(chunk.data(), static_cast<std::size_t>(n));
            }
        }
        {
            std::lock_guard lock(mutex_);
            const std::size_t end = buffer_.find("\r\n.\r\n");
            if (end != std::string::npos) {
                // The five bytes are the end mark itself: "Hi\r\n.\r\nQUIT\r\n" yields
                // "Hi\r\n.\r\n" and leaves "QUIT\r\n" for a C: step.
                data = buffer_.substr(0, end + 5);
                buffer_.erase(0, end + 5);
                return true;
            }
        }
        if (bytesPerSecond > 0) continue;
        if (!fill(fd, StepTimeoutMs)) return false;
    }
}

void ScriptedServer::run() {
    pollfd p{listener_, POLLIN, 0};
    int waited = 0;
    // Looks at stop_ between polls, so a test in which no client comes can end early.
    while (::poll(&p, 1, 100) == 0) {
        waited += 100;
        if (stop_ || waited > StepTimeoutMs) return;
    }
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    connected_ = true;
    // Without TCP_NODELAY a small reply, such as the next piece of a P: step, could be held back
    // until the client acknowledges the last one.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    auto problem = [this](const std::string& text) {
        std::lock_guard lock(mutex_);
        problems_.push_back(text);
    };

    bool closed = false;
    std::istringstream steps(script_);
    std::string step;
    while (!closed && std::getline(steps, step)) {
        if (step.empty()) continue;
        const char op = step[0];
        // Skips the letter, colon and space: "S: 220 ready" gives "220 ready", and "X:" gives an
        // empty text.
        const std::string arg = step.size() > 3 ? step.substr(3) : std::string();
        switch (op) {
            case 'S':
                sendAll(fd, arg + "\r\n");
                break;
            case 'P':
                sendAll(fd, arg);
                break;
            case 'W':
                std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg)));
                break;
            case 'C': {
                std::string line;
                if (!readLine(fd, line)) {
                    problem("no line where \"" + arg + "\" was expected");
                    closed = true;
                    break;
                }
                {
                    std::lock_guard lock(mutex_);
                    lines_.push_back(line);
                }
                // "HELO *" becomes the prefix "HELO ", and rfind from position 0 matches only at
                // the start of the line. A mismatch is noted but the dialogue goes on, unlike a
                // missing line, which ends it.
                const bool prefix = !arg.empty() && arg.back() == '*';
                const std::string want = prefix ? arg.substr(0, arg.size() - 1) : arg;
                if (prefix ? line.rfind(want, 0) != 0 : line != want) {
                    problem("expected \"" + arg + "\", got \"" + line + "\"");
                }
                break;
            }
            case 'D':
            case 'L': {
                std::string data;
                if (!readData(fd, data, op == 'L' ? std::stol(arg) : 0)) {
                    problem("the message data did not end");
                    closed = true;
                    break;
                }
                std::lock_guard lock(mutex_);
                data_ = data;
                break;
            }
            case 'X':
                closed = true;
                break;
            case 'R': {
                // Lingering for zero seconds makes the close at the end of run() drop unsent data
                // and send RST instead of FIN.
                linger l{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                closed = true;
                break;
            }
            case 'Q':
                // Whatever still arrives is kept in received_, so a test can see bytes sent after
                // the script. Each arrival starts a new timeout.
                while (fill(fd, StepTimeoutMs)) {
                }
                closed = true;
                break;
            default:
                problem("unknown step " + step);
                break;
        }
    }
    if (!closed) {
        // Wait for the client to hang up (it never sends QUIT).
        while (fill(fd, StepTimeoutMs)) {
        }
    }
    ::close(fd);
}

// Binds a port only to learn a free number, then closes it, so a connection there is refused.
std::uint16_t ClosedPort() {
    std::uint16_t port = 0;
    const int fd = listenOnLoopback(1, port);
    ::close(fd);
    return port;
}

// Never accepts. With a backlog of 0 the four fillers use up the queue, and a later connection
// gets no answer.
StalledListener::StalledListener() {
    listener_ = listenOnLoopback(0, port_);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, since connects beyond the queue's room would otherwise hang the
        // constructor.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers_.push_back(fd);
    }
    // Gives the fillers' handshakes time to take their places before a test connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

StalledListener::~StalledListener() {
    for (int fd : fillers_) ::close(fd);
    ::close(listener_);
}

}  // namespace jobtest
