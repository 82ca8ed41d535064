#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "simulation/simulation.h"
#include "solver/bonds.h"
#include "solver/contact.h"
#include "solver/grid.h"
#include "solver/interactions.h"
#include "solver/pair_sweep.h"
#include "solver_test_util.h"

namespace graincove {
namespace {

using testing::at_rest;

using PairCounts = std::map<std::pair<std::uint32_t, std::uint32_t>, int>;

/// Unordered pair -> number of times the shared sweep visited it.
PairCounts sweep_visits(std::vector<Particle>& ps, SpatialGrid& grid, const PairContext& ctx) {
    PairCounts visits;
    sweep_pairs(ps, grid, ctx, [&](std::uint32_t i, std::uint32_t j) {
        EXPECT_NE(i, j);
        ++visits[{std::min(i, j), std::max(i, j)}];
    });
    return visits;
}

std::pair<std::size_t, std::size_t> run_offset_and_size(const SpatialGrid& grid, const GridCell& cell) {
    return {grid.run_offset(cell), cell.indices.size()};
}

int total(const PairCounts& visits) {
    int sum = 0;
    for (const auto& [pair, count] : visits) sum += count;
    return sum;
}

class GridTest : public ::testing::Test {
protected:
    BondTable bonds;
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
    SpatialGrid grid;
};

/// n particles inside cell (2, 2): clustered (all overlapping) or spread
/// on a lattice wider than their reach.
std::vector<Particle> one_cell(int n, bool clustered) {
    std::vector<Particle> ps;
    for (int i = 0; i < n; ++i) {
        if (clustered) {
            ps.push_back(at_rest(el::Sand, 40.0f + 0.01f * static_cast<float>(i), 40.0f));
        } else {
            Particle p = at_rest(el::Sand, 32.5f + 1.7f * static_cast<float>(i % 9), 32.5f + 1.7f * static_cast<float>(i / 9));
            p.radius = 0.3f;  // reach 0.96 < lattice step 1.7
            ps.push_back(p);
        }
    }
    return ps;
}

struct InCellCase {
    int n;
    bool clustered;
    int visits;
};

TEST_F(GridTest, InCellRegimesFollowThePairCount) {
    // 23 particles: 253 pairs, all resolved; 24: 276 pairs, overlap sweep
    // (every pair when clustered) plus 256 samples of the rest; 65: 2080
    // pairs, 256 samples only.
    const InCellCase cases[] = {
        {23, true, 253}, {23, false, 253}, {24, true, 276}, {24, false, 256}, {65, true, 256}, {65, false, 256},
    };
    const PairContext ctx = testing::open_world();
    for (const InCellCase& c : cases) {
        std::vector<Particle> ps = one_cell(c.n, c.clustered);
        grid.build(ps, ctx.world, false);
        ASSERT_EQ(grid.occupied().size(), 1u);
        const PairCounts visits = sweep_visits(ps, grid, ctx);
        EXPECT_EQ(total(visits), c.visits) << c.n << (c.clustered ? " clustered" : " spread");
        if (c.n == 23 || (c.n == 24 && c.clustered)) {
            EXPECT_EQ(visits.size(), static_cast<std::size_t>(c.n * (c.n - 1) / 2));  // each pair exactly once
        }
    }
}

struct AcrossCase {
    int n;
    int m;
    bool clustered;
    int cross_visits;
};

TEST_F(GridTest, NeighbourRegimesFollowTheProduct) {
    const AcrossCase cases[] = {
        {16, 16, true, 256}, {16, 17, true, 272}, {16, 17, false, 256}, {46, 46, true, 256}, {46, 46, false, 256},
    };
    const PairContext ctx = testing::open_world();
    for (const AcrossCase& c : cases) {
        std::vector<Particle> ps;
        for (int i = 0; i < c.n + c.m; ++i) {
            const bool home = i < c.n;
            const int k = home ? i : i - c.n;
            Particle p = c.clustered
                             ? at_rest(el::Sand, home ? 47.9f : 48.1f, 40.0f + 0.01f * static_cast<float>(k))
                             : at_rest(el::Sand, (home ? 32.5f : 48.5f) + 1.7f * static_cast<float>(k % 8),
                                       32.5f + 1.7f * static_cast<float>(k / 8));
            if (!c.clustered) p.radius = 0.3f;
            ps.push_back(p);
        }
        grid.build(ps, ctx.world, false);
        ASSERT_EQ(grid.occupied().size(), 2u);
        int cross = 0;
        for (const auto& [pair, count] : sweep_visits(ps, grid, ctx)) {
            const bool first_home = pair.first < static_cast<std::uint32_t>(c.n);
            const bool second_home = pair.second < static_cast<std::uint32_t>(c.n);
            if (first_home != second_home) cross += count;
        }
        EXPECT_EQ(cross, c.cross_visits) << c.n << "x" << c.m << (c.clustered ? " clustered" : " spread");
    }
}

TEST_F(GridTest, SamplesRepeatWithinABuildAndChangeWithTheNext) {
    std::vector<Particle> ps = one_cell(65, true);
    const PairContext ctx = testing::open_world();
    auto sequence = [&] {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> seq;
        sweep_pairs(ps, grid, ctx, [&](std::uint32_t i, std::uint32_t j) { seq.emplace_back(i, j); });
        return seq;
    };
    grid.build(ps, ctx.world, false);
    const auto first = sequence();
    EXPECT_EQ(first, sequence());
    grid.build(ps, ctx.world, false);
    EXPECT_NE(first, sequence());
}

TEST_F(GridTest, EveryAdjacentCellPairIsSweptOnce) {
    // A particle near the centre of cell (5, 5) and one just across each of
    // its edges and corners: every pair within reach is met exactly once.
    const PairContext ctx = testing::open_world();
    const int offsets[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const auto& o : offsets) {
        std::vector<Particle> ps{at_rest(el::Sand, 88.0f + 7.0f * static_cast<float>(o[0]), 88.0f + 7.0f * static_cast<float>(o[1])),
                                 at_rest(el::Sand, 88.0f + 9.0f * static_cast<float>(o[0]), 88.0f + 9.0f * static_cast<float>(o[1]))};
        grid.build(ps, ctx.world, false);
        ASSERT_EQ(grid.occupied().size(), 2u);
        const PairCounts visits = sweep_visits(ps, grid, ctx);
        EXPECT_EQ(total(visits), 1) << o[0] << "," << o[1];
    }
}

struct WorldCase {
    float w;
    float h;
    bool wrap;
    int particles;
};

TEST_F(GridTest, EveryPairWithinReachIsOfferedExactlyOnce) {
    // Brute force over random clouds: whole and partial cells, tiny worlds
    // where offsets wrap onto the same cell, with and without wrap.
    const WorldCase cases[] = {
        {160, 96, true, 120}, {150, 90, true, 120}, {40, 40, true, 30}, {20, 36, true, 12},
        {16, 16, true, 8},    {150, 90, false, 120}, {1270, 618, true, 2000},
    };
    for (const WorldCase& c : cases) {
        const PairContext ctx{Rect{0, 0, c.w, c.h}, 0.0f, c.wrap};
        std::vector<Particle> ps;
        const float margin = c.wrap ? 4.0f : 0.0f;  // the wrap border lets centres overshoot by a radius
        for (int i = 0; i < c.particles; ++i) {
            const float x = -margin + (c.w + 2 * margin) * random_uniform();
            const float y = -margin + (c.h + 2 * margin) * random_uniform();
            ps.push_back(at_rest(el::Sand, x, y));
        }
        grid.build(ps, ctx.world, c.wrap);
        const PairCounts visits = sweep_visits(ps, grid, ctx);
        int missing = 0;
        int repeated = 0;
        for (std::uint32_t i = 0; i < ps.size(); ++i) {
            for (std::uint32_t j = i + 1; j < ps.size(); ++j) {
                const auto it = visits.find({i, j});
                const int count = it == visits.end() ? 0 : it->second;
                if (count > 1) ++repeated;
                const float reach = 1.6f * (ps[i].radius + ps[j].radius);
                const bool inside_world = c.wrap || (ctx.world.contains(ps[i].position) && ctx.world.contains(ps[j].position));
                if (inside_world && pair_displacement(ps[i], ps[j], ctx).length_squared() <= reach * reach && count == 0) {
                    ++missing;
                }
            }
        }
        EXPECT_EQ(missing, 0) << c.w << "x" << c.h << (c.wrap ? " wrap" : "");
        EXPECT_EQ(repeated, 0) << c.w << "x" << c.h << (c.wrap ? " wrap" : "");
    }
}

TEST_F(GridTest, RecordPretestsChangeNoResult) {
    // The passes skip pairs by the grid's sweep records; offering every pair
    // to the pair function instead must give bit-identical particles, also
    // when corrections move particles into reach, conduction heats them or
    // chemistry converts them within the pass.
    const Element kinds[] = {el::Sand, el::Water, el::Iron, el::Stone, el::Photon, el::Acid, el::Salt};
    for (const bool wrap : {false, true}) {
        const PairContext ctx{Rect{0, 0, 150, 90}, 1.0f, wrap};
        std::vector<Particle> start;
        for (int i = 0; i < 400; ++i) {
            const float temperature = i % 11 == 0 ? 150.0f : (i % 13 == 0 ? 49.0f : 22.0f);
            Particle p = at_rest(kinds[i % 7], 150.0f * random_uniform(), 90.0f * random_uniform(), temperature);
            p.velocity = {40.0f * random_uniform() - 20.0f, 40.0f * random_uniform() - 20.0f};
            p.expired = i % 29 == 0;
            start.push_back(p);
        }
        struct Pass {
            const char* name;
            std::function<void(std::vector<Particle>&, SpatialGrid&)> with_pretest;
            std::function<void(std::vector<Particle>&, std::uint32_t, std::uint32_t)> pair;
        };
        const Pass passes[] = {
            {"contact", [&](std::vector<Particle>& ps, SpatialGrid& g) { contact_pass(ps, bonds, g, ctx); },
             [&](std::vector<Particle>& ps, std::uint32_t i, std::uint32_t j) { resolve_pair(ps, bonds, i, j, ctx); }},
            {"relax", [&](std::vector<Particle>& ps, SpatialGrid& g) { relax_pass(ps, g, ctx, 0.5f); },
             [&](std::vector<Particle>& ps, std::uint32_t i, std::uint32_t j) { settle_pair(ps, i, j, ctx, 0.5f); }},
            {"interactions",
             [&](std::vector<Particle>& ps, SpatialGrid&) {
                 SpatialGrid own;  // the pass builds its grid itself
                 interaction_pass(ps, own, ctx, 1.0f / 30.0f, 1, interaction_options(settings()));
             },
             [&](std::vector<Particle>& ps, std::uint32_t i, std::uint32_t j) {
                 interact_pair(ps, i, j, ctx, 1.0f / 30.0f, interaction_options(settings()));
             }},
        };
        for (const Pass& pass : passes) {
            std::vector<Particle> fast = start;
            std::vector<Particle> plain = start;
            SpatialGrid g1;
            SpatialGrid g2;
            reset_random();  // chemistry may draw: both runs draw alike
            g1.build(fast, ctx.world, wrap);
            pass.with_pretest(fast, g1);
            reset_random();
            g2.build(plain, ctx.world, wrap);
            sweep_pairs(plain, g2, ctx, [&](std::uint32_t i, std::uint32_t j) { pass.pair(plain, i, j); });
            int moved = 0;
            for (std::size_t k = 0; k < start.size(); ++k) {
                moved += !(plain[k].position == start[k].position);
                ASSERT_EQ(fast[k].position, plain[k].position) << pass.name << " particle " << k;
                ASSERT_EQ(fast[k].velocity, plain[k].velocity) << pass.name << " particle " << k;
                ASSERT_EQ(fast[k].impact_stress, plain[k].impact_stress) << pass.name << " particle " << k;
                ASSERT_EQ(fast[k].temperature, plain[k].temperature) << pass.name << " particle " << k;
                ASSERT_EQ(fast[k].element, plain[k].element) << pass.name << " particle " << k;
            }
            EXPECT_GT(moved, 100) << pass.name;  // the scene is crowded enough to matter
        }
    }
}

TEST_F(GridTest, SeamPairCollidesWithDisplacementTwo) {
    for (const bool wrap : {true, false}) {
        const PairContext ctx{Rect{0, 0, 1280, 624}, 0.0f, wrap};
        std::vector<Particle> ps{at_rest(el::Sand, 1.0f, 300.0f), at_rest(el::Sand, 1279.0f, 300.0f)};
        grid.build(ps, ctx.world, wrap);
        const float ratio = contact_pass(ps, bonds, grid, ctx);
        if (wrap) {
            // Contact distance 9.6 from 2 apart: pushed out across the seam.
            EXPECT_NEAR(ratio, (9.6f - 2.0f) / 9.6f, 1e-4f);
            EXPECT_GT(ps[0].position.x, 1.0f);
            EXPECT_LT(ps[1].position.x, 1279.0f);
            EXPECT_NEAR(testing::distance(ps[0], ps[1], ctx), 9.6f, 1e-3f);
        } else {
            EXPECT_EQ(ratio, 0.0f);
            EXPECT_EQ(ps[0].position.x, 1.0f);
            EXPECT_EQ(ps[1].position.x, 1279.0f);
        }
    }
}

TEST_F(GridTest, DenseUpToAMillionCellsThenHashed) {
    struct Phase {
        Rect world;
        bool sparse;
        Vec2 at;
    };
    // 1000 x 1000 cells, then 1 x 1,000,001, then dense again: the second
    // dense table must not remember the first one's cells.
    const Phase phases[] = {
        {{0, 0, 16000, 16000}, false, {168, 168}},
        {{0, 0, 16, 16000016}, true, {8, 15000008}},
        {{0, 0, 16000, 16000}, false, {328, 328}},
    };
    for (const Phase& phase : phases) {
        std::vector<Particle> ps{at_rest(el::Sand, phase.at.x, phase.at.y)};
        grid.build(ps, phase.world, false);
        EXPECT_EQ(grid.sparse(), phase.sparse);
        const CellCoord c = grid.cell_of(phase.at);
        ASSERT_EQ(grid.cell(c.column, c.row).size(), 1u);
        EXPECT_EQ(grid.cell(c.column, c.row)[0], 0u);
        EXPECT_TRUE(grid.cell(c.column + 1, c.row).empty());
        EXPECT_TRUE(grid.cell(-1, c.row).empty());
        EXPECT_EQ(grid.find_cell(c.column, c.row + 1), nullptr);
    }
    EXPECT_TRUE(grid.cell(10, 10).empty());  // the first dense phase's cell
    EXPECT_TRUE(grid.cell(20, 20).size() == 1);
}

// On a canvas too large for the dense table the cells are looked up through
// a table over the occupied box, or through the hash map when particles are
// scattered too widely for one. Each build, whichever lookup it used, must
// give exactly the cells a plain sort gives, in reading order, and forget
// the cells of the build before.
TEST_F(GridTest, SparseLookupsGiveThePlainCells) {
    const Rect world{0, 0, 61440, 34464};  // 3840 x 2154 cells
    struct Phase {
        Vec2 centre;
        float spread;  // half-width of the square the particles fill
    };
    const Phase phases[] = {
        {{3000, 3000}, 200}, {{30720, 17232}, 30000}, {{50000, 9000}, 300}, {{3000, 3000}, 200}, {{60000, 30000}, 2000},
    };
    std::uint32_t seed = 12345;
    auto uniform = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (bool wrap : {false, true}) {
        for (const Phase& phase : phases) {
            SCOPED_TRACE(::testing::Message() << "wrap " << wrap << " centre " << phase.centre.x);
            std::vector<Particle> ps;
            for (int i = 0; i < 600; ++i) {
                const float x = phase.centre.x + (2.0f * uniform() - 1.0f) * phase.spread;
                const float y = phase.centre.y + (2.0f * uniform() - 1.0f) * phase.spread;
                ps.push_back(at_rest(i % 3 == 0 ? el::Iron : el::Sand, x, y));
            }
            grid.build(ps, world, wrap);
            ASSERT_TRUE(grid.sparse());
            std::vector<CellCoord> order;
            std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint32_t>> plain;
            for (std::uint32_t i = 0; i < ps.size(); ++i) {
                CellCoord c{static_cast<std::int32_t>(std::floor(ps[i].position.x / 16.0f)),
                            static_cast<std::int32_t>(std::floor(ps[i].position.y / 16.0f))};
                if (wrap) c = {(c.column % 3840 + 3840) % 3840, (c.row % 2154 + 2154) % 2154};
                if (c.column < 0 || c.row < 0 || c.column >= 3840 || c.row >= 2154) continue;
                auto& list = plain[{c.column, c.row}];
                if (list.empty()) order.push_back(c);
                list.push_back(i);
            }
            // Occupied cells come in reading order: rows top to bottom, each left to right.
            std::sort(order.begin(), order.end(), [](CellCoord a, CellCoord b) {
                return a.row != b.row ? a.row < b.row : a.column < b.column;
            });
            EXPECT_EQ(grid.occupied(), order);
            for (const auto& [cr, list] : plain) {
                const std::span<const std::uint32_t> got = grid.cell(cr.first, cr.second);
                EXPECT_EQ(std::vector<std::uint32_t>(got.begin(), got.end()), list);
                for (const auto& [dc, dr] : {std::pair{1, 0}, {-1, 1}, {0, 1}, {1, 1}, {0, -1}}) {
                    const bool occupied = plain.count({cr.first + dc, cr.second + dr}) > 0;
                    EXPECT_EQ(grid.find_cell(cr.first + dc, cr.second + dr) != nullptr, occupied);
                }
            }
            // Cells the earlier phases filled are empty now.
            for (const Phase& other : phases) {
                const CellCoord c = grid.cell_of(other.centre);
                const auto it = plain.find({c.column, c.row});
                EXPECT_EQ(grid.cell(c.column, c.row).size(), it == plain.end() ? 0u : it->second.size());
            }
        }
    }
}

// A build from the bodies of a substep gives the grid a build from the
// particles gives (cells, order, records, rigid counts, presence), on dense
// and sparse grids, with and without wrap; only marker B, which needs the
// bond slots, stays 0, and masses are kept by builds of whole particles.
TEST_F(GridTest, BuildFromBodiesEqualsBuildFromParticles) {
    for (const Rect world : {Rect{0, 0, 160, 96}, Rect{0, 0, 32000, 32000}}) {
        for (const bool wrap : {false, true}) {
            std::vector<Particle> ps;
            for (int i = 0; i < 300; ++i) {
                const Element e = i % 3 ? el::Sand : (i % 2 ? el::Iron : el::Carbon);
                ps.push_back(at_rest(e, 170.0f * random_uniform() - 5.0f, 100.0f * random_uniform() - 2.0f));
                if (i % 17 == 0) ps.back().temperature = 80.0f;
                if (i % 23 == 0) ps.back().expired = 1;
            }
            std::vector<Body> bodies;
            load_bodies(ps, bodies);
            SpatialGrid g1;
            SpatialGrid g2;
            g1.build(std::span<const Body>(bodies), world, wrap);
            g2.build(ps, world, wrap);
            for (std::size_t k = 0; k < ps.size(); ++k) ASSERT_EQ(g1.record_of(k), g2.record_of(k)) << k;
            ASSERT_EQ(g1.occupied(), g2.occupied());
            ASSERT_TRUE(std::ranges::equal(g1.sorted_indices(), g2.sorted_indices()));
            EXPECT_TRUE(g1.record_masses().empty());
            EXPECT_EQ(g2.record_masses().size(), g2.sorted_indices().size());
            for (std::size_t c = 0; c < g1.occupied().size(); ++c) {
                EXPECT_EQ(g1.occupied_cells()[c].rigid_solids, g2.occupied_cells()[c].rigid_solids);
                EXPECT_EQ(g1.occupied_cells()[c].marker_a, g2.occupied_cells()[c].marker_a);
                EXPECT_EQ(g1.occupied_cells()[c].marker_b, 0);
            }
            for (std::size_t r = 0; r < g1.sweep_records().size(); ++r) {
                EXPECT_EQ(std::memcmp(&g1.sweep_records()[r], &g2.sweep_records()[r], sizeof(SweepRecord)), 0) << r;
            }
            EXPECT_EQ(g1.presence().has_carbon, g2.presence().has_carbon);
            EXPECT_TRUE(g1.presence().has_carbon);
        }
    }
}

// A build whose walks run on a pool of workers lays out the grid a build
// on the calling thread alone does: the same cells in the same order, each
// run in array order, the same records, masses, markers and presence, on
// dense grids, on sparse ones looked up through the box table or the hash
// map, with and without wrap, with particles outside a walled grid. Enough
// particles that the walks are cut into a piece per lane.
TEST_F(GridTest, BuildOnAPoolEqualsBuildOnOneLane) {
    struct Layout {
        Rect world;
        Vec2 centre;
        float spread;  // half-width of the square the particles fill
        bool some_outside;
    };
    const Layout layouts[] = {
        {{0, 0, 640, 480}, {320, 240}, 340, true},            // dense
        {{0, 0, 640, 480}, {320, 240}, 40, false},            // dense, a few cells of a large table
        {{0, 0, 32000, 32000}, {3000, 3000}, 300, false},     // sparse, box table
        {{0, 0, 61440, 34464}, {30720, 17232}, 40000, true},  // sparse, hash map
    };
    const Workers pool(3);
    std::uint32_t seed = 777;
    auto uniform = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const Element kinds[] = {el::Sand, el::Iron, el::Water, el::Carbon, el::Stone};
    for (const Layout& layout : layouts) {
        for (const bool wrap : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "world " << layout.world.w << " wrap " << wrap);
            std::vector<Particle> ps;
            for (int i = 0; i < 13000; ++i) {
                const float x = layout.centre.x + (2.0f * uniform() - 1.0f) * layout.spread;
                const float y = layout.centre.y + (2.0f * uniform() - 1.0f) * layout.spread;
                ps.push_back(at_rest(kinds[i % 5], x, y));
                if (i % 7 == 0 && ps.back().element == el::Iron) bonds.writable(ps.back())[0] = {99, 9.6f};
            }
            SpatialGrid one;
            SpatialGrid many;
            one.build(ps, layout.world, wrap, &bonds);
            many.build(ps, layout.world, wrap, &bonds, pool);
            ASSERT_EQ(one.sparse(), layout.world.w > 1000);
            ASSERT_EQ(one.occupied(), many.occupied());
            ASSERT_TRUE(std::ranges::equal(one.sorted_indices(), many.sorted_indices()));
            ASSERT_TRUE(std::ranges::equal(one.record_masses(), many.record_masses()));
            for (std::size_t k = 0; k < ps.size(); ++k) ASSERT_EQ(one.record_of(k), many.record_of(k)) << k;
            for (std::size_t r = 0; r < one.sweep_records().size(); ++r) {
                ASSERT_EQ(std::memcmp(&one.sweep_records()[r], &many.sweep_records()[r], sizeof(SweepRecord)), 0) << r;
            }
            bool some_marker_b = false;
            for (std::size_t c = 0; c < one.occupied().size(); ++c) {
                const GridCell& a = one.occupied_cells()[c];
                const GridCell& b = many.occupied_cells()[c];
                ASSERT_EQ(run_offset_and_size(one, a), run_offset_and_size(many, b)) << c;
                EXPECT_EQ(a.rigid_solids, b.rigid_solids);
                EXPECT_EQ(a.marker_a, b.marker_a);
                EXPECT_EQ(a.marker_b, b.marker_b);
                some_marker_b |= b.marker_b != 0;
            }
            EXPECT_TRUE(some_marker_b);
            // Whatever the lanes: cells in reading order, each run the
            // particles in that cell, in array order.
            std::size_t in_runs = 0;
            for (std::size_t c = 0; c < many.occupied().size(); ++c) {
                const CellCoord cell = many.occupied()[c];
                if (c > 0) {
                    const CellCoord before = many.occupied()[c - 1];
                    ASSERT_TRUE(before.row < cell.row || (before.row == cell.row && before.column < cell.column)) << c;
                }
                const std::span<const std::uint32_t> run = many.occupied_cells()[c].indices;
                ASSERT_TRUE(std::ranges::is_sorted(run)) << c;
                for (std::uint32_t i : run) ASSERT_EQ(many.cell_of(ps[i].position), cell) << i;
                in_runs += run.size();
            }
            EXPECT_EQ(in_runs, many.sorted_indices().size());
            EXPECT_EQ(one.presence().has_carbon, many.presence().has_carbon);
            EXPECT_TRUE(many.presence().has_carbon);
            // Outside a walled grid some are left out; wrapped, none.
            EXPECT_EQ(many.sorted_indices().size() < ps.size(), !wrap && layout.some_outside);
        }
    }
}

TEST_F(GridTest, BandsComeOnceAndEachOddBandAfterTheEvenOnesBesideIt) {
    // Bands 0-3, 5, 6 and 8-11 hold particles; 4 and 7 are empty. Any
    // order in which each odd band follows its even neighbours gives the
    // result of all even bands and then all odd ones; one lane's order
    // also goes down the grid once, never back up more than a band.
    const int present[] = {0, 1, 2, 3, 5, 6, 8, 9, 10, 11};
    std::vector<Particle> ps;
    for (const int band : present) {
        for (int k = 0; k < 3; ++k) {
            ps.push_back(at_rest(el::Sand, 8.0f + 16.0f * static_cast<float>(k), 32.0f * static_cast<float>(band) + 8.0f));
        }
    }
    grid.build(ps, Rect{0, 0, 64, 32 * 12}, false);
    for (const unsigned lanes : {1u, 2u, 3u}) {
        const Workers pool(lanes);
        std::mutex mutex;
        std::vector<std::int32_t> order;
        walk_bands(grid, pool, [&](const GridBand& band, unsigned) {
            const std::lock_guard<std::mutex> lock(mutex);
            order.push_back(grid.occupied()[band.first].row / kBandRows);
        });
        std::vector<std::int32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, std::vector<std::int32_t>(std::begin(present), std::end(present))) << lanes << " lanes";
        auto at = [&](std::int32_t band) {
            return static_cast<std::ptrdiff_t>(std::find(order.begin(), order.end(), band) - order.begin());
        };
        for (const int band : present) {
            if (band % 2 == 0) continue;
            for (const int neighbour : {band - 1, band + 1}) {
                if (at(neighbour) == static_cast<std::ptrdiff_t>(order.size())) continue;  // empty
                EXPECT_LT(at(neighbour), at(band)) << "band " << band << ", " << lanes << " lanes";
            }
        }
        if (lanes == 1) {
            for (std::size_t k = 1; k < order.size(); ++k) EXPECT_GE(order[k], order[k - 1] - 1) << k;
        }
    }
}

