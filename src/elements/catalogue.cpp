// Element catalogue: colours, names and the lookups over the rows of
// elements/catalogue_rows.h.
//
// Sections: colour table · lookups.

#include "elements/element.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "elements/catalogue_rows.h"

namespace graincove {

namespace {



// =============================================================================
// Colour table, 0xRRGGBBAA by state: Solid, Molten, Vapour
// =============================================================================
constexpr std::array<std::array<std::uint32_t, 3>, kElementCount> kColours{{
    {0xA8E5F9F5, 0x2E7BE1EB, 0xB8E0F45C},  //  0 "Water"
    {0xB4DCE8F5, 0x3094CCEB, 0xB4E0EE5C},  //  1 "Brine"
    {0xA8AEB2FF, 0xFF7220F5, 0xBE80706E},  //  2 "Iron"
    {0x707C8AFF, 0xFF7E2CF5, 0xB88E846E},  //  3 "Tungsten"
    {0xD6AE53FF, 0xFF8B2EF5, 0xE7C6865F},  //  4 "Sand"
    {0x9C7242FF, 0xD26628F0, 0xA276545C},  //  5 "Sawdust"
    {0xECEAD6FF, 0xEEBE74F2, 0xE6DAB45E},  //  6 "Salt"
    {0x705234FF, 0xA6562EEE, 0x966C565A},  //  7 "Dirt"
    {0x483424FF, 0x7C442AEE, 0x845E4C5A},  //  8 "Mud"
    {0xA48E66FF, 0xB87440EE, 0xBCA4845E},  //  9 "Silt"
    {0xA48E66FF, 0xB87440EE, 0xBCA4845E},  // 10 "Gravel"
    {0x665E38FF, 0x8E6A30EC, 0x8E80545A},  // 11 "Organic Mush"
    {0xB29C7EFF, 0xDA803AF0, 0xBEA8905E},  // 12 "Clay"
    {0xB29C7EFF, 0xDA803AF0, 0xBEA8905E},  // 13 "Silica Dust"
    {0xB29C7EFF, 0xDA803AF0, 0xBEA8905E},  // 14 "Iron Oxide"
    {0x605C36FF, 0x88642CEC, 0x80744E58},  // 15 "Organic Matter"
    {0x7E7048FF, 0x9E6A30EC, 0xA08A5C5A},  // 16 "Carbonic Sediment"
    {0x665E38FF, 0x8E6A30EC, 0x8E80545A},  // 17 "Organic Residue"
    {0x36BE48F5, 0x44CC52E8, 0x60D86C60},  // 18 "Bacteria"
    {0x2A2C2EFF, 0x6C422AEE, 0x5856525E},  // 19 "Carbon"
    {0x7E8894FF, 0xFF8E3AF5, 0xC0A2946C},  // 20 "Silicon"
    {0xC4CAD2FF, 0xFFA446F5, 0xD2B2A06C},  // 21 "Aluminum"
    {0xB2BEC2FF, 0xFF9A3AF5, 0xCCAA966C},  // 22 "Magnesium"
    {0xD4D0BEFF, 0xFFAE46F5, 0xD8BAA46C},  // 23 "Calcium"
    {0xBEBED0FF, 0xFF9230F5, 0xCCA4946C},  // 24 "Sodium"
    {0xE0E2D6FF, 0xFFB852F5, 0xDCC2AE6C},  // 25 "Chloride"
    {0xE0DABCFF, 0xE0B65CF0, 0xE2D4A85E},  // 26 "Phosphate"
    {0xE0DABCFF, 0xE0B65CF0, 0xE2D4A85E},  // 27 "Carbonate"
    {0x343430FF, 0x8C482CF2, 0x6E605669},  // 28 "Gunpowder"
    {0x7C5244FF, 0xFF5618F6, 0xD27E5C6C},  // 29 "Thermite"
    {0xDCF5FFF8, 0x4298E0EB, 0xC2E8F85A},  // 30 "Snow"
    {0x7E8488FF, 0xFF5B18F8, 0xB08E806C},  // 31 "Stone"
    {0x7E8488FF, 0xFF5B18F8, 0xB08E806C},  // 32 "Pebble"
    {0x222426FF, 0x783E26EE, 0x5C58545F},  // 33 "Coal"
    {0xD2DCE2FA, 0xFEAE4AF2, 0xDACCBC60},  // 34 "Quartz"
    {0xDCF5FFF8, 0x4298E0EB, 0xC2E8F85A},  // 35 "Ice"
    {0xBABECAFF, 0xFF8834F5, 0xCAA29470},  // 36 "Titanium"
    {0x5C6270FF, 0xE6743EF2, 0xA4828269},  // 37 "Lead"
    {0xBE663AFF, 0xFF8224F5, 0xCC84646C},  // 38 "Copper"
    {0xB0B8BEFF, 0xFF802AF5, 0xC69E8E6C},  // 39 "Nickel"
    {0x7A7E80FF, 0xF66622F5, 0xB290806A},  // 40 "Basalt"
    {0x7A7E80FF, 0xF66622F5, 0xB290806A},  // 41 "Granite"
    {0x7A7E80FF, 0xF66622F5, 0xB290806A},  // 42 "Limestone"
    {0x7E9A5CFF, 0xF6842CF5, 0xB0A6826A},  // 43 "Olivine"
    {0xC0A64CFF, 0xF68028F5, 0xCEA67A6A},  // 44 "Pyrite"
    {0xBEE0EEF8, 0x569ACEE8, 0xBCE4F45C},  // 45 "CO2 Ice"
    {0xBEE0EEF8, 0x569ACEE8, 0xBCE4F45C},  // 46 "Methane Ice"
    {0x765E42FF, 0xB26830EE, 0xA484625E},  // 47 "Complex Organics"
    {0x765E42FF, 0xB26830EE, 0xA484625E},  // 48 "Polymer-like Material"
    {0xDABC4AFA, 0xEEA630EE, 0xE2CA7A5E},  // 49 "Lipid"
    {0xE8DCBCFA, 0xE0A85CEE, 0xE4D2A85E},  // 50 "Sugar"
    {0xE8DCBCFA, 0xE0A85CEE, 0xE4D2A85E},  // 51 "Protein"
    {0xE8DCBCFA, 0xE0A85CEE, 0xE4D2A85E},  // 52 "Amino Acid"
    {0xB2EEFAFF, 0xFCC270F5, 0xD4E0E26E},  // 53 "Diamond"
    {0xD6D2C2FF, 0xF6964CF0, 0xD6C4B05C},  // 54 "Ceramic"
    {0xAADC52F5, 0x78EC42EB, 0x96FF5C6E},  // 55 "Acid"
    {0x9ADC74F5, 0x56E068EB, 0x92F48064},  // 56 "Carbonic Acid"
    {0xE4CE54F5, 0xDABA36EB, 0xEEDA7064},  // 57 "Sulfuric Acid"
    {0x76E2EEF5, 0x46D8E6EB, 0x82F4FF6E},  // 58 "Base"
    {0x94E2E8F5, 0x44D2DAEB, 0x84F4F864},  // 59 "Alkaline Water"
    {0xAEDCECF5, 0x2692C6EB, 0xB2DAE660},  // 60 "Salt Water"
    {0x483A2CFA, 0x5C4826EE, 0xA090705E},  // 61 "Hydrocarbons"
    {0xC4B07EF5, 0xB69A5CEB, 0xD2BE8E5E},  // 62 "Amino Acid Solution"
    {0x52261EFF, 0xFF4814F8, 0xD25E426E},  // 63 "Lava"
    {0xB0BCCAFF, 0x8A9EB8F5, 0xAEC2D670},  // 64 "Mercury"
    {0x362C26FF, 0x483A26EE, 0x806C4C5E},  // 65 "Oil"
    {0xFF6818B4, 0xFF6818B4, 0xFF6818B4},  // 66 "Fire"
    {0xA2B0BA52, 0xA2B0BA52, 0xA2B0BA52},  // 67 "CO2"
    {0xAEB8C250, 0xAEB8C250, 0xAEB8C250},  // 68 "CO"
    {0xE0D28E5A, 0xE0D28E5A, 0xE0D28E5A},  // 69 "SO2"
    {0xBCDCE854, 0xBCDCE854, 0xBCDCE854},  // 70 "CH4"
    {0xA0E8C658, 0xA0E8C658, 0xA0E8C658},  // 71 "Ammonia"
    {0xB2CAE854, 0xB2CAE854, 0xB2CAE854},  // 72 "Argon"
    {0xD2C67658, 0xD2C67658, 0xD2C67658},  // 73 "H2S"
    {0xD2C67658, 0xD2C67658, 0xD2C67658},  // 74 "Sulfur Vapor"
    {0x7EA6F45E, 0x7EA6F45E, 0x7EA6F45E},  // 75 "Ozone"
    {0xAEE05C5C, 0xAEE05C5C, 0xAEE05C5C},  // 76 "Chlorine"
    {0x8AC0FF58, 0x8AC0FF58, 0x8AC0FF58},  // 77 "Oxygen"
    {0xA8B6C64E, 0xA8B6C64E, 0xA8B6C64E},  // 78 "Nitrogen"
    {0xCCECFF56, 0xCCECFF56, 0xCCECFF56},  // 79 "Hydrogen"
    {0x52DAEC60, 0x52DAEC60, 0x52DAEC60},  // 80 "Refrigerant"
    {0xBA56FFAA, 0xBA56FFAA, 0xBA56FFAA},  // 81 "Plasma"
    {0x5CBC52FF, 0xAAEE2AF5, 0x94FF5470},  // 82 "Uranium"
    {0x78D4F2F5, 0x20BAE8EE, 0x8CECFF6C},  // 83 "Deuterium"
    {0xFF5252E6, 0xFF5252E6, 0xFF5252E6},  // 84 "Proton"
    {0x9CDEFFE1, 0x9CDEFFE1, 0x9CDEFFE1},  // 85 "Neutron"
    {0xFFFFFFF5, 0xFFFFFFF5, 0xFFFFFFF5},  // 86 "Photon"
    {0x303636FF, 0x765842EE, 0x5C64645C},  // 87 "Graphite"
    {0x56E052FF, 0xBAFF36F5, 0x98FF5E74},  // 88 "Plutonium"
    {0xF6E05896, 0xF6E05896, 0xF6E05896},  // 89 "Stardust"
}};
// clang-format on


}  // namespace

// =============================================================================
// Lookups
// =============================================================================

Element checked_element(Element e) {
    // An element byte outside the catalogue is an internal error.
    if (e >= kElementCount) std::abort();
    return e;
}

const ElementProperties& properties(Element e) { return catalogue::kRows[checked_element(e)].props; }

std::string_view element_name(Element e) { return catalogue::kRows[checked_element(e)].name; }

std::uint32_t element_rgba(Element e, MatterState s) {
    return kColours[checked_element(e)][static_cast<int>(s) <= 2 ? static_cast<int>(s) : 0];
}

Colour element_colour(Element e, MatterState s) { return colour_from_rgba(element_rgba(e, s)); }


MatterState state_for(Element e, float temperature) {
    const ElementProperties& p = properties(e);
    if (temperature < p.melting_point) return MatterState::Solid;
    if ((e == el::Water || e == el::SulfurVapor) && temperature >= p.boiling_point) return MatterState::Vapour;
    return MatterState::Molten;
}

float mass_for(Element e, MatterState s) {
    const ElementProperties& p = properties(e);
    switch (s) {
        case MatterState::Solid: return p.solid_mass;
        case MatterState::Molten: return p.molten_mass;
        case MatterState::Vapour: return p.vapour_mass;
    }
    return p.molten_mass;
}

float gravity_mass_for(Element e, MatterState s) {
    return s == MatterState::Vapour ? 0.2f * properties(e).vapour_mass : mass_for(e, s);
}

float base_radius(Element e) { return (e == el::Bacteria || e == el::Photon) ? 2.2f : 4.0f; }

}  // namespace graincove
