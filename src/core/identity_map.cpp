/*
 * Maps particle identities to array indices in one of two layouts that share the entries vector
 * and the stamp. assign picks a direct array indexed by id minus the smallest id when the ids are
 * dense, or else a power-of-two hash table with linear probing. next_stamp starts each build
 * without clearing the entries, and insert rehashes the live entries into a larger table before a
 * new entry would push the load past half.
 */
#include "core/identity_map.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace graincove {

void IdentityMap::next_stamp() {
    size_ = 0;
    // Entry{} carries stamp 0, which no build uses, so after the wrap every old entry reads as
    // free.
    if (++stamp_ == 0) {
        // The stamp wrapped: old entries could look live again.
        std::fill(entries_.begin(), entries_.end(), Entry{});
        stamp_ = 1;
    }
}

void IdentityMap::assign(std::span<const Particle> particles) {
    if (particles.empty()) {
        reset(0);
        return;
    }
    std::uint64_t lo = particles[0].id;
    std::uint64_t hi = lo;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        const Particle& p = particles[i];
        lo = std::min(lo, p.id);
        hi = std::max(hi, p.id);
    }
    const std::uint64_t span = hi - lo;
    // Example: 100 particles with ids 5..104 give a span of 99, below 264, so the map is a
    // 100-entry array and slot id - 5 holds each particle.
    if (span < 2 * static_cast<std::uint64_t>(particles.size()) + 64) {
        const std::size_t length = static_cast<std::size_t>(span) + 1;
        if (entries_.size() < length || entries_.size() > 16 * length + 1024) {
            std::vector<Entry>(length).swap(entries_);
            stamp_ = 0;
        }
        next_stamp();
        direct_ = true;
        base_ = lo;
        for (std::size_t i = 0; i < particles.size(); ++i) {
            prefetch_ahead(particles, i);
            Entry& e = entries_[static_cast<std::size_t>(particles[i].id - lo)];
            // A repeated id lands on a slot that already has this build's stamp, so it is counted
            // once and the later index wins.
            if (e.stamp != stamp_) ++size_;
            e = {particles[i].id, static_cast<std::uint32_t>(i), stamp_};
        }
        return;
    }
    reset(particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) insert(particles[i].id, static_cast<std::uint32_t>(i));
}

void IdentityMap::reset(std::size_t count) {
    // Half load at most; a table far larger than needed is given back.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(count * 2, 16));
    direct_ = false;
    // A direct layout can leave any length, so a size that is not a power of two is replaced,
    // because the probe mask needs one.
    if (entries_.size() < capacity || entries_.size() > capacity * 16 || !std::has_single_bit(entries_.size())) {
        std::vector<Entry>(capacity).swap(entries_);
        stamp_ = 0;
    }
    // With 256 entries the shift is 56, so home keeps the top 8 bits of the product.
    shift_ = 64u - static_cast<unsigned>(std::countr_zero(entries_.size()));
    next_stamp();
}

void IdentityMap::grow() {
    std::vector<Entry> old;
    old.swap(entries_);
    const std::uint32_t old_stamp = stamp_;
    reset(std::max<std::size_t>(old.size(), 16));  // twice the old capacity
    for (const Entry& e : old) {
        if (e.stamp == old_stamp) insert(e.first, e.second);
    }
}

void IdentityMap::insert(std::uint64_t id, std::uint32_t index) {
    // Half load at most guarantees that the probe below reaches a slot with a stale stamp and
    // stops. A direct layout is first rehashed into a table.
    if (direct_ || entries_.empty() || (size_ + 1) * 2 > entries_.size()) grow();
    const std::size_t mask = entries_.size() - 1;
    for (std::size_t pos = home(id);; pos = (pos + 1) & mask) {
        Entry& e = entries_[pos];
        if (e.stamp != stamp_) {
            e = {id, index, stamp_};
            ++size_;
            return;
        }
        if (e.first == id) {
            e.second = index;
            return;
        }
    }
}

const std::uint32_t& IdentityMap::at(std::uint64_t id) const {
    const Entry* e = find(id);
    if (!e) throw std::out_of_range("IdentityMap::at: unknown particle identity");
    return e->second;
}

}  // namespace graincove