// The reorder lays the array out cell by cell, rows alternating their
// direction, and leaves a grid that describes it; the bond slots travel
// with their particles, and the build count is not advanced.
TEST_F(GridTest, PutInCellOrderSortsTheArrayAndKeepsTheGridTrue) {
    const Rect world{0, 0, 640, 480};
    std::uint32_t seed = 99;
    auto uniform = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::vector<Particle> original;
    for (int i = 0; i < 9000; ++i) {
        // A few outside the walls, on every side.
        original.push_back(at_rest(i % 3 == 0 ? el::Iron : el::Sand, -20.0f + 680.0f * uniform(),
                                   -20.0f + 520.0f * uniform()));
        if (i % 6 == 0) bonds.writable(original.back())[0] = {static_cast<std::uint64_t>(i), 9.0f + 0.001f * i};
    }
    for (const bool wrap : {false, true}) {
        for (const unsigned lanes : {1u, 3u}) {
            SCOPED_TRACE(::testing::Message() << "wrap " << wrap << ", lanes " << lanes);
            const Workers pool(lanes);
            std::vector<Particle> ps = original;
            std::vector<std::uint32_t> order;
            grid.set_generation(41);
            grid.put_in_cell_order(ps, world, wrap, order, pool);
            EXPECT_EQ(grid.generation(), 41u);
            ASSERT_EQ(ps.size(), original.size());

            // Inside particles cell by cell, rows top to bottom, even rows
            // left to right and odd ones right to left; array order within a
            // cell (ids grow with the original index); the outside ones last,
            // in array order.
            std::map<std::uint64_t, std::size_t> original_index;
            for (std::size_t i = 0; i < original.size(); ++i) original_index[original[i].id] = i;
            const std::size_t inside = grid.sorted_indices().size();
            EXPECT_EQ(inside < ps.size(), !wrap);
            for (std::size_t k = 0; k < ps.size(); ++k) {
                ASSERT_EQ(original_index.count(ps[k].id), 1u);
                const Particle& was = original[original_index[ps[k].id]];
                ASSERT_EQ(was.position, ps[k].position) << k;
                ASSERT_EQ(was.element, ps[k].element) << k;
                ASSERT_EQ(bonds.of(ps[k])[0].partner_id, bonds.of(was)[0].partner_id) << k;
                ASSERT_EQ(bonds.of(ps[k])[0].rest_length, bonds.of(was)[0].rest_length) << k;
                if (k == 0) continue;
                if (k < inside) {
                    const CellCoord a = grid.cell_of(ps[k - 1].position);
                    const CellCoord b = grid.cell_of(ps[k].position);
                    const bool leftwards = a.row % 2 != 0;  // rows alternate their direction
                    ASSERT_TRUE(a.row < b.row || (a.row == b.row && (leftwards ? a.column >= b.column
                                                                               : a.column <= b.column)))
                        << k;
                    if (a == b) {
                        ASSERT_LT(ps[k - 1].id, ps[k].id) << k;
                    }
                } else if (k > inside) {
                    ASSERT_LT(ps[k - 1].id, ps[k].id) << k;
                }
            }
            // The grid names the particles at their new places.
            for (std::size_t c = 0; c < grid.occupied().size(); ++c) {
                for (const std::uint32_t i : grid.occupied_cells()[c].indices) {
                    ASSERT_EQ(grid.cell_of(ps[i].position), grid.occupied()[c]) << i;
                    ASSERT_EQ(grid.sorted_indices()[grid.record_of(i)], i);
                    ASSERT_EQ(grid.sweep_records()[grid.record_of(i)].position, ps[i].position);
                }
            }
            for (std::size_t i = inside; i < ps.size(); ++i) EXPECT_EQ(grid.record_of(i), SpatialGrid::kNoSlot);
            // Sorted again, nothing moves.
            std::vector<std::uint64_t> ids;
            for (const Particle& p : ps) ids.push_back(p.id);
            grid.put_in_cell_order(ps, world, wrap, order, pool);
            for (std::size_t k = 0; k < ps.size(); ++k) ASSERT_EQ(ps[k].id, ids[k]) << k;
        }
    }
}

