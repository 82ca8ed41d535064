#pragma once
// The element catalogue: 90 elements with their constant properties, names,
// colours and groups, and the matter-state rule.
//
// Sections: element codes · properties and groups · state rule and
// temperature bounds. Particles are made by core/create.h.

#include <cstdint>
#include <string_view>

namespace graincove {

/// Element code 0..89; 90 means "no element" (empty slots, tool entries).
using Element = std::uint8_t;
inline constexpr Element kNoElement = 90;
inline constexpr int kElementCount = 90;

enum class MatterState : std::uint8_t { Solid = 0, Molten = 1, Vapour = 2 };

/// "Solid", "Molten" or "Vapour" (the interface's words for the states).
constexpr std::string_view matter_state_name(MatterState s) {
    switch (s) {
        case MatterState::Solid: return "Solid";
        case MatterState::Molten: return "Molten";
        case MatterState::Vapour: return "Vapour";
    }
    return "Molten";
}

// =============================================================================
// Element codes
// =============================================================================
namespace el {
inline constexpr Element Water = 0;
inline constexpr Element Brine = 1;
inline constexpr Element Iron = 2;
inline constexpr Element Tungsten = 3;
inline constexpr Element Sand = 4;
inline constexpr Element Sawdust = 5;
inline constexpr Element Salt = 6;
inline constexpr Element Dirt = 7;
inline constexpr Element Mud = 8;
inline constexpr Element Silt = 9;
inline constexpr Element Gravel = 10;
inline constexpr Element OrganicMush = 11;
inline constexpr Element Clay = 12;
inline constexpr Element SilicaDust = 13;
inline constexpr Element IronOxide = 14;
inline constexpr Element OrganicMatter = 15;
inline constexpr Element CarbonicSediment = 16;
inline constexpr Element OrganicResidue = 17;
inline constexpr Element Bacteria = 18;
inline constexpr Element Carbon = 19;
inline constexpr Element Silicon = 20;
inline constexpr Element Aluminum = 21;
inline constexpr Element Magnesium = 22;
inline constexpr Element Calcium = 23;
inline constexpr Element Sodium = 24;
inline constexpr Element Chloride = 25;
inline constexpr Element Phosphate = 26;
inline constexpr Element Carbonate = 27;
inline constexpr Element Gunpowder = 28;
inline constexpr Element Thermite = 29;
inline constexpr Element Snow = 30;
inline constexpr Element Stone = 31;
inline constexpr Element Pebble = 32;
inline constexpr Element Coal = 33;
inline constexpr Element Quartz = 34;
inline constexpr Element Ice = 35;
inline constexpr Element Titanium = 36;
inline constexpr Element Lead = 37;
inline constexpr Element Copper = 38;
inline constexpr Element Nickel = 39;
inline constexpr Element Basalt = 40;
inline constexpr Element Granite = 41;
inline constexpr Element Limestone = 42;
inline constexpr Element Olivine = 43;
inline constexpr Element Pyrite = 44;
inline constexpr Element CO2Ice = 45;
inline constexpr Element MethaneIce = 46;
inline constexpr Element ComplexOrganics = 47;
inline constexpr Element PolymerLikeMaterial = 48;
inline constexpr Element Lipid = 49;
inline constexpr Element Sugar = 50;
inline constexpr Element Protein = 51;
inline constexpr Element AminoAcid = 52;
inline constexpr Element Diamond = 53;
inline constexpr Element Ceramic = 54;
inline constexpr Element Acid = 55;
inline constexpr Element CarbonicAcid = 56;
inline constexpr Element SulfuricAcid = 57;
inline constexpr Element Base = 58;
inline constexpr Element AlkalineWater = 59;
inline constexpr Element SaltWater = 60;
inline constexpr Element Hydrocarbons = 61;
inline constexpr Element AminoAcidSolution = 62;
inline constexpr Element Lava = 63;
inline constexpr Element Mercury = 64;
inline constexpr Element Oil = 65;
inline constexpr Element Fire = 66;
inline constexpr Element CO2 = 67;
inline constexpr Element CO = 68;
inline constexpr Element SO2 = 69;
inline constexpr Element CH4 = 70;
inline constexpr Element Ammonia = 71;
inline constexpr Element Argon = 72;
inline constexpr Element H2S = 73;
inline constexpr Element SulfurVapor = 74;
inline constexpr Element Ozone = 75;
inline constexpr Element Chlorine = 76;
inline constexpr Element Oxygen = 77;
inline constexpr Element Nitrogen = 78;
inline constexpr Element Hydrogen = 79;
inline constexpr Element Refrigerant = 80;
inline constexpr Element Plasma = 81;
inline constexpr Element Uranium = 82;
inline constexpr Element Deuterium = 83;
inline constexpr Element Proton = 84;
inline constexpr Element Neutron = 85;
inline constexpr Element Photon = 86;
inline constexpr Element Graphite = 87;
inline constexpr Element Plutonium = 88;
inline constexpr Element Stardust = 89;
}  // namespace el

// =============================================================================
// Properties and groups
// =============================================================================

/// Constant per-element record (degrees Celsius; masses per state).
struct ElementProperties {
    float melting_point;
    float boiling_point;
    float bond_strength;  ///< solid bond / adhesion stiffness
    float cohesion;       ///< attraction between two Molten particles
    float conductivity;
    float solid_mass;
    float molten_mass;
    float vapour_mass;
};

/// RGBA colour, channels 0..1.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Colour&) const = default;
};

