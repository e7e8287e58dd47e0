// The catalogs in the source tree against the languages the window offers
// (read from the source tree's path, which only the POSIX builds can reach).
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/Languages.h"

namespace Varnel {
namespace {

TEST(LanguageCatalogs, EachOneOfferedHasACatalogAndANameOfItsOwn) {
    const std::filesystem::path po = std::filesystem::path(VARNEL_SOURCE_DIR) / "po";
    std::set<std::string> names;
    for (const Language& language : Languages()) {
        EXPECT_TRUE(names.insert(language.ownName).second) << language.ownName;
        if (!language.listed || language.code == std::string(kEnglish)) continue;
        EXPECT_TRUE(std::filesystem::is_regular_file(po / (std::string(language.code) + ".po")))
            << language.code;
    }
    // And each catalog is offered.
    for (const auto& entry : std::filesystem::directory_iterator(po)) {
        if (entry.path().extension() != ".po") continue;
        const Language* language = FindLanguage(entry.path().stem().string());
        ASSERT_NE(language, nullptr) << entry.path();
        EXPECT_TRUE(language->listed) << entry.path();
    }
    EXPECT_EQ(Languages().front().code, std::string(kEnglish));
    EXPECT_EQ(FindLanguage("pt_BR")->ownName, std::string("Português (Brasil)"));
}

}  // namespace
}  // namespace Varnel
