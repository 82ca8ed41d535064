#pragma once
// Identity -> array index: how bonds and other cross-pass references find
// their particle within one step.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/hash.h"
#include "core/particle.h"

namespace graincove {

/// Particle identity -> index in the particle array, for one step; rebuilt,
/// only looked up, never iterated. Lookups follow the std::unordered_map
/// shape (`find` / `end` / `contains` / `count`, `it->second`).
///
/// Identities come from one counter and the array keeps creation order, so
/// they usually fill a range little larger than the particle count: then
/// the table is indexed by identity - smallest identity. Otherwise it is an
/// open-addressing hash table. A build stamp marks the live entries, so a
/// rebuild clears nothing.
class IdentityMap {
public:
    struct Entry {
        std::uint64_t first = 0;   ///< particle identity
        std::uint32_t second = 0;  ///< index in the particle array
        std::uint32_t stamp = 0;   ///< live when equal to the map's stamp
    };
    static_assert(sizeof(Entry) == 16, "identity map entries are 16 bytes");
    using const_iterator = const Entry*;

    /// Rebuilds the map for `particles` (identity -> array index).
    void assign(std::span<const Particle> particles);
    /// Forgets every entry and prepares a hash table for about `count`.
    void reset(std::size_t count);
    /// Adds or overwrites `id -> index` (hash layout; switches to it).
    void insert(std::uint64_t id, std::uint32_t index);

    const Entry* find(std::uint64_t id) const {
        if (entries_.empty()) return nullptr;
        if (direct_) {
            const std::uint64_t pos = id - base_;
            if (pos >= entries_.size()) return nullptr;
            const Entry& e = entries_[pos];
            return e.stamp == stamp_ && e.first == id ? &e : nullptr;
        }
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t pos = home(id);; pos = (pos + 1) & mask) {
            const Entry& e = entries_[pos];
            if (e.stamp != stamp_) return nullptr;
            if (e.first == id) return &e;
        }
    }
    const Entry* end() const { return nullptr; }
    bool contains(std::uint64_t id) const { return find(id) != nullptr; }
    std::size_t count(std::uint64_t id) const { return contains(id) ? 1 : 0; }
    const std::uint32_t& at(std::uint64_t id) const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { reset(0); }

private:
    // Fibonacci hashing (top bits of id x 2^64 / golden ratio).
    std::size_t home(std::uint64_t id) const {
        return static_cast<std::size_t>((id * kGolden64) >> shift_);
    }
    void next_stamp();
    void grow();

    std::vector<Entry> entries_;
    std::uint32_t stamp_ = 1;
    unsigned shift_ = 63;
    bool direct_ = false;
    std::uint64_t base_ = 0;
    std::size_t size_ = 0;
};

/// Rebuilds identity -> index for the current array.
inline void build_identity_map(std::span<const Particle> particles, IdentityMap& map) { map.assign(particles); }

}  // namespace graincove
