#pragma once
// Per-element constants the step's hot loops read, derived once (at compile
// time) from the catalogue rows and the code predicates, into one table
// indexed by the element byte. All 256 values are present, so a corrupt
// code reads harmless defaults instead of faulting. The grid's markers, the
// solver's pair arithmetic, heat and chemistry all read this table.

#include <array>
#include <cstdint>

#include "elements/catalogue_rows.h"
#include "elements/element.h"

namespace graincove {

/// Fraction of the melting-to-boiling span above the melting point where a
/// liquid counts as hot (the boiling run-up starts there).
inline constexpr float kHotThresholdFraction = 0.82f;
/// Seconds the run-up from the hot threshold to boiling takes, as a divisor.
inline constexpr float kRunUpDivisor = 0.45f;

/// Element families whose presence the grid records.
enum PresenceBit : std::uint8_t {
    kPresenceSoil = 1,         ///< "Dirt", "Mud"
    kPresenceCarbon = 2,
    kPresenceSaltWater = 4,
    kPresenceOrganicMatter = 8,
    kPresenceBacteria = 16,
};

struct ElementTraits {
    float melting_point = 0.0f;
    float boiling_point = 0.0f;
    float span = 1.0f;            ///< max(boiling - melting, 1)
    float hot_threshold = 0.0f;   ///< melting + 0.82 x span
    float run_up_rate = 0.0f;     ///< (boiling - hot threshold) / 0.45, degrees per second
    float conductivity = 0.0f;
    float temperature_cap = 760.0f;
    float bond_strength = 0.0f;
    float cohesion = 0.0f;
    /// Effective-radius factor by state (Solid, Molten, Vapour).
    std::array<float, 3> radius_factor{1.1f, 1.04f, 1.28f};
    /// Granular Solid particles shrink by this x their wetness (`level_a`).
    float wet_shrink = 0.0f;
    /// Contact distances of the special solids in radius sums: two Solid
    /// particles of the element, and a Solid one against a non-Solid one
    /// (0: not a special solid).
    float special_same = 0.0f;
    float special_cross = 0.0f;
    bool rigid = false;
    bool granular = false;
    bool watery = false;
    bool fast = false;            ///< "Proton", "Neutron", "Photon"
    bool vaporises = false;       ///< "Water" and "Sulfur Vapor" turn to Vapour at boiling
    std::uint8_t presence = 0;    ///< PresenceBit of the element's family
};

namespace traits_detail {

constexpr float larger(float a, float b) { return a > b ? a : b; }

constexpr void set_radius(ElementTraits& t, unsigned e) {
    if ((e >= 4 && e <= 19) || (e >= 26 && e <= 29) || e == 32) {
        t.radius_factor = {1.06f, 1.04f, 1.22f};
        t.wet_shrink = 0.05f;
    } else if (is_watery(static_cast<Element>(e))) {
        t.radius_factor = {1.18f, 1.04f, 1.32f};
    } else if (e == el::Iron) {
        t.radius_factor = {1.16f, 1.16f, 1.25f};
    } else if (e == el::Tungsten) {
        t.radius_factor = {1.17f, 1.16f, 1.25f};
    } else if ((e >= 20 && e <= 25) || (e >= 36 && e <= 39) || e == 64) {
        t.radius_factor = {1.1f, 1.16f, 1.25f};
    } else if (e == el::Diamond) {
        t.radius_factor = {1.18f, 1.04f, 1.28f};
    } else if (e == el::Fire || e == el::Plasma) {
        t.radius_factor = {1.44f, 1.44f, 1.44f};
    } else if (is_fast_particle(static_cast<Element>(e))) {
        t.radius_factor = {0.72f, 0.72f, 0.72f};
    }
}

constexpr void set_special_solid(ElementTraits& t, unsigned e) {
    switch (e) {
        case el::Iron: t.special_same = 1.16f; t.special_cross = 1.55f; break;
        case el::Tungsten: t.special_same = 1.17f; t.special_cross = 1.56f; break;
        case el::Stone: t.special_same = 1.08f; t.special_cross = 1.48f; break;
        case el::Diamond: t.special_same = 1.18f; t.special_cross = 1.57f; break;
        default: break;
    }
}

constexpr std::uint8_t presence_of(Element e) {
    switch (e) {
        case el::Dirt: case el::Mud: return kPresenceSoil;
        case el::Carbon: return kPresenceCarbon;
        case el::SaltWater: return kPresenceSaltWater;
        case el::OrganicMatter: return kPresenceOrganicMatter;
        case el::Bacteria: return kPresenceBacteria;
        default: return 0;
    }
}

constexpr std::array<ElementTraits, 256> make_table() {
    std::array<ElementTraits, 256> table{};
    for (unsigned code = 0; code < static_cast<unsigned>(kElementCount); ++code) {
        const auto e = static_cast<Element>(code);
        const ElementProperties& p = catalogue::kRows[code].props;
        ElementTraits& t = table[code];
        t.melting_point = p.melting_point;
        t.boiling_point = p.boiling_point;
        t.span = larger(p.boiling_point - p.melting_point, 1.0f);
        t.hot_threshold = p.melting_point + kHotThresholdFraction * t.span;
        t.run_up_rate = (p.boiling_point - t.hot_threshold) / kRunUpDivisor;
        t.conductivity = p.conductivity;
        t.temperature_cap = temperature_cap(e);
        t.bond_strength = p.bond_strength;
        t.cohesion = p.cohesion;
        set_radius(t, code);
        set_special_solid(t, code);
        t.rigid = is_rigid(e);
        t.granular = is_granular(e);
        t.watery = is_watery(e);
        t.fast = is_fast_particle(e);
        t.vaporises = e == el::Water || e == el::SulfurVapor;
        t.presence = presence_of(e);
    }
    return table;
}

}  // namespace traits_detail

/// Traits of every element byte.
inline constexpr std::array<ElementTraits, 256> kElementTraits = traits_detail::make_table();

inline const ElementTraits& traits(Element e) { return kElementTraits[e]; }

/// `state_for` from the traits: Solid below melting; Vapour at or above
/// boiling for the vaporising elements; otherwise Molten.
inline MatterState state_from_traits(const ElementTraits& t, float temperature) {
    if (temperature < t.melting_point) return MatterState::Solid;
    if (t.vaporises && temperature >= t.boiling_point) return MatterState::Vapour;
    return MatterState::Molten;
}

}  // namespace graincove
