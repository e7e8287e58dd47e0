#pragma once

// sigrok sessions as other programs write them, made here entry by entry.

#include <zip.h>

#include <ostream>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "protocol/SampleRate.h"

namespace Varnel {

// For gtest's messages: "8000000 Hz".
inline void PrintTo(const SampleRate& rate, std::ostream* out) {
    *out << rate.Text() << " Hz";
}

namespace Testing {

// A sigrok session as another program writes it: the given entries only.
inline std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, data] : entries) {
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, data.data(), data.size(), 0), 0);
    }
    zip_close(zip);
    zip_stat_t st;
    zip_source_stat(buffer, &st);
    std::string out(st.size, '\0');
    zip_source_open(buffer);
    zip_source_read(buffer, out.data(), st.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    return out;
}

inline std::string Floats(const std::vector<float>& values) {
    std::string out(values.size() * 4, '\0');
    std::memcpy(out.data(), values.data(), out.size());  // the test machines are little-endian
    return out;
}

}  // namespace Testing
}  // namespace Varnel
