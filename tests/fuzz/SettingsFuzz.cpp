// Any text read as a settings file, written back and read again must give the
// same record, and writing that record again must give the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/SettingsFile.h"
#include "support/SettingsRecordLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Varnel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SettingsRecord first = Testing::LoadRecord(text);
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
