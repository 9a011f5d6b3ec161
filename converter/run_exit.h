// One way out of a converter run: the exit code travels up as an exception,
// so every open file is closed and every half-written output deleted on the
// way, and the key wait runs once, at the top.
#pragma once

namespace kodaris {

// Thrown after the exit's message has been written.
struct RunExit {
    int code;
};

}  // namespace kodaris
