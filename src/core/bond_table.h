#pragma once
// The bond slots of the particles that have bonded, beside the particle
// array: only rigid solids ever bond, so the record itself carries just the
// number of its entry here (`Particle::bond_entry`). An entry stays with
// its particle until the particle is removed; a freed entry is reused.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/particle.h"

namespace graincove {

using BondSlots = std::array<Bond, kBondSlots>;

/// The two slots of a bond agree when their rest lengths differ by at most
/// this (canvas units).
inline constexpr float kBondTolerance = 0.01f;

class BondTable {
public:
    /// Whether `p` holds an entry (it may still have no bond).
    bool has_entry(const Particle& p) const { return p.bond_entry < slots_.size(); }
    /// The slots of `p`: eight empty slots when it holds no entry.
    const BondSlots& of(const Particle& p) const { return has_entry(p) ? slots_[p.bond_entry] : kEmptySlots; }
    /// The slots of `p` to change, or null when it has no entry (nothing to
    /// change then: all its slots are empty).
    BondSlots* find(const Particle& p) { return has_entry(p) ? &slots_[p.bond_entry] : nullptr; }
    /// The slots of `p` to write, giving it an entry (all slots empty) when
    /// it has none. May move every entry: take it after any other.
    BondSlots& writable(Particle& p);
    /// Whether some slot of `p` names a partner.
    bool has_bond(const Particle& p) const;
    /// Empties every slot of `p` (its entry stays).
    void clear(const Particle& p);
    /// Frees the entry of a particle leaving the array.
    void release(Particle& p);
    /// Entries in use.
    std::size_t size() const { return slots_.size() - free_.size(); }
    /// Entries are numbered below this.
    std::size_t entry_limit() const { return slots_.size(); }
    /// Entries freed and not given out again.
    std::span<const std::uint32_t> free_entries() const { return free_; }
    /// No entries at all; every particle must be given `kNoBondEntry` too.
    void reset();
    /// Room for `count` entries without reallocating.
    void reserve(std::size_t count);
    /// Room for `count` entries, growing at least twofold when it grows, so
    /// that a scene whose solids keep bonding reallocates rarely.
    void make_room(std::size_t count);

private:
    static const BondSlots kEmptySlots;
    std::vector<BondSlots> slots_;
    std::vector<std::uint32_t> free_;
};

}  // namespace graincove
