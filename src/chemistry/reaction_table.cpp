// The reaction table as data, its compile-time checks, the refractory periods
// and the candidate-row tables derived from it.
//
// Sections: row builders · the table · table checks · refractory periods ·
// candidate rows.

#include "chemistry/reaction_table.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "chemistry/chemistry.h"
#include "chemistry/element_groups.h"

namespace graincove {

namespace {

// =============================================================================
// Row builders
// =============================================================================
// Positions are written 1-based, as in the reaction names ("keep 2",
// "reactant 1 above ignition"), and stored 0-based.

constexpr Selector solid(Element e) { return make_selector(SelectorKind::Solid, e); }
// The candidate tables built below do not check state. selector_may_match treats Solid, Molten and
// Vapour selectors exactly like an Element selector, so the state rule is left to whatever
// evaluates the row.
constexpr Selector vapour(Element e) { return make_selector(SelectorKind::Vapour, e); }
constexpr Selector is(Element e) { return make_selector(SelectorKind::Element, e); }
// The class selectors below carry no element. Which elements they admit is decided by the group
// tests in selector_may_match, not here.
constexpr Selector any = make_selector(SelectorKind::Any);
constexpr Selector powder = make_selector(SelectorKind::Powder);
constexpr Selector aqueous = make_selector(SelectorKind::Aqueous);
constexpr Selector wet_soil = make_selector(SelectorKind::WetSoil);
constexpr Selector igniter = make_selector(SelectorKind::Igniter);
constexpr Selector reactive_gas = make_selector(SelectorKind::ReactiveGas);
constexpr Selector combustible = make_selector(SelectorKind::Combustible);
constexpr Selector hot_material = make_selector(SelectorKind::HotMaterial);
constexpr Selector corrodible = make_selector(SelectorKind::Corrodible);
constexpr Selector radiation = make_selector(SelectorKind::Radiation);
constexpr Selector extinguisher = make_selector(SelectorKind::Extinguisher);

// The temperature and reactant index stay 0 and are not used for this kind; only the element
// matters.
constexpr ProductSpec become(Element e) { return {ProductKind::Become, e, 0.0f, 0}; }
// Sets the product's temperature as well as its element. For example, R55 turns H2S into Sulfur
// Vapor at 500, and R66 makes Water at -20.
constexpr ProductSpec become_at(Element e, float temperature) { return {ProductKind::BecomeAt, e, temperature, 0}; }
// Converts the 1-based position to a 0-based index: keep(3) stores 2. keep(0) would cast -1 to the
// largest uint64 value, which row_is_well_formed rejects because it is not below reactant_count.
constexpr ProductSpec keep(int position) {
    return {ProductKind::Keep, kNoElement, 0.0f, static_cast<std::uint64_t>(position - 1)};
}
// A product slot that names no element. row_is_well_formed checks neither its element nor its
// index.
constexpr ProductSpec removed{ProductKind::Remove, kNoElement, 0.0f, 0};

// A condition is only a carrier. rx copies its three fields into the row's condition_kind,
// condition_value and condition_reactant.
struct Condition {
    ConditionKind kind = ConditionKind::Always;
    float value = 0.0f;
    std::uint64_t reactant = 0;
};
// Reactant index 0 always passes the table check, because every row must have at least one
// reactant.
constexpr Condition always{};
// Only the threshold is stored; the reactant index stays 0. Row 9 uses 145.
constexpr Condition any_above(float t) { return {ConditionKind::AnyAbove, t, 0}; }
// Stores the threshold and the 0-based reactant: above(2, 120) in row 16 gives reactant 1 and
// value 120.
constexpr Condition above(int position, float t) {
    return {ConditionKind::Above, t, static_cast<std::uint64_t>(position - 1)};
}
// Row 20's below(1, 82) stores reactant 0 and value 82. Row 21 uses 420 for Plasma.
constexpr Condition below(int position, float t) {
    return {ConditionKind::Below, t, static_cast<std::uint64_t>(position - 1)};
}
// Carries no number: the value stays 0 and only the reactant index is set.
constexpr Condition above_ignition(int position) {
    return {ConditionKind::AboveIgnition, 0.0f, static_cast<std::uint64_t>(position - 1)};
}
// The margin goes into value. Row 14's above_melting_by(2, 20) stores reactant 1 and value 20.
constexpr Condition above_melting_by(int position, float margin) {
    return {ConditionKind::AboveMelting, margin, static_cast<std::uint64_t>(position - 1)};
}

using H = ReactionHandler;

// Builds one row in a constant expression. The order of the reactants matters, because keep() and
// the conditions refer to positions in it. Because the counts keep rising past the array sizes, an
// over-long list leaves reactant_count or product_count above its limit, and the static_assert on
// table_is_well_formed then fails the build.
constexpr ReactionRow rx(std::string_view name, H handler, std::initializer_list<Selector> reactants,
                         std::initializer_list<ProductSpec> products, Condition condition = always) {
    // Every field that rx does not set keeps the value ReactionRow gives it by default.
    ReactionRow row;
    row.condition_kind = condition.kind;
    row.condition_value = condition.value;
    row.condition_reactant = condition.reactant;
    row.name = name;
    for (Selector s : reactants) {
        // Writes stop at capacity, so constant evaluation never indexes past the fixed array even
        // when the list is too long.
        if (row.reactant_count < kMaxReactants) row.reactants[row.reactant_count] = s;
        ++row.reactant_count;  // an over-long list is caught by the table checks
    }
    // Products are stored in the order given. Row 74 lists keep(3) third, between its two Water
    // products, and row 76 alternates Sulfur Vapor and Water.
    for (const ProductSpec& p : products) {
        if (row.product_count < kMaxProducts) row.products[row.product_count] = p;
        ++row.product_count;
    }
    // Every row built by rx gets a minimum_stress of 0.
    row.minimum_stress = 0.0f;
    row.handler = handler;
    return row;
}

// =============================================================================
// The table
// =============================================================================
using namespace el;

// clang-format off
constexpr std::array<ReactionRow, kReactionRowCount> kTable{{
    // --- material reactions (handlers of material_reactions.cpp) --------------------------------------------
    /*   0 */ rx("Radiation contact", H::Radiation, {radiation, any}, {keep(1), keep(2)}),
    /*   1 */ rx("Powder absorbs water", H::AbsorbWater, {powder, aqueous}, {keep(1), keep(2)}),
    /*   2 */ rx("R01 Salt + water -> salt water + salt water", H::Generic, {solid(Salt), aqueous}, {become(SaltWater), become(SaltWater)}),
    /*   3 */ rx("R14 Dirt + water -> mud + water", H::DirtToMud, {solid(Dirt), aqueous}, {become(Mud), keep(2)}),
    /*   4 */ rx("Water quenches hot material", H::Quench, {aqueous, hot_material}, {keep(1), keep(2)}),
    /*   5 */ rx("Acid + base -> water + water", H::AcidBase, {is(Acid), is(Base)}, {become(Water), become(Water)}),
    /*   6 */ rx("Acid + water -> salt water + acid", H::Acid, {is(Acid), aqueous}, {become(SaltWater), keep(1)}),
    /*   7 */ rx("Acid corrodes material", H::Acid, {is(Acid), corrodible}, {keep(1), keep(2)}),
    /*   8 */ rx("Fire ignites reactive gas", H::Combustion, {igniter, reactive_gas}, {become(Fire), become(Fire)}),
    /*   9 */ rx("Reactive gases ignite", H::Combustion, {reactive_gas, reactive_gas}, {become(Fire), become(Fire)}, any_above(145)),
    /*  10 */ rx("Fire burns combustible material", H::Combustion, {igniter, combustible}, {become(Fire), become(Fire)}),
    /*  11 */ rx("Oxygen burns hot combustible material", H::Combustion, {is(Oxygen), combustible}, {become(Fire), become(Fire)}, above_ignition(2)),
    /*  12 */ rx("Hot combustible material ignites", H::Combustion, {combustible, any}, {become(Fire), keep(2)}, above_ignition(1)),
    /*  13 */ rx("Thermite + igniter -> iron + stone", H::Thermite, {is(Thermite), igniter}, {become(Iron), become(Stone)}),
    /*  14 */ rx("Hot material ignites thermite", H::Thermite, {is(Thermite), any}, {become(Iron), become(Stone)}, above_melting_by(2, 20)),
    /*  15 */ rx("Fire is extinguished", H::Extinguish, {is(Fire), extinguisher}, {become(CO2), keep(2)}),
    /*  16 */ rx("Refrigerant cools hot material", H::Extinguish, {is(Refrigerant), any}, {keep(1), keep(2)}, above(2, 120)),
    /*  17 */ rx("Wet soil + carbon + Salt Water -> organic matter x3", H::WetSoilOrganics, {wet_soil, is(Carbon), is(SaltWater)}, {become(OrganicMatter), become(OrganicMatter), become(OrganicMatter)}),
    /*  18 */ rx("Heated reactive gas ignites", H::SelfIgnition, {reactive_gas}, {become(Fire)}, above_ignition(1)),
    /*  19 */ rx("Heated combustible material ignites", H::SelfIgnition, {combustible}, {become(Fire)}, above_ignition(1)),
    /*  20 */ rx("Fire cools into carbon dioxide", H::FireToCO2, {is(Fire)}, {become(CO2)}, below(1, 82)),
    /*  21 */ rx("Plasma cools into fire", H::PlasmaToFire, {is(Plasma)}, {become(Fire)}, below(1, 420)),

    // --- numbered reactions -----------------------------------------------------------------------------------
    /*  22 */ rx("R01 Water + Salt -> saltwater", H::Generic, {is(Water), is(Salt)}, {become(SaltWater), removed}),
    /*  23 */ rx("R02 saltwater + Salt -> brine", H::Generic, {is(SaltWater), is(Salt)}, {become(Brine), removed}),
    /*  24 */ rx("R03 brine -> chlorine + H2 + alkaline water", H::Generic, {is(Brine)}, {become(Chlorine), become(Hydrogen), become(AlkalineWater)}),
    /*  25 */ rx("R04 CO2 + Water -> Carbonic acid", H::Generic, {is(CO2), is(Water)}, {become(CarbonicAcid), removed}),
    /*  26 */ rx("R05 Carbonic acid + alkaline water -> Water + carbonate", H::Generic, {is(CarbonicAcid), is(AlkalineWater)}, {become(Water), become(Carbonate)}),
    /*  27 */ rx("R06 sulfuric acid + alkaline water -> Water + Salt", H::Generic, {is(SulfuricAcid), is(AlkalineWater)}, {become(Water), become(Salt)}),
    /*  28 */ rx("R07 sulfuric acid + carbonate -> Water + CO2 + Salt", H::Generic, {is(SulfuricAcid), is(Carbonate)}, {become(Water), become(CO2), become(Salt)}),
    /*  29 */ rx("R08 NH3 + Water -> Ammonia + Water", H::Generic, {is(Ammonia), is(Water)}, {keep(1), keep(2)}),
    /*  30 */ rx("R09 Ammonia + O2 -> N2 + Water", H::Generic, {is(Ammonia), is(Oxygen)}, {become(Nitrogen), become(Water)}),
    /*  31 */ rx("R10 alkaline water + CO2 -> carbonate + Water", H::Generic, {is(AlkalineWater), is(CO2)}, {become(Carbonate), become(Water)}),
    /*  32 */ rx("R11 Hydrocarbons + O2 -> CO2 + Water", H::Generic, {is(Hydrocarbons), is(Oxygen)}, {become(CO2), become(Water)}),
    /*  33 */ rx("R12 Amino Acid Solution + Clay -> amino acid + Clay", H::Generic, {is(AminoAcidSolution), is(Clay)}, {become(AminoAcid), keep(2)}),
    /*  34 */ rx("R13 amino acid + Water -> Amino Acid Solution", H::Generic, {is(AminoAcid), is(Water)}, {become(AminoAcidSolution), removed}),
    /*  35 */ rx("R14 Water + Soil -> Mud", H::Generic, {is(Water), is(Dirt)}, {become(Mud), removed}),
    /*  36 */ rx("R15 Mud + organic residue -> Organic Mush", H::Generic, {is(Mud), is(OrganicResidue)}, {become(OrganicMush), removed}),
    /*  37 */ rx("R16 Organic Mush + O2 -> CO2 + Water + organic residue", H::Generic, {is(OrganicMush), is(Oxygen)}, {become(CO2), become(Water), become(OrganicResidue)}),
    /*  38 */ rx("R17 Water + gravel -> Sand + silt", H::Generic, {is(Water), is(Gravel)}, {become(Sand), become(Silt)}),
    /*  39 */ rx("R18 Sand + Carbonic acid -> silt + silica dust", H::Generic, {is(Sand), is(CarbonicAcid)}, {become(Silt), become(SilicaDust)}),
    /*  40 */ rx("R19 silt + Water -> Clay", H::Generic, {is(Silt), is(Water)}, {become(Clay), removed}),
    /*  41 */ rx("R20 silica dust -> Quartz", H::Generic, {is(SilicaDust)}, {become(Quartz)}),
    /*  42 */ rx("R21 Quartz + Water -> Sand + Water", H::Generic, {is(Quartz), is(Water)}, {become(Sand), keep(2)}),
    /*  43 */ rx("R22 iron oxide + H2 -> Iron + Water", H::Generic, {is(IronOxide), is(Hydrogen)}, {become(Iron), become(Water)}),
    /*  44 */ rx("R23 Iron + O2 -> iron oxide", H::Generic, {is(Iron), is(Oxygen)}, {become(IronOxide), removed}),
    /*  45 */ rx("R24 phosphate + Amino Acid Solution -> polymer-like material + Water", H::Generic, {is(Phosphate), is(AminoAcidSolution)}, {become(PolymerLikeMaterial), become(Water)}),
    /*  46 */ rx("R25 carbonate + Mud -> limestone + Water", H::Generic, {is(Carbonate), is(Mud)}, {become(Limestone), become(Water)}),
    /*  47 */ rx("R26 organic residue -> Carbonic sediment", H::Generic, {is(OrganicResidue)}, {become(CarbonicSediment)}),
    /*  48 */ rx("R27 Carbonic sediment -> coal-like carbon", H::Generic, {is(CarbonicSediment)}, {become(Coal)}),
    /*  49 */ rx("R28 coal-like carbon -> Graphite", H::Generic, {is(Coal)}, {become(Graphite)}),
    /*  50 */ rx("R29 Graphite + O2 -> CO2", H::Generic, {is(Graphite), is(Oxygen)}, {become(CO2), removed}),
    /*  51 */ rx("R30 Clay + phosphate + Amino Acid Solution -> polymer-like material + Clay + Water", H::Generic, {is(Clay), is(Phosphate), is(AminoAcidSolution)}, {become(PolymerLikeMaterial), keep(1), become(Water)}),
    /*  52 */ rx("R31 iron oxide + H2S -> pyrite + Water", H::Generic, {is(IronOxide), is(H2S)}, {become(Pyrite), become(Water)}),
    /*  53 */ rx("R32 Iron + silica dust + O2 -> olivine", H::Generic, {is(Iron), is(SilicaDust), is(Oxygen)}, {become(Olivine), removed, removed}),
    /*  54 */ rx("R33 olivine + Water -> H2 + Clay", H::Generic, {is(Olivine), is(Water)}, {become(Hydrogen), become(Clay)}),
    /*  55 */ rx("R34 olivine + CO2 + Water -> carbonate + silica dust", H::Generic, {is(Olivine), is(CO2), is(Water)}, {become(Carbonate), become(SilicaDust), removed}),
    /*  56 */ rx("R35 pyrite + O2 + Water -> iron oxide + sulfuric acid", H::Generic, {is(Pyrite), is(Oxygen), is(Water)}, {become(IronOxide), become(SulfuricAcid), removed}),
    /*  57 */ rx("R36 Basalt + Carbonic acid -> Clay + carbonate + silica dust", H::Generic, {is(Basalt), is(CarbonicAcid)}, {become(Clay), become(Carbonate), become(SilicaDust)}),
    /*  58 */ rx("R37 granite + Carbonic acid -> Sand + Clay + silica dust", H::Generic, {is(Granite), is(CarbonicAcid)}, {become(Sand), become(Clay), become(SilicaDust)}),
    /*  59 */ rx("R38 limestone + Carbonic acid -> CO2 + Water + carbonate", H::Generic, {is(Limestone), is(CarbonicAcid)}, {become(CO2), become(Water), become(Carbonate)}),
    /*  60 */ rx("R39 Quartz + Clay + Sand -> granite", H::Generic, {is(Quartz), is(Clay), is(Sand)}, {become(Granite), removed, removed}),
    /*  61 */ rx("R40 olivine + iron oxide + silica dust -> Basalt", H::Generic, {is(Olivine), is(IronOxide), is(SilicaDust)}, {become(Basalt), removed, removed}),
    /*  62 */ rx("R41 Basalt + granite -> Lava + gravel", H::Generic, {is(Basalt), is(Granite)}, {become(Lava), become(Gravel)}),
    /*  63 */ rx("R42 Lava + silica dust -> Basalt", H::Generic, {is(Lava), is(SilicaDust)}, {become(Basalt), removed}),
    /*  64 */ rx("R43 granite -> argon + silica dust", H::Generic, {is(Granite)}, {become(Argon), become(SilicaDust)}),
    /*  65 */ rx("R44 argon + Lava -> Basalt", H::Generic, {is(Argon), is(Lava)}, {become(Basalt), removed}),
    /*  66 */ rx("R45 Basalt + sulfuric acid -> copper + silica dust + Water", H::Generic, {is(Basalt), is(SulfuricAcid)}, {become(Copper), become(SilicaDust), become(Water)}),
    /*  67 */ rx("R46 copper + sulfuric acid + O2 -> Salt + Water", H::Generic, {is(Copper), is(SulfuricAcid), is(Oxygen)}, {become(Salt), become(Water), removed}),
    /*  68 */ rx("R47 olivine + sulfuric acid -> nickel + silica dust + Water", H::Generic, {is(Olivine), is(SulfuricAcid)}, {become(Nickel), become(SilicaDust), become(Water)}),
    /*  69 */ rx("R48 nickel + sulfuric acid -> Salt + H2", H::Generic, {is(Nickel), is(SulfuricAcid)}, {become(Salt), become(Hydrogen)}),
    /*  70 */ rx("R49 Iron + H2S -> pyrite + H2", H::Generic, {is(Iron), is(H2S)}, {become(Pyrite), become(Hydrogen)}),
    /*  71 */ rx("R50 N2 + 3 H2 + nickel -> 2 NH3 + nickel", H::Generic, {is(Nitrogen), is(Hydrogen), is(Nickel)}, {become(Ammonia), become(Ammonia), keep(3)}),
    /*  72 */ rx("R51 2 H2 + O2 -> 2 Water", H::Generic, {is(Hydrogen), is(Oxygen)}, {become(Water), become(Water)}),
    /*  73 */ rx("R52 CH4 + 2 O2 -> CO2 + 2 Water", H::Generic, {is(CH4), is(Oxygen)}, {become(CO2), become(Water), become(Water)}),
    /*  74 */ rx("R53 CO2 + 4 H2 + nickel -> CH4 + 2 Water + nickel", H::Generic, {is(CO2), is(Hydrogen), is(Nickel)}, {become(CH4), become(Water), keep(3), become(Water)}),
    /*  75 */ rx("R54 2 SO2 + O2 + 2 Water -> 2 sulfuric acid", H::Generic, {is(SO2), is(Oxygen), is(Water)}, {become(SulfuricAcid), become(SulfuricAcid), removed}),
    /*  76 */ rx("R55 2 H2S + O2 -> 2 sulfur vapor + 2 Water", H::Generic, {is(H2S), is(Oxygen)}, {become_at(SulfurVapor, 500), become(Water), become_at(SulfurVapor, 500), become(Water)}),
    /*  77 */ rx("R56 sulfur vapor + O2 -> SO2", H::Generic, {is(SulfurVapor), is(Oxygen)}, {become(SO2), removed}),
    /*  78 */ rx("R57 3 O2 -> 2 ozone", H::Generic, {is(Oxygen)}, {become(Ozone), become(Ozone)}),
    /*  79 */ rx("R58 ozone + CH4 -> CO2 + Water vapor", H::Generic, {is(Ozone), is(CH4)}, {become(CO2), become_at(Water, 120)}),
    /*  80 */ rx("R59 H2 + O2 -> Water vapor", H::Generic, {is(Hydrogen), is(Oxygen)}, {become_at(Water, 120), removed}),
    /*  81 */ rx("R60 Water vapor + SO2 + O2 -> sulfuric acid", H::Generic, {vapour(Water), is(SO2), is(Oxygen)}, {become(SulfuricAcid), removed, removed}),
    /*  82 */ rx("R61 chlorine + Iron -> Salt", H::Generic, {is(Chlorine), is(Iron)}, {become(Salt), removed}),
    /*  83 */ rx("R62 chlorine + copper -> Salt", H::Generic, {is(Chlorine), is(Copper)}, {become(Salt), removed}),
    /*  84 */ rx("R63 chlorine + Organic Mush -> organic residue", H::Generic, {is(Chlorine), is(OrganicMush)}, {become(OrganicResidue), removed}),
    /*  85 */ rx("R64 pyrite + H2 -> Iron + H2S", H::Generic, {is(Pyrite), is(Hydrogen)}, {become(Iron), become(H2S)}),
    /*  86 */ rx("R65 CO2 + Water + protein -> Sugar + O2 + protein", H::Generic, {is(CO2), is(Water), is(Protein)}, {become(Sugar), become(Oxygen), keep(3)}),
    /*  87 */ rx("R66 H2 + ozone -> Water ice + O2", H::Generic, {is(Hydrogen), is(Ozone)}, {become_at(Water, -20), become(Oxygen)}),
    /*  88 */ rx("R67 coal-like carbon + ozone -> CO2 ice", H::Generic, {is(Coal), is(Ozone)}, {become_at(CO2Ice, -80), removed}),
    /*  89 */ rx("R68 CO2 ice + 4 H2 + nickel -> methane ice + 2 Water ice + nickel", H::Generic, {is(CO2Ice), is(Hydrogen), is(Nickel)}, {become_at(MethaneIce, -190), become_at(Water, -20), keep(3), become_at(Water, -20)}),
    /*  90 */ rx("R69 methane ice + 2 O2 -> CO2 + 2 Water", H::Generic, {is(MethaneIce), is(Oxygen)}, {become(CO2), become(Water), become(Water)}),
    /*  91 */ rx("R70 Water ice + CH4 + NH3 -> Complex organics", H::Generic, {solid(Water), is(CH4), is(Ammonia)}, {become(ComplexOrganics), removed, removed}),
    /*  92 */ rx("R71 CO2 ice + H2 + Water ice -> Complex organics", H::Generic, {is(CO2Ice), is(Hydrogen), solid(Water)}, {become(ComplexOrganics), removed, removed}),
    /*  93 */ rx("R72 methane ice + NH3 + Water ice -> Complex organics", H::Generic, {is(MethaneIce), is(Ammonia), solid(Water)}, {become(ComplexOrganics), removed, removed}),
    /*  94 */ rx("R73 CH4 + NH3 + Water -> Amino Acid Solution", H::Generic, {is(CH4), is(Ammonia), is(Water)}, {become(AminoAcidSolution), removed, removed}),
    /*  95 */ rx("R74 CO2 + H2 + pyrite -> Complex organics + pyrite", H::Generic, {is(CO2), is(Hydrogen), is(Pyrite)}, {become(ComplexOrganics), removed, keep(3)}),
    /*  96 */ rx("R75 Complex organics + Water + Clay -> Amino Acid Solution + Clay", H::Generic, {is(ComplexOrganics), is(Water), is(Clay)}, {become(AminoAcidSolution), removed, keep(3)}),
    /*  97 */ rx("R76 Complex organics + Water -> Lipid + organic residue", H::Generic, {is(ComplexOrganics), is(Water)}, {become(Lipid), become(OrganicResidue)}),
    /*  98 */ rx("R77 Complex organics + phosphate -> polymer-like material", H::Generic, {is(ComplexOrganics), is(Phosphate)}, {become(PolymerLikeMaterial), removed}),
    /*  99 */ rx("R78 2 amino acid -> polymer-like material + Water", H::Generic, {is(AminoAcid), is(AminoAcid)}, {become(PolymerLikeMaterial), become(Water)}),
    /* 100 */ rx("R79 polymer-like material + Water -> Amino Acid Solution", H::Generic, {is(PolymerLikeMaterial), is(Water)}, {become(AminoAcidSolution), removed}),
    /* 101 */ rx("R80 polymer-like material + amino acid -> protein + Water", H::Generic, {is(PolymerLikeMaterial), is(AminoAcid)}, {become(Protein), become(Water)}),
    /* 102 */ rx("R81 protein + Water + Carbonic acid -> Amino Acid Solution + Carbonic acid", H::Generic, {is(Protein), is(Water), is(CarbonicAcid)}, {become(AminoAcidSolution), removed, keep(3)}),
    /* 103 */ rx("R82 Sugar + O2 + protein -> CO2 + Water + protein", H::Generic, {is(Sugar), is(Oxygen), is(Protein)}, {become(CO2), become(Water), keep(3)}),
    /* 104 */ rx("R83 Lipid + O2 -> CO2 + Water + organic residue", H::Generic, {is(Lipid), is(Oxygen)}, {become(CO2), become(Water), become(OrganicResidue)}),
    /* 105 */ rx("R84 Complex organics + O2 -> CO2 + Water + organic residue", H::Generic, {is(ComplexOrganics), is(Oxygen)}, {become(CO2), become(Water), become(OrganicResidue)}),
    /* 106 */ rx("R85 Amino Acid Solution + O2 -> CO2 + Water + organic residue", H::Generic, {is(AminoAcidSolution), is(Oxygen)}, {become(CO2), become(Water), become(OrganicResidue)}),
    /* 107 */ rx("R86 amino acid + O2 -> CO2 + Water + organic residue", H::Generic, {is(AminoAcid), is(Oxygen)}, {become(CO2), become(Water), become(OrganicResidue)}),
    /* 108 */ rx("R87 protein + O2 -> CO2 + Water + organic residue", H::Generic, {is(Protein), is(Oxygen)}, {become(CO2), become(Water), become(OrganicResidue)}),
    /* 109 */ rx("R88 polymer-like material + O2 -> CO2 + Water + organic residue", H::Generic, {is(PolymerLikeMaterial), is(Oxygen)}, {become(CO2), become(Water), become(OrganicResidue)}),
    /* 110 */ rx("R89 organic residue + H2 -> Hydrocarbons", H::Generic, {is(OrganicResidue), is(Hydrogen)}, {become(Hydrocarbons), removed}),
    /* 111 */ rx("R90 Hydrocarbons -> CH4 + coal-like carbon", H::Generic, {is(Hydrocarbons)}, {become(CH4), become(Coal)}),
    /* 112 */ rx("R91 Mud + Sand -> Soil", H::Generic, {is(Mud), is(Sand)}, {become(Dirt), removed}),
    /* 113 */ rx("R92 Basalt + sulfuric acid + Water -> phosphate + Clay", H::Generic, {is(Basalt), is(SulfuricAcid), is(Water)}, {become(Phosphate), become(Clay), removed}),
}};
// clang-format on

// =============================================================================
// Table checks
// =============================================================================

constexpr bool row_is_well_formed(const ReactionRow& row) {
    // Rejects both an empty reactant list and one that overflowed in rx.
    if (row.reactant_count < 1 || row.reactant_count > kMaxReactants) return false;
    // The same bounds apply to products: there must be at least one, and no more than
    // kMaxProducts.
    if (row.product_count < 1 || row.product_count > kMaxProducts) return false;
    // The condition must point at a real reactant. For example, above(2, ...) on a one-reactant
    // row stores index 1, which is not below a count of 1, so the row is rejected.
    if (row.condition_reactant >= row.reactant_count) return false;
    for (int i = 0; i < row.reactant_count; ++i) {
        // Checks the raw selector kind. A value past Extinguisher, or equal to 5, fails the row.
        auto kind = static_cast<unsigned>(selector_kind(row.reactants[i]));
        if (kind > static_cast<unsigned>(SelectorKind::Extinguisher) || kind == 5) return false;
        // For the kinds numbered 0 to 2 and 4, the selector's element must be below kElementCount.
        // The other kinds are not checked for an element.
        if (kind <= 2 || kind == 4) {
            if (selector_element(row.reactants[i]) >= kElementCount) return false;
        }
    }
    for (int i = 0; i < row.product_count; ++i) {
        const ProductSpec& p = row.products[i];
        // Only Become and BecomeAt products must name a valid element. A Keep product must instead
        // point at an existing reactant, and a Remove product is not checked.
        bool makes_element = p.kind == ProductKind::Become || p.kind == ProductKind::BecomeAt;
        if (makes_element && p.element >= kElementCount) return false;
        if (p.kind == ProductKind::Keep && p.reactant_index >= row.reactant_count) return false;
    }
    return true;
}

// Runs the per-row check over the whole table, then enforces two rules on the rows after the
// material rows. Their names must parse to consecutive numbers, starting at 1, then 2, and so on.
// Their handler must be Generic. Material rows may carry numbers too: row 2 is named R01 and row 3
// is named R14. Those rows are outside the sequence check.
constexpr bool table_is_well_formed() {
    for (int i = 0; i < kReactionRowCount; ++i) {
        const ReactionRow& row = kTable[i];
        if (!row_is_well_formed(row)) return false;
        // Numbered rows follow the material rows as R01, R02, ... R92.
        if (i >= kMaterialRowCount && reaction_number(row.name) != i - kMaterialRowCount + 1) return false;
        if (i >= kMaterialRowCount && row.handler != H::Generic) return false;
    }
    return true;
}
// Because this is a static_assert, a malformed row or a gap in the numbering stops compilation
// instead of surfacing at run time.
static_assert(table_is_well_formed(), "reaction table: malformed row or numbered rows out of sequence");

// =============================================================================
// Refractory periods
// =============================================================================
// Steps, indexed by reaction number; 0 = no refractory period.

// clang-format off
constexpr std::array<std::uint32_t, 91> kRefractorySteps{
    0,                                                                      // (no number)
    10, 20, 600, 120, 15, 10, 15, 30, 180, 60,                              // R01..R10
    5, 120, 30, 15, 120, 900, 600, 1800, 2400, 18000,                       // R11..R20
    900, 300, 120, 3600, 7200, 7200, 18000, 36000, 10, 2400,                // R21..R30
    300, 7200, 600, 1800, 600, 2400, 3600, 900, 18000, 18000,               // R31..R40
    1, 120, 216000, 600, 3600, 120, 3600, 180, 180, 1800,                   // R41..R50
    2, 2, 600, 300, 120, 10, 600, 30, 2, 300,                               // R51..R60
    10, 10, 30, 600, 600, 20, 60, 1200, 30, 36000,                          // R61..R70
    36000, 36000, 18000, 7200, 7200, 7200, 10800, 5400, 1200, 7200,         // R71..R80
    1800, 120, 300, 300, 600, 600, 600, 600, 7200, 3600,                    // R81..R90
};
// clang-format on

// =============================================================================
// Candidate rows
// =============================================================================

/// Could a particle of element `e`, in some state and with some levels,
/// satisfy selector `s`?
constexpr bool selector_may_match(Selector s, Element e) {
    using namespace groups;
    // The answer means "could match", not "matches". Candidate lists built from it can therefore
    // include rows that a particular particle then fails, for example because of its state or its
    // temperature.
    switch (selector_kind(s)) {
        case SelectorKind::Solid:
        case SelectorKind::Molten:
        case SelectorKind::Vapour:
        case SelectorKind::Element: return selector_element(s) == e;
        case SelectorKind::Any: return true;
        case SelectorKind::Never: return false;
        case SelectorKind::Powder: return is_granular(e);
        case SelectorKind::Aqueous: return is_watery(e);
        // Wet soil is decided by element only: Mud or Dirt. How wet the soil is does not enter
        // this test.
        case SelectorKind::WetSoil: return e == el::Mud || e == el::Dirt;
        case SelectorKind::Igniter: return is_igniter(e);
        case SelectorKind::ReactiveGas: return is_reactive_gas(e);
        case SelectorKind::Combustible: return is_combustible(e);
        // Igniters count as hot material in addition to the elements that is_hot_material_element
        // accepts.
        case SelectorKind::HotMaterial: return is_igniter(e) || is_hot_material_element(e);
        // Water is excluded explicitly here, alongside every element that resists_acid accepts.
        case SelectorKind::Corrodible: return e != el::Water && !resists_acid(e);
        case SelectorKind::Radiation: return is_radiation(e);
        case SelectorKind::Extinguisher: return is_extinguisher(e);
    }
    // Reached only for a kind value outside the enumerators listed above.
    return false;
}

// Tries both orders, so the pair is unordered. Take Salt and Water with row 22 (is(Water),
// is(Salt)): the first order fails, because Salt is not Water, but the swapped order matches. Only
// the first two reactants are read, and build_pair_candidates passes only two-reactant rows.
constexpr bool pair_row_may_match(const ReactionRow& row, Element a, Element b) {
    Selector s1 = row.reactants[0];
    Selector s2 = row.reactants[1];
    return (selector_may_match(s1, a) && selector_may_match(s2, b)) ||
           (selector_may_match(s1, b) && selector_may_match(s2, a));
}

// Pair candidates: for each ordered element pair, a range into one flat
// list. Built once at start-up (too much work for a constant expression);
// the table it reads is a compile-time constant, so no ordering issue.
struct CandidateRange {
    // Offsets into PairCandidates::rows. They are 16 bits wide, which is why build_pair_candidates
    // aborts if the list grows past 0xFFFF.
    std::uint16_t begin = 0;
    std::uint16_t count = 0;
};

// ranges is indexed by a * kElementCount + b. Each entry of rows is a table index stored in one
// byte.
struct PairCandidates {
    std::array<CandidateRange, kElementCount * kElementCount> ranges{};
    std::vector<std::uint8_t> rows;
};

// For each ordered pair (a, b), appends every two-reactant row that may match, in table order.
// Because pair_row_may_match is symmetric, (a, b) and (b, a) receive the same rows, each stored in
// its own range.
PairCandidates build_pair_candidates() {
    PairCandidates out;
    for (int a = 0; a < kElementCount; ++a) {
        for (int b = 0; b < kElementCount; ++b) {
            CandidateRange& range = out.ranges[a * kElementCount + b];
            // The range starts at the current length of the flat list, so the ranges of
            // consecutive pairs lie back to back.
            range.begin = static_cast<std::uint16_t>(out.rows.size());
            for (int r = 0; r < kReactionRowCount; ++r) {
                if (kTable[r].reactant_count == 2 &&
                    pair_row_may_match(kTable[r], static_cast<Element>(a), static_cast<Element>(b))) {
                    out.rows.push_back(static_cast<std::uint8_t>(r));
                }
            }
            // The count is the number of rows appended for this pair. A pair with no matching row
            // gets a count of 0 and a begin equal to the next pair's begin.
            range.count = static_cast<std::uint16_t>(out.rows.size() - range.begin);
            // The size is checked after every pair, so each begin that is stored fits in 16 bits.
            // The first pair that pushes the list past 65535 entries stops the program.
            if (out.rows.size() > 0xFFFF) std::abort();  // ranges use 16-bit offsets
        }
    }
    return out;
}
// Computed during dynamic initialization. pair_candidate_rows reads it and does not change it.
const PairCandidates kPairCandidates = build_pair_candidates();

// Single-reactant rows per element; the one-reactant rows are few, so a
// fixed-width list per element is enough.
constexpr int kMaxSingleCandidates = 8;
// Up to kMaxSingleCandidates row indices per element, plus the true count. The count can exceed
// the slots, and the static_assert below checks for that.
struct SingleCandidates {
    std::array<std::array<std::uint8_t, kMaxSingleCandidates>, kElementCount> rows{};
    std::array<std::uint8_t, kElementCount> count{};
};

// The count keeps rising after the eight slots are full while writes stop, so an element with too
// many one-reactant rows shows up as a count above 8 rather than as an out-of-bounds write.
constexpr SingleCandidates build_single_candidates() {
    SingleCandidates out;
    for (int e = 0; e < kElementCount; ++e) {
        for (int r = 0; r < kReactionRowCount; ++r) {
            if (kTable[r].reactant_count == 1 && selector_may_match(kTable[r].reactants[0], static_cast<Element>(e))) {
                if (out.count[e] < kMaxSingleCandidates) out.rows[e][out.count[e]] = static_cast<std::uint8_t>(r);
                ++out.count[e];
            }
        }
    }
    return out;
}
// Built at compile time, unlike the pair table.
constexpr SingleCandidates kSingleCandidates = build_single_candidates();

constexpr bool single_candidates_fit() {
    // Fails the build, through the assert below, if any element collected more one-reactant rows
    // than there are slots.
    for (std::uint8_t c : kSingleCandidates.count) {
        if (c > kMaxSingleCandidates) return false;
    }
    return true;
}
static_assert(single_candidates_fit(), "raise kMaxSingleCandidates");

// Triple rows of the triple pass (the wet-soil row has its own search).
constexpr std::size_t count_triple_rows() {
    std::size_t n = 0;
    // Counts only Generic three-reactant rows. Row 17 has three reactants but uses the
    // WetSoilOrganics handler, so it gets no bit.
    for (const ReactionRow& row : kTable) {
        if (row.reactant_count == 3 && row.handler == H::Generic) ++n;
    }
    return n;
}
constexpr std::size_t kTripleRowCount = count_triple_rows();
// Each triple row is given one bit, numbered in table order, in the masks below.
static_assert(kTripleRowCount <= 32, "triple masks are 32 bits wide");

// rows[k] is the table index of the row that owns bit k. mask[e] has bit k set if element e may
// fill any of that row's three positions.
struct TripleRows {
    std::array<std::uint8_t, kTripleRowCount> rows{};
    std::array<std::uint32_t, kElementCount> mask{};
    /// Per position: the elements that can fill it, as a mask over rows.
    std::array<std::array<std::uint32_t, kElementCount>, 3> position_mask{};
};

// k advances only for rows that are included, so bits follow table order among triple rows. Bit 0
// is row 51 (R30: Clay, Phosphate, Amino Acid Solution) and bit 1 is row 53 (R32).
constexpr TripleRows build_triple_rows() {
    TripleRows out;
    std::size_t k = 0;
    for (int r = 0; r < kReactionRowCount; ++r) {
        const ReactionRow& row = kTable[r];
        if (row.reactant_count != 3 || row.handler != H::Generic) continue;
        out.rows[k] = static_cast<std::uint8_t>(r);
        for (int e = 0; e < kElementCount; ++e) {
            for (int p = 0; p < 3; ++p) {
                // An element is marked for every position it may fill. Both the element's overall
                // mask and its mask for that position get bit k.
                if (selector_may_match(row.reactants[p], static_cast<Element>(e))) {
                    out.mask[e] |= 1u << k;
                    out.position_mask[p][e] |= 1u << k;
                }
            }
        }
        ++k;
    }
    return out;
}
constexpr TripleRows kTripleRows = build_triple_rows();

using TriplePairMasks = std::array<std::uint32_t, kElementCount * kElementCount>;

// For each ordered element pair, sets the bit of every triple row in which the two elements can
// fill two different positions. (Clay, Phosphate) gets bit 0, because Clay fills position 0 and
// Phosphate position 1 of R30. (Clay, Clay) does not get bit 0, because Clay can fill only
// position 0 of R30.
constexpr TriplePairMasks build_triple_pair_masks() {
    TriplePairMasks out{};
    const auto& pos = kTripleRows.position_mask;
    for (int a = 0; a < kElementCount; ++a) {
        for (int b = 0; b < kElementCount; ++b) {
            std::uint32_t m = 0;
            for (int p = 0; p < 3; ++p) {
                for (int q = 0; q < 3; ++q) {
                    // Requiring p != q stops a single element from counting as both members of the
                    // pair for the same slot. Running over both orders of p and q makes each mask
                    // the same for (a, b) and (b, a).
                    if (p != q) m |= pos[p][a] & pos[q][b];
                }
            }
            out[a * kElementCount + b] = m;
        }
    }
    return out;
}
constexpr TriplePairMasks kTriplePairMasks = build_triple_pair_masks();

}  // namespace

std::span<const ReactionRow, kReactionRowCount> reaction_table() { return kTable; }

// An index outside the table ends the program instead of reading past the array.
const ReactionRow& reaction_row(int index) {
    if (index < 0 || index >= kReactionRowCount) std::abort();  // internal error
    return kTable[index];
}

// Indexed by reaction number: R05 reads entry 5, which is 15 steps. Number 0, and any number at or
// past the array's 91 entries, reads as 0, the same as no refractory period.
std::uint32_t refractory_steps(std::uint16_t number) {
    return number < kRefractorySteps.size() ? kRefractorySteps[number] : 0;
}

// An element out of range gets an empty span. Otherwise the span points into the flat list of
// kPairCandidates, which is const after start-up, so the span stays valid.
std::span<const std::uint8_t> pair_candidate_rows(Element a, Element b) {
    if (a >= kElementCount || b >= kElementCount) return {};
    const CandidateRange& range = kPairCandidates.ranges[a * kElementCount + b];
    return {kPairCandidates.rows.data() + range.begin, range.count};
}

// Exposes the per-element counts. single_candidates_fit guarantees that each count is no more than
// kMaxSingleCandidates.
const std::array<std::uint8_t, kElementCount> detail::single_row_count = kSingleCandidates.count;

// Returns the slots in use, never more than kMaxSingleCandidates, in table order. Out-of-range
// elements get an empty span.
std::span<const std::uint8_t> single_candidate_rows(Element e) {
    if (e >= kElementCount) return {};
    return {kSingleCandidates.rows[e].data(), kSingleCandidates.count[e]};
}

// Per-element masks over triple-row bits; bit k refers to triple_rows()[k].
const std::array<std::uint32_t, kElementCount> detail::triple_row_masks = kTripleRows.mask;
// Per-pair masks, indexed like the pair ranges as a * kElementCount + b.
const std::array<std::uint32_t, kElementCount * kElementCount> detail::triple_pair_masks = kTriplePairMasks;

// Table indices of the triple rows, in bit order: entry k owns bit k of every mask.
std::span<const std::uint8_t> triple_rows() { return kTripleRows.rows; }

// A linear search through the triple rows for the given reaction number. Number 0 is refused
// inside the test, so unnumbered names never match. A numbered reaction that is not a triple row
// gives 0. triple_row_bit(30) returns 1, the bit of row 51.
std::uint32_t triple_row_bit(std::uint16_t number) {
    for (std::size_t k = 0; k < kTripleRows.rows.size(); ++k) {
        if (reaction_number(kTable[kTripleRows.rows[k]].name) == number && number != 0) return 1u << k;
    }
    return 0;
}

// A row is live when each of its three positions can be filled by at least one present element.
// This works on presence only: one element may be counted for several positions, and how many
// particles of it exist is not considered. Presence of Clay, Phosphate and Amino Acid Solution
// makes bit 0 (R30) live.
std::uint32_t live_triple_rows(const std::array<bool, kElementCount>& present) {
    std::uint32_t filled[3] = {0, 0, 0};
    for (int e = 0; e < kElementCount; ++e) {
        if (!present[e]) continue;
        for (int p = 0; p < 3; ++p) filled[p] |= kTripleRows.position_mask[p][e];
    }
    // The AND keeps only rows in which all three positions have some candidate. Any position with
    // no candidate clears the row's bit.
    return filled[0] & filled[1] & filled[2];
}

}  // namespace graincove