TEST_F(GridTest, EmptyArrayGivesNoCellsAndNoOverlap) {
    std::vector<Particle> ps{at_rest(el::Sand, 40, 40)};
    const PairContext ctx = testing::open_world();
    grid.build(ps, ctx.world, false);
    const std::uint64_t generation = grid.generation();
    ps.clear();
    grid.build(ps, ctx.world, false);
    EXPECT_TRUE(grid.occupied().empty());
    EXPECT_EQ(grid.particle_count(), 0u);
    EXPECT_EQ(grid.generation(), generation + 1);
    EXPECT_EQ(contact_pass(ps, bonds, grid, ctx), 0.0f);
}

// Cells in reading order whatever order the particles come in; within a
// cell, array order.
TEST_F(GridTest, CellsInReadingOrderAndSkipTheOutside) {
    const Rect world{0, 0, 160, 96};
    std::vector<Particle> ps{at_rest(el::Sand, 40, 40),  at_rest(el::Sand, 5, 5),  at_rest(el::Sand, 44, 44),
                             at_rest(el::Sand, -1, 40),  at_rest(el::Sand, 200, 5), at_rest(el::Sand, 8, 90),
                             at_rest(el::Sand, 20, 40)};
    grid.build(ps, world, false);
    const std::vector<CellCoord> expected{{0, 0}, {1, 2}, {2, 2}, {0, 5}};
    EXPECT_EQ(grid.occupied(), expected);
    ASSERT_EQ(grid.cell(2, 2).size(), 2u);
    EXPECT_EQ(grid.cell(2, 2)[0], 0u);
    EXPECT_EQ(grid.cell(2, 2)[1], 2u);

    // With wrap the outside particles join the opposite edge cells.
    grid.build(ps, world, true);
    EXPECT_EQ(grid.cell(9, 2).size(), 1u);   // x = -1
    EXPECT_EQ(grid.cell(2, 0).size(), 1u);   // x = 200 -> column 12 mod 10
    EXPECT_EQ(grid.cell_of({-1.0f, -1.0f}), (CellCoord{9, 5}));
}

