// Any text read as a settings file, written back and read again must give the
// same record, and writing that record again must give the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/SettingsFile.h"
#include "support/SettingsRecordLoad.h"

namespace {

// The line format has no escapes, and a reader takes one carriage return off
// each line end as text mode does: a value that itself ends in one cannot
// survive a save. No value the program writes does (port names are COMn, the
// frequency fields are single-line controls), so such inputs prove nothing.
bool EndsInCarriageReturn(const std::string& value) {
    return !value.empty() && value.back() == '\r';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Varnel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SettingsRecord first = Testing::LoadRecord(text);
    if (EndsInCarriageReturn(first.comPort) || EndsInCarriageReturn(first.sigGen1Freq) ||
        EndsInCarriageReturn(first.sigGen2Freq)) {
        return 0;
    }
    for (const std::string_view eol : {std::string_view("\n"), std::string_view("\r\n")}) {
        const std::string saved = WriteSettings(first, eol);
        int unknownKeys = 0;
        const SettingsRecord second = Testing::LoadRecord(saved, &unknownKeys);
        if (unknownKeys != 0 || Testing::RecordFields(second) != Testing::RecordFields(first) ||
            WriteSettings(second, eol) != saved) {
            std::abort();
        }
    }
    return 0;
}
