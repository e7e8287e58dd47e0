// Any text read as a reference trace file, written back and read again must
// give the same trace; read as math.cfg, the same choices; read as a math
// expression, when it is one, settings whose own expression reads back to
// them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/MathTrace.h"
#include "analysis/ReferenceTrace.h"
#include "display/PlotExtras.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Varnel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ReferenceRead first = DecodeReference(text);
    if (first.reference) {
        const ReferenceRead second = DecodeReference(EncodeReference(*first.reference));
        if (!second.reference || !(*second.reference == *first.reference)) std::abort();
    } else if (first.error.empty()) {
        std::abort();  // a refusal always says why
    }
    const ExtrasView options = ReadMathOptions(text);
    if (!(ReadMathOptions(WriteMathOptions(options)) == options)) std::abort();
    std::string error;
    if (const auto math = ParseMathExpression(text.substr(0, 64), error)) {
        std::string again;
        const auto back = ParseMathExpression(MathExpression(*math), again);
        if (!back || *back != *math) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
