/*
 * Checks the language helpers on plain strings and paths, without making a window. The saved
 * choice is read and written back, a system locale is matched to a language code, a decimal mark
 * is put into a text, and the catalog folders are listed in order. The tests share no state, so
 * they can run in any order.
 */
#include "app/Languages.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace Varnel {
namespace {

TEST(Languages, TheLanguageFileNamesOneWeHaveOrNone) {
    struct Case {
        const char* text;
        std::optional<std::string> code;
    };
    // A code must match exactly, case included, while extra spaces, a CR before the line end, a
    // missing last newline and an unrelated line before it do no harm.
    const Case cases[] = {
        {"Language de\n", "de"},
        {"  Language   pt_BR  \r\n", "pt_BR"},
        {"Other 1\nLanguage zh_CN", "zh_CN"},
        {"Language en\n", "en"},
        {"Language en_XA\n", "en_XA"},  // the test language may be chosen by hand
        // Unknown, misspelt or empty: none, and the window is in English.
        {"Language xx\n", std::nullopt},
        {"Language pt\n", std::nullopt},
        {"Language DE\n", std::nullopt},
        {"Language\n", std::nullopt},
        {"", std::nullopt},
        {"\xFF\xFE garbage", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadLanguageChoice(c.text), c.code) << c.text;
}

TEST(Languages, EveryLanguageIsWrittenAsItIsReadBack) {
    for (const Language& language : Languages()) {
        EXPECT_EQ(ReadLanguageChoice(WriteLanguageChoice(language.code)), language.code);
    }
    // The round trip alone would still pass if reader and writer changed their format together, so
    // this pins the exact text.
    EXPECT_EQ(WriteLanguageChoice("de"), "Language de\n");
}

TEST(Languages, TheSystemsLocaleFindsTheCatalogThatFitsOrEnglish) {
    struct Case {
        const char* locale;
        const char* code;
    };
    // Unlike in the language file, a near match counts: pt_PT gets pt_BR. Chinese goes by region
    // or script, so zh_SG gets zh_CN but zh_TW gets English. A system locale of en_XA gives en,
    // not the test language.
    const Case cases[] = {
        {"de_DE.UTF-8", "de"},
        {"de_AT", "de"},
        {"de-CH", "de"},
        {"es_MX.utf8", "es"},
        {"fr_CA", "fr"},
        {"it_IT@euro", "it"},
        {"pl_PL", "pl"},
        {"pt_BR", "pt_BR"},
        {"pt-BR", "pt_BR"},
        {"pt_PT", "pt_BR"},
        {"zh_CN.GB2312", "zh_CN"},
        {"zh_SG", "zh_CN"},
        {"zh-Hans-CN", "zh_CN"},
        {"zh_TW", "en"},
        {"zh_HK", "en"},
        {"zh-Hant", "en"},
        {"en_US", "en"},
        {"en_XA", "en"},
        {"sv_SE", "en"},
        {"ru_RU", "en"},
        {"C", "en"},
        {"POSIX", "en"},
        {"", "en"},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchSystemLanguage(c.locale), c.code) << c.locale;
}

TEST(Languages, NumbersForTheStripTakeTheLanguagesDecimalMark) {
    struct Case {
        const char* text;
        char mark;
        const char* shown;
    };
    // In "62.5" the point has a digit on both sides and changes; in ".5 and 5." each point lacks
    // one and stays.
    const Case cases[] = {
        {"0.50V", ',', "0,50V"},
        {"62.5 uSec/div", ',', "62,5 uSec/div"},
        {"4.8V", '.', "4.8V"},
        {"X-Y", ',', "X-Y"},
        {"10x", ',', "10x"},
        {"Sq 10%", ',', "Sq 10%"},
        // Only a point between digits is a decimal point.
        {".5 and 5.", ',', ".5 and 5."},
        {"Save Preset...", ',', "Save Preset..."},
    };
    for (const Case& c : cases) EXPECT_EQ(WithDecimalMark(c.text, c.mark), c.shown) << c.text;
}

TEST(Languages, CatalogsAreLookedForBesideTheProgramThenUnderItsPrefix) {
    const std::filesystem::path bin = std::filesystem::path("opt") / "varnel" / "bin";
    const std::vector<std::filesystem::path> folders = CatalogFolders(bin);
    // Stops here on a wrong count, because the lines below index both entries.
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], bin / "share" / "locale");
    EXPECT_EQ(folders[1], std::filesystem::path("opt") / "varnel" / "share" / "locale");
}

}  // namespace
}  // namespace Varnel
