/*
 * Builds register records: the shorter constructors pass to the full one, which defaults the
 * direction to read and zeroes the other fields.
 */
#include "krx520_device_library/Register.h"

namespace krx520_device_library {

Register::Register() : Register(DIRECTION_READ, 0, 0, 0) {}

Register::Register(unsigned module, unsigned address, unsigned value)
    : Register(DIRECTION_READ, module, address, value) {}

// Status always starts at 0; decodeFrame sets it afterwards from the received byte.
Register::Register(CommunicationDirection direction, unsigned module, unsigned address,
                   unsigned value)
    : direction(direction), module(module), status(0), address(address), value(value) {}

}  // namespace krx520_device_library
