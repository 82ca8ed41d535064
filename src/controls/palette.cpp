/*
 * Holds the palette as static tables. Each category is a constexpr array of entries made by E (an
 * element with its spawn temperature, 22 degrees unless given) or by T (a tool with no element).
 * kCategories gives each category code its name, colour and span over one of those arrays, and
 * kPhases groups category codes into the five tabs. phase_info and category_info return references
 * into these tables, which live for the whole program, and abort on any index outside them.
 */
#include "controls/palette.h"

#include <array>
#include <cstdlib>

#include "elements/element.h"

namespace graincove {

namespace {

// An element entry: tool is kNoTool, and is_tool() stays false because element is set.
constexpr PaletteEntry E(std::string_view label, Element e, float t = 22.0f) { return {label, t, e, kNoTool}; }
// A tool entry: element is kNoElement, which is what is_tool() tests, and the temperature is left
// at the default 22 degrees.
constexpr PaletteEntry T(std::string_view label, std::uint8_t tool) { return {label, 22.0f, kNoElement, tool}; }

// clang-format off
constexpr std::array kWaterSolutions{E("Water", el::Water), E("Saltwater", el::SaltWater), E("Brine", el::Brine)};
constexpr std::array kAcids{E("Carbonic Acid", el::CarbonicAcid), E("Sulfuric Acid", el::SulfuricAcid)};
constexpr std::array kBases{E("Ammonia", el::Ammonia), E("Alkaline Water", el::AlkalineWater)};
constexpr std::array kOrganicLiquids{E("Hydrocarbons", el::Hydrocarbons), E("Amino Acid Solution", el::AminoAcidSolution)};
// Molten: above Lava's melting point (175) and below the 82 % of its
// melting-to-boiling span where a particle starts heating itself to boiling.
constexpr std::array kMoltenMaterial{E("Lava", el::Lava, 300.0f)};
constexpr std::array kSediment{E("Sand", el::Sand), E("Silt", el::Silt), E("Gravel", el::Gravel)};
constexpr std::array kSoil{E("Soil", el::Dirt), E("Mud", el::Mud), E("Organic Mush", el::OrganicMush)};
constexpr std::array kMineralPowder{E("Clay", el::Clay), E("Silica Dust", el::SilicaDust), E("Iron Oxide", el::IronOxide)};
constexpr std::array kCrystalsSalts{E("Salt", el::Salt), E("Phosphate", el::Phosphate), E("Carbonate", el::Carbonate)};
constexpr std::array kOrganicGranules{E("Carbon", el::Carbon), E("Carbonic Sediment", el::CarbonicSediment), E("Organic Residue", el::OrganicResidue)};
constexpr std::array kAtmospheric{E("N2", el::Nitrogen), E("CO2", el::CO2), E("O2", el::Oxygen), E("Argon", el::Argon)};
// NH3 is the same element as Ammonia under Bases, just as CO2 stands in both Atmospheric and
// Volcanic and O2 in both Atmospheric and Reactive; search lists each such entry once per
// category.
constexpr std::array kReducing{E("H2", el::Hydrogen), E("CH4", el::CH4), E("NH3", el::Ammonia), E("CO", el::CO)};
constexpr std::array kVolcanic{E("SO2", el::SO2), E("H2S", el::H2S), E("CO2", el::CO2)};
// Water Vapor and the Water Ice row below both spawn el::Water; only their spawn temperatures (120
// and -20 degrees) set them apart from the plain Water entry at 22.
constexpr std::array kVapors{E("Water Vapor", el::Water, 120.0f), E("Sulfur Vapor", el::SulfurVapor, 500.0f)};
constexpr std::array kReactive{E("O2", el::Oxygen), E("Ozone", el::Ozone), E("Chlorine", el::Chlorine)};
constexpr std::array kRock{E("Basalt", el::Basalt), E("Granite", el::Granite), E("Limestone", el::Limestone)};
constexpr std::array kMineral{E("Quartz", el::Quartz), E("Olivine", el::Olivine), E("Pyrite", el::Pyrite)};
constexpr std::array kMetal{E("Iron", el::Iron), E("Silicon", el::Silicon), E("Aluminum", el::Aluminum),
                            E("Magnesium", el::Magnesium), E("Calcium", el::Calcium), E("Sodium", el::Sodium),
                            E("Chloride", el::Chloride), E("Nickel", el::Nickel), E("Copper", el::Copper)};
constexpr std::array kIce{E("Water Ice", el::Water, -20.0f), E("CO2 Ice", el::CO2Ice, -80.0f), E("Methane Ice", el::MethaneIce, -190.0f)};
constexpr std::array kCarbonMaterials{E("Graphite", el::Graphite), E("Coal-like Carbon", el::Coal)};
constexpr std::array kOrganicSolid{E("Complex Organics", el::ComplexOrganics), E("Polymer-like Material", el::PolymerLikeMaterial)};
constexpr std::array kBiological{E("Lipid", el::Lipid), E("Sugar", el::Sugar), E("Protein", el::Protein), E("Amino Acid", el::AminoAcid)};
constexpr std::array kTools{T("Drag", kToolDrag), T("Heat", kToolHeat), T("Cool", kToolCool), T("Mix", kToolMix)};

// The position in this array is the category code: kPhases lists these positions and kToolCategory
// names the last one, so reordering rows means updating both.
const std::array<CategoryInfo, kCategoryCount> kCategories{{
    {"Water & Solutions", 0x367EDC, kWaterSolutions},
    {"Acids",             0x7ADC60, kAcids},
    {"Bases",             0x4ACCDC, kBases},
    {"Organic Liquids",   0xA67E40, kOrganicLiquids},
    {"Molten Material",   0xEE5C24, kMoltenMaterial},
    {"Sediment",          0xD3AA52, kSediment},
    {"Soil",              0x845E3A, kSoil},
    {"Mineral Powder",    0xAEA684, kMineralPowder},
    {"Crystals / Salts",  0xE2DCBC, kCrystalsSalts},
    {"Organic Granules",  0x7A7040, kOrganicGranules},
    {"Atmospheric Gases", 0x9CC2DC, kAtmospheric},
    {"Reducing Gases",    0x76CCDC, kReducing},
    {"Volcanic Gases",    0xDAA470, kVolcanic},
    {"Vapors",            0xBCDCEE, kVapors},
    {"Reactive Gases",    0xCC88C4, kReactive},
    {"Rock",              0x7E8488, kRock},
    {"Mineral",           0xC2CCD4, kMineral},
    {"Metal",             0x949AA0, kMetal},
    {"Ice",               0xA8DCF4, kIce},
    {"Carbon Materials",  0x404448, kCarbonMaterials},
    {"Organic Solid",     0x766848, kOrganicSolid},
    {"Biological",        0x74CC74, kBiological},
    {"Tool",              0x926ED6, kTools},
}};

constexpr std::array<std::uint8_t, 5> kLiquidCategories{0, 1, 2, 3, 4};
constexpr std::array<std::uint8_t, 5> kGranularCategories{5, 6, 7, 8, 9};
// Solid takes codes 15 to 21 although it is the third tab, while Gaseous, the fourth tab, takes 10
// to 14: tab order and category-code order differ.
constexpr std::array<std::uint8_t, 7> kSolidCategories{15, 16, 17, 18, 19, 20, 21};
constexpr std::array<std::uint8_t, 5> kGaseousCategories{10, 11, 12, 13, 14};
constexpr std::array<std::uint8_t, 1> kSpecialCategories{22};

const std::array<PhaseInfo, kPhaseCount> kPhases{{
    {"Liquid",   0x367EDC, kLiquidCategories},
    {"Granular", 0xD3AA52, kGranularCategories},
    {"Solid",    0x949AA0, kSolidCategories},
    {"Gaseous",  0x9CC2DC, kGaseousCategories},
    {"Special",  0x926ED6, kSpecialCategories},
}};
// clang-format on

}  // namespace

const PhaseInfo& phase_info(int phase) {
    // An out-of-range index stops the program instead of reading past the table.
    if (phase < 0 || phase >= kPhaseCount) std::abort();
    return kPhases[static_cast<std::size_t>(phase)];
}

const CategoryInfo& category_info(int category) {
    if (category < 0 || category >= kCategoryCount) std::abort();
    return kCategories[static_cast<std::size_t>(category)];
}

// Same entry as category 0, entry 0, so the starting selection matches the first entry of the
// Liquid tab.
const PaletteEntry& initial_entry() { return kWaterSolutions[0]; }

}  // namespace graincove
