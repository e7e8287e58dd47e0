#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/AtomicFileDetail.h"

namespace Varnel {

// A fresh folder per test holding the target "config.cfg".
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("varnel-atomic-" + TempFileSuffix() + "-" + info->name());
        ASSERT_TRUE(std::filesystem::create_directory(m_dir));
        m_target = m_dir / "config.cfg";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    void WriteOld(const std::string& text) { std::ofstream(m_target, std::ios::binary) << text; }

    // Names of everything in the folder, so a stray temporary file shows up.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_target;
};

}  // namespace Varnel
