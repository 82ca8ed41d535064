#pragma once
// The constant reaction table: 22 material rows followed by "R01" to "R92".
// The order is the priority: the first row that matches wins. Alongside it:
// the refractory periods keyed by reaction number, and per-element candidate
// lists so that the passes only look at rows that can possibly match.
//
// Sections: row types · selectors · table access · refractory periods ·
// candidate rows.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/particle.h"

namespace graincove {

// =============================================================================
// Row types
// =============================================================================

/// What one reactant position accepts (low byte of a `Selector`).
enum class SelectorKind : std::uint8_t {
    Solid = 0,         ///< the given element in state Solid
    Molten = 1,        ///< the given element in state Molten
    Vapour = 2,        ///< the given element in state Vapour
    Any = 3,           ///< every particle
    Element = 4,       ///< the given element in any state
    Never = 5,         ///< matches nothing
    Powder = 6,        ///< a granular element in state Solid
    Aqueous = 7,       ///< a watery element in state Molten
    WetSoil = 8,       ///< "Mud", or "Dirt" with wetness >= 0.5
    Igniter = 9,       ///< "Fire", "Plasma"
    ReactiveGas = 10,  ///< "Oxygen", "Hydrogen", "Deuterium"
    Combustible = 11,  ///< fuels: "Sawdust" ... "Deuterium"
    HotMaterial = 12,  ///< fire, plasma, or a listed material well above its melting point
    Corrodible = 13,   ///< what acid attacks
    Radiation = 14,    ///< "Proton", "Neutron", "Photon"
    Extinguisher = 15, ///< "Acid", "CO2", "Refrigerant"
};

/// 16 bits: kind in the low byte, element in the high byte (element used by
/// kinds Solid, Molten, Vapour and Element only).
using Selector = std::uint16_t;

constexpr Selector make_selector(SelectorKind kind, Element element = 0) {
    return static_cast<Selector>(static_cast<unsigned>(kind) | (static_cast<unsigned>(element) << 8));
}
constexpr SelectorKind selector_kind(Selector s) { return static_cast<SelectorKind>(s & 0xFF); }
constexpr Element selector_element(Selector s) { return static_cast<Element>(s >> 8); }

/// Temperature condition of a row; T[i] is the temperature of the reactant
/// at the condition's position.
enum class ConditionKind : std::uint32_t {
    Always = 0,
    AnyAbove = 1,       ///< some reactant is hotter than the value
    Above = 2,          ///< T[i] > value
    Below = 3,          ///< T[i] < value
    AboveIgnition = 4,  ///< T[i] > ignition temperature of its element
    AboveMelting = 5,   ///< T[i] > value + melting point of its element
};

enum class ProductKind : std::uint8_t {
    Become = 0,    ///< the element at the reaction temperature
    BecomeAt = 1,  ///< the element at the product's own temperature
    Keep = 2,      ///< element and temperature of reactant `reactant_index` before the reaction
    Remove = 3,    ///< the particle is removed
};

struct ProductSpec {
    ProductKind kind = ProductKind::Keep;
    Element element = kNoElement;
    float temperature = 0.0f;          ///< degrees Celsius, kind BecomeAt
    std::uint64_t reactant_index = 0;  ///< 0-based, kind Keep
};

enum class ReactionHandler : std::uint8_t {
    Generic = 0,  ///< products applied as data
    AbsorbWater = 1,
    Radiation = 2,
    DirtToMud = 3,
    AcidBase = 4,
    Quench = 5,
    Acid = 6,
    Combustion = 7,
    Thermite = 8,
    Extinguish = 9,
    WetSoilOrganics = 10,
    SelfIgnition = 11,
    FireToCO2 = 12,
    PlasmaToFire = 13,
};

inline constexpr int kMaxReactants = 3;
inline constexpr int kMaxProducts = 4;

struct ReactionRow {
    ConditionKind condition_kind = ConditionKind::Always;
    float condition_value = 0.0f;          ///< degrees Celsius
    std::uint64_t condition_reactant = 0;  ///< 0-based position the condition tests
    std::string_view name;                 ///< also the source of the reaction number
    std::array<Selector, kMaxReactants> reactants{};
    std::uint8_t reactant_count = 0;       ///< 1..3
    std::array<ProductSpec, kMaxProducts> products{};
    std::uint8_t product_count = 0;        ///< 1..4; entries beyond reactant_count are new particles
    float minimum_stress = 0.0f;           ///< minimum impact_stress of the reactants
    ReactionHandler handler = ReactionHandler::Generic;
};

// =============================================================================
// Table access
// =============================================================================

inline constexpr int kReactionRowCount = 114;
/// Rows before this index are the material reactions.
inline constexpr int kMaterialRowCount = 22;

/// The whole table in priority order.
std::span<const ReactionRow, kReactionRowCount> reaction_table();
const ReactionRow& reaction_row(int index);

/// Number after a leading "R" up to the first space; 0 when the name has no
/// such prefix, no digits, a non-digit before the space, or overflows 16 bits.
constexpr std::uint16_t reaction_number(std::string_view name) {
    if (name.empty() || name[0] != 'R') return 0;
    std::uint32_t value = 0;
    std::size_t i = 1;
    for (; i < name.size() && name[i] != ' '; ++i) {
        char c = name[i];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 0xFFFF) return 0;
    }
    return i == 1 ? 0 : static_cast<std::uint16_t>(value);
}

// =============================================================================
// Refractory periods
// =============================================================================

/// Steps a particle stays refractory for reaction `number`; 0 when the
/// number has no entry (0, 91, 92 and above).
std::uint32_t refractory_steps(std::uint16_t number);

// =============================================================================
// Candidate rows
// =============================================================================
// A row is a candidate for an element (pair, triple) when its selectors could
// match particles of those elements in some state; the passes still run the
// full selector test on the particles themselves.

/// Two-reactant rows, in table order, that can match a pair of these
/// elements in either orientation.
std::span<const std::uint8_t> pair_candidate_rows(Element a, Element b);
/// One-reactant rows, in table order, that can match a particle of this element.
std::span<const std::uint8_t> single_candidate_rows(Element e);

/// Three-reactant rows carried out by the triple pass (handler Generic), in
/// table order; bit k of a triple mask stands for entry k of this list.
std::span<const std::uint8_t> triple_rows();
namespace detail {
// Backing tables of the inline lookups below; the triple pass reads them in
// its innermost loop.
extern const std::array<std::uint32_t, kElementCount> triple_row_masks;
extern const std::array<std::uint32_t, kElementCount * kElementCount> triple_pair_masks;
}  // namespace detail

/// Triple rows in which an element can fill at least one position.
inline std::uint32_t triple_row_mask(Element e) { return e < kElementCount ? detail::triple_row_masks[e] : 0; }
/// Triple rows in which the two elements can fill two different positions.
inline std::uint32_t triple_pair_mask(Element a, Element b) {
    return a < kElementCount && b < kElementCount ? detail::triple_pair_masks[a * kElementCount + b] : 0;
}
/// Triple-row bit of the row with this reaction number; 0 when no triple
/// row has it.
std::uint32_t triple_row_bit(std::uint16_t number);
/// Triple rows whose every position can be filled by one of the present
/// elements (`present[e]` for each element code).
std::uint32_t live_triple_rows(const std::array<bool, kElementCount>& present);

}  // namespace graincove
