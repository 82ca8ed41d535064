#pragma once
// Per-element constants the step's hot loops read, gathered into one small
// table indexed by the element byte (all 256 values, so a corrupt code reads
// harmless defaults instead of faulting). Derived once from the catalogue.

#include <array>
#include <cstdint>

#include "core/particle.h"

namespace graincove {

struct ElementTraits {
    float melting_point = 0.0f;
    float boiling_point = 0.0f;
    float span = 1.0f;            ///< max(boiling - melting, 1)
    float hot_threshold = 0.0f;   ///< melting + 0.82 x span
    float run_up_rate = 0.0f;     ///< (boiling - hot threshold) / 0.45, degrees per second
    float conductivity = 0.0f;
    float temperature_cap = 760.0f;
    bool rigid = false;
    bool granular = false;
    bool fast = false;            ///< "Proton", "Neutron", "Photon"
    bool vaporises = false;       ///< "Water" and "Sulfur Vapor" turn to Vapour at boiling
};

/// Traits of every element byte.
const std::array<ElementTraits, 256>& element_traits_table();

inline const ElementTraits& traits(Element e) {
    static const std::array<ElementTraits, 256>& table = element_traits_table();
    return table[e];
}

/// `state_for` from the traits: Solid below melting; Vapour at or above
/// boiling for the vaporising elements; otherwise Molten.
inline MatterState state_from_traits(const ElementTraits& t, float temperature) {
    if (temperature < t.melting_point) return MatterState::Solid;
    if (t.vaporises && temperature >= t.boiling_point) return MatterState::Vapour;
    return MatterState::Molten;
}

}  // namespace graincove
