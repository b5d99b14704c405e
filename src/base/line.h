#pragma once
// The line to the controllers as a feature sees it: one request at a time,
// written whole. A failed write throws the port's error (see link/serial_port.h).
#include <array>
#include <cstdint>

namespace kvt {

// '@', address, letter, sub-code, four argument bytes (the frame's body).
using Payload = std::array<std::uint8_t, 8>;

class Line {
public:
    virtual ~Line() = default;
    // Transmits one payload as one ten-byte write.
    virtual void send(const Payload& payload) = 0;

protected:
    Line() = default;
    Line(const Line&) = default;
    Line& operator=(const Line&) = default;
};

}  // namespace kvt
