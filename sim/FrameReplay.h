#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BoardModel.h"
#include "capture/CaptureFile.h"
#include "capture/SampleCsvReader.h"

namespace Varnel::Sim {

// Frames of a saved capture or recording, sent in place of the simulated
// signals: each request gets the file's next frame, and after the last one
// the file starts over. A recording is read a frame at a time, so a file of
// hours costs no more memory than one frame.
class FrameReplay {
public:
    // False, with `error` saying why, when the file holds no frame to send.
    bool Open(const std::filesystem::path& path, std::string& error);
    // Appends the next frame as the board sends it: header, then the sample pairs.
    void BuildFrame(std::vector<std::uint8_t>& out);
    // Whether the frames are another instrument's (a rate and a scale the
    // board's header cannot carry): those are played into the inputs as an
    // outside signal, digitised at the board's own range and sweep.
    bool Foreign() const;
    // The next frame as that signal, in volts at the board's input.
    std::shared_ptr<const RecordedInput> NextInput();

private:
    std::optional<SavedFrame> NextFromFile();

    std::filesystem::path m_path;
    bool m_single = false;  // a sigrok session: its one frame every time
    std::optional<SavedFrame> m_next;
    std::shared_ptr<const RecordedInput> m_input;  // of a session's one frame, made once
    std::unique_ptr<std::ifstream> m_in;
    std::unique_ptr<SampleCsvReader> m_reader;
};

}  // namespace Varnel::Sim
