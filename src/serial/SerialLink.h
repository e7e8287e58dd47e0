#pragma once

#include <cstdint>

namespace Varnel {

// What the acquisition cycle needs from a serial line. SerialPort is the real
// one; tests drive the cycle through a fake without a device or a clock.
class SerialLink {
public:
    virtual ~SerialLink() = default;

    virtual bool IsOpen() const = 0;
    // Hands over what the driver has already received, at most `count` bytes,
    // without waiting for more: 0 when nothing is there, -1 on failure.
    virtual int ReadAvailable(std::uint8_t* buffer, int count) = 0;
    // Returns the bytes written or -1.
    virtual int Write(const std::uint8_t* buffer, int count) = 0;
    // Drops whatever the driver has received and not yet handed over.
    virtual void PurgeInput() = 0;
    // True once a read or write has found the device gone (a pulled cable, a
    // closed pseudo-terminal) rather than merely failing; cleared by reopening.
    virtual bool DeviceGone() const = 0;
};

}  // namespace Varnel
