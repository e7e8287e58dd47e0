#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "serial/SerialPort.h"

namespace Varnel::Testing {

// Bytes reach the port in pieces and one read may come back empty after its
// short time-out, so up to `maxReads` reads collect `count` bytes; fewer come
// back only when the port fails or the other side stays silent.
inline std::vector<std::uint8_t> ReadFromPort(SerialPort& port, std::size_t count,
                                              int maxReads = 500) {
    std::vector<std::uint8_t> data;
    for (int attempt = 0; attempt < maxReads && data.size() < count; ++attempt) {
        std::uint8_t chunk[256];
        const int n =
            port.Read(chunk, static_cast<int>(std::min(sizeof(chunk), count - data.size())));
        if (n < 0) {
            break;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

// What a port must do once closed, on every platform: report it, refuse every
// transfer and the configuration, and take a second Close without harm.
inline void ExpectClosedAfterClosingTwice(SerialPort& port) {
    port.Close();
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Name(), "");
    std::uint8_t byte = 0x55;
    EXPECT_EQ(port.Read(&byte, 1), -1);
    EXPECT_EQ(port.Write(&byte, 1), -1);
    EXPECT_FALSE(port.Configure(115200, 8, 1, true));
    EXPECT_EQ(port.LastError(), "Port not open");
    port.PurgeInput();
}

}  // namespace Varnel::Testing
