#pragma once
// Element groups the chemistry selects by. One switch per group so that the
// list reads like the group it names; all constexpr, so the candidate tables
// of reaction_table.cpp are computed at compile time from the same lists.

#include "core/particle.h"
#include "elements/element.h"

namespace graincove::groups {

/// "Fire", "Plasma".
constexpr bool is_igniter(Element e) { return e == el::Fire || e == el::Plasma; }

/// "Oxygen", "Hydrogen", "Deuterium".
constexpr bool is_reactive_gas(Element e) { return e == el::Oxygen || e == el::Hydrogen || e == el::Deuterium; }

/// Fuels that fire burns.
constexpr bool is_combustible(Element e) {
    switch (e) {
        case el::Sawdust: case el::OrganicMatter: case el::Gunpowder: case el::Coal:
        case el::Oil: case el::CH4: case el::Hydrogen: case el::Deuterium:
            return true;
        default:
            return false;
    }
}

/// Materials that count as hot (and are quenched by water) once molten and
/// more than 12 degrees above their melting point.
constexpr bool is_hot_material_element(Element e) {
    switch (e) {
        case el::Iron: case el::Tungsten: case el::Silicon: case el::Aluminum: case el::Magnesium:
        case el::Calcium: case el::Sodium: case el::Chloride: case el::Stone: case el::Pebble:
        case el::Quartz: case el::Titanium: case el::Lead: case el::Copper: case el::Nickel:
        case el::Basalt: case el::Granite: case el::Limestone: case el::Olivine: case el::Pyrite:
        case el::Ceramic: case el::Lava: case el::Mercury:
            return true;
        default:
            return false;
    }
}

/// Elements acid never attacks ("Water" is excluded separately).
constexpr bool resists_acid(Element e) {
    switch (e) {
        case el::Quartz: case el::Lead: case el::Ceramic: case el::Acid:
        case el::Base: case el::SaltWater: case el::Graphite:
            return true;
        default:
            return false;
    }
}

/// "Proton", "Neutron", "Photon".
constexpr bool is_radiation(Element e) { return is_fast_particle(e); }

/// "Acid", "CO2", "Refrigerant".
constexpr bool is_extinguisher(Element e) { return e == el::Acid || e == el::CO2 || e == el::Refrigerant; }

/// Elements whose presence alone lets a pair through the reaction gate.
constexpr bool is_gate_eager(Element e) {
    switch (e) {
        case el::Fire: case el::Plasma: case el::Refrigerant: case el::Acid: case el::Thermite:
        case el::Oxygen: case el::Sawdust: case el::OrganicMatter: case el::Gunpowder: case el::Coal:
        case el::Oil: case el::CH4: case el::Hydrogen: case el::Deuterium:
            return true;
        default:
            return false;
    }
}

/// Elements that never react with each other: the gate turns a pair of
/// them away before any row is looked at.
constexpr bool is_gate_inert(Element e) {
    switch (e) {
        case el::Water: case el::Tungsten: case el::Clay: case el::Bacteria: case el::Carbon:
        case el::Silicon: case el::Aluminum: case el::Magnesium: case el::Calcium: case el::Sodium:
        case el::Chloride: case el::Snow: case el::Stone: case el::Pebble: case el::Ice:
        case el::Titanium: case el::Lead: case el::Diamond: case el::Ceramic: case el::Base:
        case el::Mercury: case el::CO: case el::Uranium: case el::Plutonium: case el::Stardust:
            return true;
        default:
            return is_gate_eager(e);
    }
}

}  // namespace graincove::groups
