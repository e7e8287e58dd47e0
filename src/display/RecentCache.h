#pragma once

#include <algorithm>
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Varnel {

// Values kept under string keys, at most `capacity` of them: keeping one
// more drops the one used longest ago. A board's noise makes a readout's
// figures dither among a few values, so the texts of one paint mostly came
// in one of the last few, not always the last: what is kept outlives a paint
// and only what has not come back for a while goes.
//
// A value found or kept stays where it is (its address holds) until
// `capacity` other keys have been found or kept after it, or it is kept
// again under its key, or the cache is cleared.
template <typename Value>
class RecentCache {
public:
    explicit RecentCache(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}
    RecentCache(const RecentCache&) = delete;
    RecentCache& operator=(const RecentCache&) = delete;

    // The value kept under `key`, now the most recently used; null if none is.
    Value* Find(std::string_view key) {
        const auto at = m_index.find(key);
        if (at == m_index.end()) return nullptr;
        m_order.splice(m_order.begin(), m_order, at->second);
        return &at->second->second;
    }

    // Keeps `value` under `key` as the most recently used, in place of the
    // value kept there before, if any.
    Value& Keep(std::string key, Value value) {
        if (const auto at = m_index.find(key); at != m_index.end()) {
            at->second->second = std::move(value);
            m_order.splice(m_order.begin(), m_order, at->second);
            return at->second->second;
        }
        if (m_order.size() == m_capacity) {
            m_index.erase(std::string_view(m_order.back().first));
            m_order.pop_back();
        }
        m_order.emplace_front(std::move(key), std::move(value));
        // The index's keys are views of the list's own: its nodes never move.
        m_index.emplace(std::string_view(m_order.front().first), m_order.begin());
        return m_order.front().second;
    }

    void Clear() {
        m_index.clear();
        m_order.clear();
    }
    std::size_t Size() const { return m_order.size(); }
    std::size_t Capacity() const { return m_capacity; }

private:
    using Entries = std::list<std::pair<const std::string, Value>>;
    std::size_t m_capacity;
    Entries m_order;  // the most recently used first
    std::unordered_map<std::string_view, typename Entries::iterator> m_index;
};

}  // namespace Varnel
