// The wet-soil search: organic matter forms where wet soil, carbon and salt
// water meet. Run once per step after the triple pass.

#include <array>

#include "chemistry/material_reactions.h"
#include "chemistry/neighbourhood.h"
#include "chemistry/reaction_engine.h"
#include "core/create.h"
#include "elements/element.h"

namespace graincove {

namespace {
constexpr int kWetSoilRow = 17;
// The reach is stored squared so the distance test below can compare against length_squared
// without a square root.
constexpr float kSearchReach = 18.0f;
constexpr float kSearchReach2 = kSearchReach * kSearchReach;
}  // namespace

void wet_soil_organics(const ChemistryScene& scene) {
    const ReactionRow& row = reaction_row(kWetSoilRow);
    std::vector<Particle>& particles = scene.particles;
    const SpatialGrid& grid = scene.grid;
    const bool wrap = grid.wraps();
    const std::size_t count = particles.size();
    // Marks that no carbon or salt-water partner has been found yet.
    constexpr std::uint32_t kNone = 0xFFFFFFFF;

    for (std::size_t i = 0; i < count; ++i) {
        Particle& soil = particles[i];
        if (soil.expired || soil.element == el::OrganicMatter) continue;
        // Only "Mud" and wet "Dirt" can fill the wet-soil position; skipping
        // the rest early saves their grid scans and changes no outcome.
        if (!selector_matches(row.reactants[0], soil)) continue;

        std::uint32_t carbon = kNone;
        std::uint32_t salt_water = kNone;
        // The callback returns true to keep visiting, so the scan stops once both partners are
        // found; each slot keeps the first match visited.
        visit_cells_within(grid, soil.position, kSearchReach, [&](std::uint32_t j) {
            // j == i stops the soil particle from pairing with itself.
            if (j == i || j >= count) return true;
            const Particle& q = particles[j];
            if (q.expired) return true;
            // Uses the wrapped offset so that partners across a wrapping border are measured by
            // their shortest distance.
            if (wrapped_offset(soil.position, q.position, scene.border.world, wrap).length_squared() > kSearchReach2) {
                return true;
            }
            if (carbon == kNone && q.element == el::Carbon) carbon = j;
            if (salt_water == kNone && q.element == el::SaltWater && q.state == MatterState::Molten) salt_water = j;
            return carbon == kNone || salt_water == kNone;
        });
        if (carbon == kNone || salt_water == kNone) continue;

        Particle& c = particles[carbon];
        Particle& w = particles[salt_water];
        // Tries all six assignments of the three particles to the row's positions, because the
        // found particles need not fit positions 0, 1 and 2 in order.
        const std::array<std::array<Particle*, 3>, 6> orderings{{
            {&soil, &c, &w}, {&soil, &w, &c}, {&c, &soil, &w}, {&c, &w, &soil}, {&w, &soil, &c}, {&w, &c, &soil},
        }};
        for (const std::array<Particle*, 3>& order : orderings) {
            if (!selector_matches(row.reactants[0], *order[0]) || !selector_matches(row.reactants[1], *order[1]) ||
                !selector_matches(row.reactants[2], *order[2]) || !row_check(row, order)) {
                continue;
            }
            // The reaction temperature is the plain mean; for example, 20, 30 and 40 degrees give
            // 30.
            const float t = (soil.temperature + c.temperature + w.temperature) / 3.0f;
            // Only Become products at indices 0 to 2 are applied; products past the third are not
            // created here.
            for (int k = 0; k < 3; ++k) {
                if (row.products[k].kind == ProductKind::Become) convert_particle(*order[k], row.products[k].element, t);
            }
            set_refractory_markers(row, order);
            // The first ordering that passes is applied, and the rest are skipped.
            break;
        }
    }
}

}  // namespace graincove
