#pragma once
// The line speeds termios offers, by their rate in bits per second.

#include <termios.h>

#include <cstdint>

namespace serial {

// The termios speed of `baudrate`; throws std::invalid_argument for a rate without one.
speed_t speedOfBaudrate(std::uint32_t baudrate);

}  // namespace serial
