#include "display/RecentCache.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Varnel {
namespace {

// "+k" keeps the key k (its value: the step's index), "?k" finds it.
struct EvictionCase {
    const char* what;
    std::size_t capacity;
    std::vector<std::string> steps;
    std::vector<std::string> kept;     // found afterwards
    std::vector<std::string> dropped;  // not found afterwards
};

TEST(RecentCache, DropsTheKeyUsedLongestAgo) {
    const std::vector<EvictionCase> cases = {
        {"the oldest keep goes first", 3, {"+a", "+b", "+c", "+d"}, {"b", "c", "d"}, {"a"}},
        {"a find makes a key recent", 3, {"+a", "+b", "+c", "?a", "+d"}, {"a", "c", "d"}, {"b"}},
        {"a keep again makes it recent", 3, {"+a", "+b", "+c", "+a", "+d"}, {"a", "c", "d"}, {"b"}},
        {"a missed find changes nothing", 2, {"+a", "+b", "?z", "+c"}, {"b", "c"}, {"a", "z"}},
        {"dithering texts all stay",
         3,
         {"+707.9", "+708.1", "+707.6", "?708.1", "?707.9", "?707.6", "?708.1", "+1.000k"},
         {"708.1", "707.6", "1.000k"},
         {"707.9"}},
        {"capacity one keeps the last", 1, {"+a", "+b"}, {"b"}, {"a"}},
        {"capacity zero keeps one", 0, {"+a", "+b"}, {"b"}, {"a"}},
    };
    for (const EvictionCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecentCache<int> cache(c.capacity);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const std::string key = c.steps[i].substr(1);
            if (c.steps[i][0] == '+') {
                EXPECT_EQ(cache.Keep(key, static_cast<int>(i)), static_cast<int>(i));
            } else {
                cache.Find(key);
            }
            EXPECT_LE(cache.Size(), cache.Capacity());
        }
        for (const std::string& key : c.kept) {
            const int* value = cache.Find(key);
            ASSERT_NE(value, nullptr) << key;
            // The value of the last keep of that key.
            int last = -1;
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                if (c.steps[i] == "+" + key) last = static_cast<int>(i);
            }
            EXPECT_EQ(*value, last) << key;
        }
        for (const std::string& key : c.dropped) EXPECT_EQ(cache.Find(key), nullptr) << key;
    }
}

// Keys are their bytes: no two texts that differ anywhere (a NUL inside,
// a prefix, a sign) share a value, and one text made twice is one key.
TEST(RecentCache, KeysAreEqualExactlyWhenTheirBytesAre) {
    RecentCache<int> cache(16);
    const std::vector<std::string> distinct = {
        "708.1 mV",
        "708.1 mV ",
        "708.1 m",
        "-708.1 mV",
        std::string("\0a", 2),
        std::string("\0b", 2),
        std::string("a\0", 2),
        "a",
        "",
    };
    for (std::size_t i = 0; i < distinct.size(); ++i) cache.Keep(distinct[i], static_cast<int>(i));
    EXPECT_EQ(cache.Size(), distinct.size());
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        const int* value = cache.Find(std::string(distinct[i].data(), distinct[i].size()));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, static_cast<int>(i));
    }
    // Kept again under an equal key made another way: replaced, not added.
    std::string again = "708.1";
    again += " mV";
    cache.Keep(again, 99);
    EXPECT_EQ(cache.Size(), distinct.size());
    EXPECT_EQ(*cache.Find("708.1 mV"), 99);
}

// What the cache holds (a drawn image, a layout) is given up when it is
// dropped, replaced or cleared, and not before; a value stays at its address
// while fewer than `capacity` other keys are used after it.
TEST(RecentCache, ReleasesWhatItDropsAndKeepsTheRestInPlace) {
    constexpr std::size_t kCapacity = 4;
    RecentCache<std::shared_ptr<int>> cache(kCapacity);
    std::vector<std::weak_ptr<int>> made;
    const auto keep = [&](const std::string& key) -> std::shared_ptr<int>& {
        auto value = std::make_shared<int>(static_cast<int>(made.size()));
        made.push_back(value);
        return cache.Keep(key, std::move(value));
    };
    std::shared_ptr<int>* first = &keep("k0");
    for (std::size_t i = 1; i < kCapacity; ++i) keep("k" + std::to_string(i));
    EXPECT_EQ(cache.Find("k0"), first);
    EXPECT_FALSE(made[0].expired());

    // k1 is now the oldest: one more key drops it, and only it.
    keep("k4");
    EXPECT_TRUE(made[1].expired());
    for (const std::size_t live : {0u, 2u, 3u, 4u}) EXPECT_FALSE(made[live].expired()) << live;
    EXPECT_EQ(cache.Find("k0"), first);

    // A key kept again gives up its old value, and keeps its place.
    keep("k0");
    EXPECT_TRUE(made[0].expired());
    EXPECT_EQ(cache.Find("k0"), first);
    EXPECT_EQ(**first, 5);

    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    for (const auto& value : made) EXPECT_TRUE(value.expired());
    EXPECT_EQ(cache.Find("k0"), nullptr);
}

}  // namespace
}  // namespace Varnel