/// Converts 0xRRGGBBAA to a Colour.
constexpr Colour colour_from_rgba(std::uint32_t rgba) {
    return {static_cast<float>((rgba >> 24) & 0xFF) / 255.0f, static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f};
}

/// `e` itself; a code outside the catalogue stops the program (internal error).
Element checked_element(Element e);
const ElementProperties& properties(Element e);
std::string_view element_name(Element e);
/// 0xRRGGBBAA of the element in a state.
std::uint32_t element_rgba(Element e, MatterState s);
Colour element_colour(Element e, MatterState s);

/// Forms rigid bonded structures while Solid: 2, 3, 20..25, 31, 33..46, 53, 54, 64, 82, 87, 88
/// (the catalogue's rigid column; codes outside it are not rigid).
constexpr bool is_rigid(Element e) {
    return e == 2 || e == 3 || (e >= 20 && e <= 25) || e == 31 || (e >= 33 && e <= 46) || e == 53 || e == 54 ||
           e == 64 || e == 82 || e == 87 || e == 88;
}
/// Granular elements 4..19, 26..30 and 32 (the powders).
constexpr bool is_granular(Element e) { return (e >= 4 && e <= 19) || (e >= 26 && e <= 30) || e == 32; }
/// "Water", "Brine", "Snow", "Ice", "Alkaline Water", "Salt Water", "Deuterium".
constexpr bool is_watery(Element e) {
    return e == el::Water || e == el::Brine || e == el::Snow || e == el::Ice || e == el::AlkalineWater ||
           e == el::SaltWater || e == el::Deuterium;
}
/// "Proton", "Neutron", "Photon": moved without acceleration, never resolved.
constexpr bool is_fast_particle(Element e) { return e >= el::Proton && e <= el::Photon; }

// =============================================================================
// State rule and temperature bounds
// =============================================================================

inline constexpr float kTemperatureFloor = -273.15f;
inline constexpr float kTemperatureCeiling = 760.0f;

/// 760 degrees for every element, 200 for "Stardust".
constexpr float temperature_cap(Element e) { return e == el::Stardust ? 200.0f : kTemperatureCeiling; }

/// Solid below the melting point; Vapour for "Water" and "Sulfur Vapor" at or
/// above the boiling point; Molten otherwise.
MatterState state_for(Element e, float temperature);

/// `solid_mass`, `molten_mass` or `vapour_mass` of the element by state.
float mass_for(Element e, MatterState s);
/// As `mass_for`, except 0.2 x `vapour_mass` in state Vapour.
float gravity_mass_for(Element e, MatterState s);

/// Radius of a new particle: 2.2 for "Bacteria" and "Photon", else 4.0.
float base_radius(Element e);

}  // namespace graincove
