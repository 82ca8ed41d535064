#pragma once
// Material reactions: the handlers behind the first 22 rows of the reaction
// table (burning, ignition, quenching, corrosion, thermite, extinguishing,
// refrigeration, radiation, wetting of powders, organic matter from wet
// soil), the "Stardust" contact rule, and the life chemistry of bacteria.

#include "chemistry/chemistry_workspace.h"
#include "chemistry/reaction_table.h"
#include "core/particle.h"

namespace graincove {

/// Geometry of a touching pair as the pair interaction measured it.
struct PairGeometry {
    float distance = 0.0f;    ///< centre distance, canvas units
    float radius_sum = 0.0f;  ///< canvas units
    Vec2 normal;              ///< unit vector from the first to the second particle of the pair
};

/// What a fuel turns into when it catches fire.
struct FuelFigures {
    float fire_temperature = 540.0f;  ///< degrees Celsius
    float intensity = 0.0f;           ///< burn intensity, 0..1
};

FuelFigures fuel_figures(Element e);
/// Temperature above which an element ignites on its own, degrees Celsius.
float ignition_temperature(Element e);

/// "Stardust" converts the other particle of a pair (never a "Photon").
/// True when it did.
bool stardust_contact(Particle& a, Particle& b);

/// Carries out a material row (handler other than Generic) for a pair.
/// `a`, `b` are in the order the pair pass received them; `first`, `second`
/// are the same two in the row's position order. True when the pair reacted
/// (the pass ends); false when the handler declined or lets the row scan go
/// on.
bool run_pair_handler(const ReactionRow& row, Particle& a, Particle& b, Particle& first, Particle& second,
                      const PairGeometry& geometry);

/// Carries out a one-reactant material row (self-ignition, fire to CO2,
/// plasma to fire). True when it did something.
bool run_single_handler(const ReactionRow& row, Particle& p);

/// The wet-soil search: "Mud" or wet "Dirt" with "Carbon" and liquid "Salt
/// Water" within 18 units turn into "Organic Matter". The grid must be built
/// for the current array.
void wet_soil_organics(const ChemistryScene& scene);

/// Bacteria die outside 0..50 degrees, warm organic matter rarely turns into
/// bacteria, and bacteria next to liquid water multiply. The grid must be
/// built for the current array; births are appended at the end.
void life_chemistry(const ChemistryScene& scene);

}  // namespace graincove
