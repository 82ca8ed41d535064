/*
 * Gives particles bond-slot entries on demand, reusing freed entry numbers before growing the slot
 * array. Only `release` returns an entry to the free list; `clear` keeps the entry.
 */
#include "core/bond_table.h"

#include <algorithm>

namespace graincove {

const BondSlots BondTable::kEmptySlots{};

BondSlots& BondTable::writable(Particle& p) {
    if (has_entry(p)) return slots_[p.bond_entry];
    if (!free_.empty()) {
        p.bond_entry = free_.back();
        free_.pop_back();
        // A reused entry is emptied again before use.
        slots_[p.bond_entry] = BondSlots{};
    } else {
        // A new entry is numbered at the end of the slot array.
        p.bond_entry = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        // Freeing never allocates: the free list can always hold every entry.
        if (free_.capacity() < slots_.capacity()) free_.reserve(slots_.capacity());
    }
    return slots_[p.bond_entry];
}

bool BondTable::has_bond(const Particle& p) const {
    for (const Bond& b : of(p)) {
        if (b.partner_id != 0) return true;
    }
    return false;
}

void BondTable::clear(const Particle& p) {
    if (has_entry(p)) slots_[p.bond_entry] = BondSlots{};
}

void BondTable::release(Particle& p) {
    if (has_entry(p)) {
        slots_[p.bond_entry] = BondSlots{};
        free_.push_back(p.bond_entry);
    }
    p.bond_entry = kNoBondEntry;
}

void BondTable::reset() {
    slots_.clear();
    free_.clear();
}

void BondTable::reserve(std::size_t count) {
    slots_.reserve(count);
    free_.reserve(count);
}

void BondTable::make_room(std::size_t count) {
    // Growth at least doubles: capacity 100 with count 101 reserves 200.
    if (count > slots_.capacity()) reserve(std::max(count, 2 * slots_.capacity()));
}

}  // namespace graincove
