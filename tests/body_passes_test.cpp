// The substep runs the pair passes over bodies (solver/body.h), tests and
// tools over whole particles. Both must compute the same: every pass,
// started from the same particles, leaves the same particles, bond slots
// and grid whether it ran over the records or over bodies loaded from them
// and stored back.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/bond_table.h"
#include "core/identity_map.h"
#include "core/settings.h"
#include "simulation/simulation.h"
#include "solver/body.h"
#include "solver/bonds.h"
#include "solver/contact.h"
#include "solver/grid.h"
#include "solver/interactions.h"
#include "solver/relax.h"
#include "solver_test_util.h"

namespace graincove {
namespace {

using testing::at_rest;

// Sand, water, a hot lump, bondable iron, a coal heap beside fire (so that
// chemistry runs inside the interaction pass) and a crowded pile (sampled
// pairs), on a hexagonal lattice close enough that everything touches.
std::vector<Particle> patch() {
    std::vector<Particle> ps;
    const Element kinds[6] = {el::Sand, el::Water, el::Iron, el::Water, el::Iron, el::Coal};
    // Builds 30 rows of 30, with odd rows shifted by half the 8.9 spacing and rows 8.9 × 0.866
    // apart. For example, i = 31 is row 1, column 1, at x = 40 + 8.9 + 4.45 = 53.35 and y ≈ 47.71.
    // Kinds cycle with i % 6, and every 13th index gets 400 in place of 22 as the fourth argument.
    for (std::size_t i = 0; i < 900; ++i) {
        const float row = static_cast<float>(i / 30);
        const float x = 40.0f + 8.9f * static_cast<float>(i % 30) + ((i / 30) % 2 ? 4.45f : 0.0f);
        ps.push_back(at_rest(kinds[i % 6], x, 40.0f + 8.9f * 0.866f * row, i % 13 == 0 ? 400.0f : 22.0f));
    }
    // Twelve fire particles 9 apart at y = 30, just above the first lattice row at y = 40, so they
    // touch the top of the patch.
    for (int k = 0; k < 12; ++k) ps.push_back(at_rest(el::Fire, 60.0f + 9.0f * k, 30.0f, 700.0f));
    // Ninety sand grains only 0.05 apart on one line, spanning x 300 to 304.45, so almost every
    // pair overlaps.
    for (int k = 0; k < 90; ++k) ps.push_back(at_rest(el::Sand, 300.0f + 0.05f * k, 200.0f));
    return ps;
}

// Each case pairs one pass run over whole particles with the same pass run over bodies. The bodies
// version also receives the particle vector, which the interaction, contact and bond overloads
// take beside the bodies. Both versions get the same bond table, grid, identity map and pair
// context, so any difference in output can only come from the overloads.
struct PassCase {
    const char* name;
    std::function<void(std::vector<Particle>&, BondTable&, SpatialGrid&, IdentityMap&, const PairContext&)> whole;
    std::function<void(std::vector<Body>&, std::vector<Particle>&, BondTable&, SpatialGrid&, IdentityMap&,
                       const PairContext&)>
        bodies;
};

TEST(BodyPasses, EveryPassComputesTheSameOverBodiesAsOverParticles) {
    const InteractionOptions options = interaction_options(SimSettings{});
    const PassCase cases[] = {
        {"interaction",
         [&](auto& ps, auto&, auto& grid, auto&, const auto& ctx) {
             interaction_pass(ps, grid, ctx, 1.0f / 60.0f, 2, options);
         },
         [&](auto& bodies, auto& ps, auto&, auto& grid, auto&, const auto& ctx) {
             interaction_pass(bodies, ps, grid, ctx, 1.0f / 60.0f, 2, options);
         }},
        {"relax", [](auto& ps, auto&, auto& grid, auto&, const auto& ctx) { relax_pass(ps, grid, ctx, 0.5f); },
         [](auto& bodies, auto&, auto&, auto& grid, auto&, const auto& ctx) { relax_pass(bodies, grid, ctx, 0.5f); }},
        {"contact",
         [](auto& ps, auto& bonds, auto& grid, auto&, const auto& ctx) {
             // The contact pass is given a freshly built grid in both versions. The other passes
             // receive the grid as it stands.
             grid.build(ps, ctx.world, ctx.wrap);
             contact_pass(ps, bonds, grid, ctx);
         },
         [](auto& bodies, auto& ps, auto& bonds, auto& grid, auto&, const auto& ctx) {
             grid.build(bodies, ctx.world, ctx.wrap);
             contact_pass(bodies, ps, bonds, grid, ctx);
         }},
        {"structure",
         [](auto& ps, auto&, auto& grid, auto&, const auto& ctx) { structure_pass(ps, grid, ctx, 0.342f); },
         [](auto& bodies, auto&, auto&, auto& grid, auto&, const auto& ctx) {
             structure_pass(bodies, grid, ctx, 0.342f);
         }},
        {"bonds",
         [](auto& ps, auto& bonds, auto&, auto& map, const auto& ctx) { bond_pass(ps, bonds, map, ctx, 0.342f); },
         [](auto& bodies, auto& ps, auto& bonds, auto&, auto& map, const auto& ctx) {
             bond_pass(bodies, ps, bonds, map, ctx, 0.342f);
         }},
    };
    for (const bool wrap : {false, true}) {
        for (const PassCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (wrap ? ", wrap" : ", walls"));
            reset_process_state();
            reset_random();
            const PairContext ctx{Rect{0, 0, 400, 300}, 1.0f, wrap};
            std::vector<Particle> whole = patch();
            BondTable whole_bonds;
            SpatialGrid grid;
            // Bonds are formed once, before the copies below, so both runs start with the same
            // slots and the same grid.
            bonding_pass(whole, whole_bonds, grid, ctx);  // bonds for the contact and bond passes
            IdentityMap map;
            build_identity_map(whole, map);

            std::vector<Particle> via_bodies = whole;
            BondTable body_bonds = whole_bonds;
            SpatialGrid body_grid = grid;

            // The generation is recorded so the test can check that both runs advance it alike and
            // never move it backwards.
            const std::uint64_t start = grid.generation();
            // The random stream is reset before each run so that any draws inside a pass, such as
            // sampled pairs in the crowded pile, repeat exactly.
            reset_random();
            c.whole(whole, whole_bonds, grid, map, ctx);
            std::vector<Body> bodies;
            load_bodies(via_bodies, bodies);
            reset_random();
            c.bodies(bodies, via_bodies, body_bonds, body_grid, map, ctx);
            // The comparison below is made only after the bodies are stored back into the particle
            // records.
            store_bodies(bodies, via_bodies);

            ASSERT_EQ(whole.size(), via_bodies.size());
            for (std::size_t i = 0; i < whole.size(); ++i) {
                // The particles are compared byte for byte, so even a one-bit difference in any
                // float fails, with no tolerance.
                ASSERT_EQ(std::memcmp(&whole[i], &via_bodies[i], sizeof(Particle)), 0) << "particle " << i;
                const BondSlots& a = whole_bonds.of(whole[i]);
                const BondSlots& b = body_bonds.of(via_bodies[i]);
                // Each side's bond slots are read through that side's own table and compared as
                // raw bytes.
                ASSERT_EQ(std::memcmp(a.data(), b.data(), sizeof(BondSlots)), 0) << "bonds of particle " << i;
            }
            EXPECT_EQ(grid.generation(), body_grid.generation());
            EXPECT_GE(grid.generation(), start);
        }
    }
}

}  // namespace
}  // namespace graincove
