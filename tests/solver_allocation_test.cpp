// The solver passes allocate nothing once their workspaces have grown: the
// global allocation functions are replaced by counting ones for this test
// binary. They are weak, so a stronger replacement elsewhere wins; the test
// then checks that counting works and skips when it does not.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/grid.h"
#include "solver/bonds.h"
#include "solver/contact.h"
#include "solver/interactions.h"
#include "solver_test_util.h"

namespace {
std::atomic<long> g_allocations{0};

void* counted_alloc(std::size_t size, std::size_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                                 : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

__attribute__((weak)) void* operator new(std::size_t size) { return counted_alloc(size, 0); }
__attribute__((weak)) void* operator new[](std::size_t size) { return counted_alloc(size, 0); }
__attribute__((weak)) void* operator new(std::size_t size, std::align_val_t al) {
    return counted_alloc(size, static_cast<std::size_t>(al));
}
__attribute__((weak)) void* operator new[](std::size_t size, std::align_val_t al) {
    return counted_alloc(size, static_cast<std::size_t>(al));
}
__attribute__((weak)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((weak)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((weak)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((weak)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
__attribute__((weak)) void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
__attribute__((weak)) void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
__attribute__((weak)) void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
__attribute__((weak)) void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace graincove {
namespace {

using testing::at_rest;

/// A settled-looking mixed patch: Sand, Water and bonded Iron on a hexagonal
/// lattice, crowded enough for every sweep regime to appear.
std::vector<Particle> mixed_patch(std::size_t count, float spacing) {
    std::vector<Particle> ps;
    const std::size_t columns = 60;
    const Element kinds[5] = {el::Sand, el::Sand, el::Water, el::Water, el::Iron};
    for (std::size_t i = 0; i < count; ++i) {
        const float row = static_cast<float>(i / columns);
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
    {
        const long before = g_allocations.load();
        auto probe = std::make_unique<int>(1);
        if (g_allocations.load() == before) GTEST_SKIP() << "another allocation counter replaced ours";
    }
    const PassCase cases[] = {
        {"dense, walls", false, Rect{0, 0, 1280, 624}},
        {"dense, wrap", true, Rect{0, 0, 1270, 618}},
        {"hashed cells", false, Rect{0, 0, 61440, 34464}},
    };
    for (const PassCase& c : cases) {
        std::vector<Particle> ps = mixed_patch(2000, 9.7f);
        const PairContext ctx{c.world, 1.0f, c.wrap};
        SpatialGrid grid(ps.size());
        IdentityMap map;
        bonding_pass(ps, grid, ctx);
        const std::function<void()> passes[] = {
            [&] { grid.build(ps, ctx.world, ctx.wrap); contact_pass(ps, grid, ctx); },
            [&] { relax_pass(ps, grid, ctx, 0.5f); },
            [&] { structure_pass(ps, grid, ctx, 0.342f); },
            [&] { interaction_pass(ps, grid, ctx, 1.0f / 60.0f, 2, 1); },
            [&] { bonding_pass(ps, grid, ctx); },
            [&] { build_identity_map(ps, map); validate_bonds(ps, map); bond_pass(ps, map, ctx, 0.342f); },
        };
        for (int round = 0; round < 3; ++round) {
            const long before = g_allocations.load();
            for (const auto& pass : passes) pass();
            if (round > 0) {
                EXPECT_EQ(g_allocations.load() - before, 0) << c.name << ", round " << round;
            }
        }
    }
}

}  // namespace
}  // namespace graincove
