// SPDX-License-Identifier: MIT
#pragma once
// The send job's phase (signed 16-bit), shared by the send window and the conversation.

#include <cstdint>

namespace hikyaku {

enum JobPhase : std::int16_t {
    PhaseIdle = 10,          // no connection attempt running: connected, or sockets closed
    PhaseDisconnected = 30,  // the server closed the connection
    PhaseConnecting = 110,   // connect request out, waiting for the connect notice
    PhaseConversing = 210,   // a command is out, waiting for the reply
    PhaseSendingBody = 300,  // message lines are out, waiting until the socket takes more
    PhaseFailed = 1000,      // a stage failed
};

}  // namespace hikyaku
