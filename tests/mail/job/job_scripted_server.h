// SPDX-License-Identifier: MIT
#pragma once
// A scripted SMTP server on 127.0.0.1 for the job's tests. It runs on a thread of its
// own (so the job's event loop in the test's thread is never blocked), accepts one
// connection and replays one dialogue, a line per step:
//
//   S: 220 ready     send "220 ready" CR LF
//   P: 220-part      send "220-part" without a line end (a reply in pieces)
//   C: HELO *        read one line from the client and record it; "*" at the end
//                    matches any rest, otherwise the line must match exactly
//   D:               read the message data up to and including CR LF "." CR LF
//   L: 400000        the same, reading at most 400 000 bytes a second (a slow server;
//                    its receive buffer is kept small, so the client's send queue fills)
//   W: 200           wait 200 ms
//   X:               close the connection
//   R:               reset the connection (RST)
//   Q:               stay silent until the client closes the connection
//
// After the last step the server waits for the client to close. Every wait is bounded,
// so a test that goes wrong fails instead of hanging.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jobtest {

class ScriptedServer {
  public:
    explicit ScriptedServer(std::string script);
    ~ScriptedServer();

    std::uint16_t port() const { return port_; }

    // Waits for the dialogue to end (the client closed, or the script ran out).
    void finish();
    // Ends at once when no connection has come (for tests where none may come).
    void stop();

    // After finish(): the lines the client sent for C: steps, the data of the D: step,
    // every byte received, whether a connection came at all, and what did not match.
    std::vector<std::string> lines() const;
    std::string data() const;
    std::string received() const;
    bool connected() const { return connected_; }
    std::vector<std::string> problems() const;

  private:
    void run();
    bool readLine(int fd, std::string& line);
    bool readData(int fd, std::string& data, long bytesPerSecond = 0);
    bool fill(int fd, int timeoutMs);

    std::string script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string buffer_;  // received, not yet consumed by a step
    std::string received_;
    std::vector<std::string> lines_;
    std::string data_;
    std::vector<std::string> problems_;
};

// A port on 127.0.0.1 where nothing listens.
std::uint16_t ClosedPort();

// A listening socket whose queue is full, so that a connection to it stays pending.
class StalledListener {
  public:
    StalledListener();
    ~StalledListener();
    std::uint16_t port() const { return port_; }

  private:
    int listener_ = -1;
    std::vector<int> fillers_;
    std::uint16_t port_ = 0;
};

}  // namespace jobtest
