// The solver passes allocate nothing once their workspaces have grown
// (allocations counted by the test binary's allocation functions).

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "allocation_counter.h"
#include "core/settings.h"
#include "simulation/simulation.h"
#include "solver/bonds.h"
#include "solver/contact.h"
#include "solver/grid.h"
#include "solver/interactions.h"
#include "solver_test_util.h"

namespace graincove {
namespace {

using testing::at_rest;

/// A settled-looking mixed patch: Sand, Water and bonded Iron on a hexagonal
/// lattice, crowded enough for every sweep regime to appear.
std::vector<Particle> mixed_patch(std::size_t count, float spacing) {
    std::vector<Particle> ps;
    const std::size_t columns = 60;
    // Kinds cycle every five particles, so two fifths are Sand, two fifths Water and one fifth
    // Iron.
    const Element kinds[5] = {el::Sand, el::Sand, el::Water, el::Water, el::Iron};
    for (std::size_t i = 0; i < count; ++i) {
        const float row = static_cast<float>(i / columns);
        // Odd rows shift by half a spacing and rows are 0.866 spacings apart, giving a hexagonal
        // lattice. For example, i = 61 lands in row 1, column 1, at x = 20 + 9.7 + 4.85 = 34.55.
        const float x = 20.0f + spacing * static_cast<float>(i % columns) + ((i / columns) % 2 ? spacing * 0.5f : 0.0f);
        ps.push_back(at_rest(kinds[i % 5], x, 20.0f + spacing * 0.866f * row));
    }
    // A crowded pile for the sampled regimes.
    for (int k = 0; k < 80; ++k) ps.push_back(at_rest(el::Water, 700.0f + 0.05f * k, 500.0f));
    return ps;
}

struct PassCase {
    const char* name;
    bool wrap;
    Rect world;
};

TEST(SolverAllocation, PassesAllocateNothingInSteadyState) {
    reset_process_state();
    reset_random();
    const PassCase cases[] = {
        {"dense, walls", false, Rect{0, 0, 1280, 624}},
        {"dense, wrap", true, Rect{0, 0, 1270, 618}},
        {"hashed cells", false, Rect{0, 0, 61440, 34464}},
    };
    // The largest world is the case labelled for hashed cells, while the other two cover walls and
    // wrapping.
    for (const PassCase& c : cases) {
        std::vector<Particle> ps = mixed_patch(2000, 9.7f);
        const PairContext ctx{c.world, 1.0f, c.wrap};
        SpatialGrid grid(ps.size());
        IdentityMap map;
        BondTable bonds;
        std::vector<Body> bodies;
        // One bonding pass before measuring gives the later passes existing bonds to work on.
        bonding_pass(ps, bonds, grid, ctx);
        // The pass list is built before counting starts, so storing the lambdas is not counted as
        // a pass allocation.
        const std::function<void()> passes[] = {
            [&] { grid.build(ps, ctx.world, ctx.wrap); contact_pass(ps, bonds, grid, ctx); },
            [&] { relax_pass(ps, grid, ctx, 0.5f); },
            [&] { structure_pass(ps, grid, ctx, 0.342f); },
            [&] { interaction_pass(ps, grid, ctx, 1.0f / 60.0f, 2, interaction_options(settings())); },
            [&] { bonding_pass(ps, bonds, grid, ctx); },
            [&] { build_identity_map(ps, map); validate_bonds(ps, bonds, map); bond_pass(ps, bonds, map, ctx, 0.342f); },
            // The same passes over bodies, as the step runs them.
            [&] {
                load_bodies(ps, bodies);
                interaction_pass(bodies, ps, grid, ctx, 1.0f / 60.0f, 2, interaction_options(settings()));
                relax_pass(bodies, grid, ctx, 0.5f);
                grid.build(bodies, ctx.world, ctx.wrap);
                contact_pass(bodies, ps, bonds, grid, ctx);
                structure_pass(bodies, grid, ctx, 0.342f);
                bond_pass(bodies, ps, bonds, map, ctx, 0.342f);
                store_bodies(bodies, ps);
            },
        };
        // Round 0 lets every workspace grow and is not checked. Rounds 1 and 2 must show zero new
        // allocations across all passes together.
        for (int round = 0; round < 3; ++round) {
            const long before = testing::allocation_count();
            for (const auto& pass : passes) pass();
            if (round > 0) {
                EXPECT_EQ(testing::allocation_count() - before, 0) << c.name << ", round " << round;
            }
        }
    }
}

}  // namespace
}  // namespace graincove