TEST_F(GridTest, NanPositionsFallIntoTheOriginCell) {
    std::vector<Particle> ps{at_rest(el::Sand, std::numeric_limits<float>::quiet_NaN(), 40)};
    grid.build(ps, Rect{0, 0, 160, 96}, false);
    EXPECT_EQ(grid.cell_of(ps[0].position), (CellCoord{0, 2}));
    EXPECT_EQ(grid.cell(0, 2).size(), 1u);
    EXPECT_EQ(grid.cell_of({1e30f, -1e30f}),
              (CellCoord{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}));
}

TEST_F(GridTest, MarkersAndPresenceFlags) {
    struct Case {
        Particle p;
        bool a;
        bool b;
    };
    Particle bonded = at_rest(el::Iron, 40, 40);
    bonds.writable(bonded)[3] = {99, 9.6f};
    const Case cases[] = {
        {at_rest(el::Iron, 40, 40), true, true},
        {bonded, true, false},
        {at_rest(el::Iron, 40, 40, 300.0f), false, false},  // molten
        {at_rest(el::Sand, 40, 40), false, false},
        {at_rest(el::Stone, 40, 40), true, true},
    };
    // Dense and sparse builds; a build that skips marker B leaves it 0.
    for (const Rect world : {Rect{0, 0, 160, 96}, Rect{0, 0, 32000, 32000}}) {
        for (const BondTable* markers : {static_cast<const BondTable*>(&bonds), static_cast<const BondTable*>(nullptr)}) {
            for (const Case& c : cases) {
                std::vector<Particle> ps{at_rest(el::Water, 40, 40), c.p};
                grid.build(ps, world, false, markers);
                ASSERT_EQ(grid.sparse(), world.w > 1000);
                const GridCell* cell = grid.find_cell(2, 2);
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(cell->marker_a, c.a) << element_name(c.p.element);
                EXPECT_EQ(cell->marker_b, markers != nullptr && c.b) << element_name(c.p.element);
                EXPECT_EQ(cell->rigid_solids, c.a ? 1u : 0u);
            }
        }
    }

    std::vector<Particle> ps{at_rest(el::Mud, 40, 40), at_rest(el::Bacteria, 400, 40), at_rest(el::SaltWater, 8, 8)};
    grid.build(ps, Rect{0, 0, 160, 96}, false);
    const PresenceFlags& f = grid.presence();
    EXPECT_TRUE(f.has_soil);
    EXPECT_TRUE(f.has_bacteria);  // counted even outside the grid
    EXPECT_TRUE(f.has_salt_water);
    EXPECT_FALSE(f.has_carbon);
    EXPECT_FALSE(f.has_organic_matter);
    ps = {at_rest(el::Carbon, 40, 40), at_rest(el::OrganicMatter, 40, 40)};
    grid.build(ps, Rect{0, 0, 160, 96}, false);
    EXPECT_FALSE(grid.presence().has_soil);
    EXPECT_TRUE(grid.presence().has_carbon);
    EXPECT_TRUE(grid.presence().has_organic_matter);
}

}  // namespace
}  // namespace graincove
