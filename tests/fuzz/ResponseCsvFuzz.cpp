// Any text read as a saved frequency response is a sweep or a reason; a
// sweep read is written and read again to the same points.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "response/ResponseCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Varnel;
    const ResponseCsvRead r =
        ReadResponseCsv(std::string(reinterpret_cast<const char*>(data), size));
    if (!r.Ok()) return 0;
    if (r.response.points.empty()) std::abort();
    for (std::size_t i = 0; i < r.response.points.size(); ++i) {
        const ResponsePoint& p = r.response.points[i];
        if (!(p.frequencyHz > 0.0) || !std::isfinite(p.gainDb) || !std::isfinite(p.phaseDeg))
            std::abort();
        if (i > 0 && !(p.frequencyHz > r.response.points[i - 1].frequencyHz)) std::abort();
    }
    // Written at the file's precision, read back: the same number of points,
    // the same validity and reasons.
    const ResponseCsvRead again =
        ReadResponseCsv(ResponseCsvText(r.response.facts, r.response.points));
    if (!again.Ok()) {
        // Frequencies closer than the file's millihertz may merge when written.
        for (std::size_t i = 1; i < r.response.points.size(); ++i)
            if (r.response.points[i].frequencyHz - r.response.points[i - 1].frequencyHz < 0.002)
                return 0;
        std::abort();
    }
    if (again.response.points.size() != r.response.points.size()) std::abort();
    for (std::size_t i = 0; i < r.response.points.size(); ++i) {
        if (again.response.points[i].valid != r.response.points[i].valid) std::abort();
    }
    return 0;
}
