// Golden determinism: fixed scenes stepped a fixed number of times must give
// the recorded hash of every particle. Two runs inside one process cannot
// see a change that drifts both alike (a reordered sum, a fused
// multiply-add, a new pass order); these recorded values can. When a change
// alters behaviour on purpose, the new value is recorded here with the
// reason in the commit.
//
// CTest runs these twice: as they are, and with GLIBC_TUNABLES turning off
// the C library's AVX2 and FMA paths, as on a processor without them; both
// must give the same values.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define GRAINCOVE_HAS_CPU_FEATURES 1
#endif

#include "core/det_math.h"
#include "core/hash.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/digest.h"
#include "simulation/quality.h"
#include "simulation/simulation.h"
#include "simulation/step.h"
#include "test_scene.h"

namespace graincove {
namespace {

struct GoldenCase {
    const char* name;
    std::uint32_t border_mode;
    std::uint32_t particle_gravity;
    bool density_drag;
    int steps;
    std::uint64_t digest;
};

class Determinism : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Determinism, SceneGivesTheRecordedDigest) {
    const GoldenCase& c = GetParam();
    reset_process_state();
    reset_random();
    settings().border_mode = c.border_mode;
    settings().particle_gravity = c.particle_gravity;
    settings().density_drag = c.density_drag;
    Simulation sim;
    sim.world = {0.0f, 0.0f, 320.0f, 240.0f};
    testing::build_test_scene(sim);
    for (int k = 0; k < c.steps; ++k) {
        step(sim, kStepDt, choose_quality(sim.count(), settings().solver_quality, settings().cull_physics, 60.0f));
    }
    EXPECT_EQ(validate(sim), "");
    EXPECT_EQ(particle_digest(sim.particles, sim.bonds), c.digest)
        << std::hex << "digest 0x" << particle_digest(sim.particles, sim.bonds) << " after " << std::dec << c.steps << " steps, "
        << sim.count() << " particles";
}

INSTANTIATE_TEST_SUITE_P(Golden, Determinism,
                         ::testing::Values(GoldenCase{"wall", kBorderWall, 0, false, 120, 0x8e3475ce524c372f},
                                           GoldenCase{"wrap_particle_gravity", kBorderWrap, 3, false, 60,
                                                      0xbb53bef0208b2df9},
                                           GoldenCase{"wall_density_drag", kBorderWall, 0, true, 120, 0x7bc18859f6121f3f}),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

// The simulation's own sine, cosine and exponential over a million
// arguments spread across the ranges the step uses (angles of a few turns,
// exponents from drag and friction) and beyond.
TEST(GoldenMath, FunctionsGiveTheRecordedDigest) {
    std::uint64_t h = 0;
    const auto mix = [&h](float v) { h = splitmix64_mix(h ^ std::bit_cast<std::uint32_t>(v)); };
    for (std::uint32_t i = 0; i < (1u << 20); ++i) {
        const float u = static_cast<float>(splitmix64_mix(i) >> 40) * 0x1p-24f;  // [0, 1)
        mix(det_sin(40.0f * u - 20.0f));
        mix(det_cos(4096.0f * u));
        mix(det_exp(240.0f * u - 120.0f));
    }
    EXPECT_EQ(h, 0xc7660e2aacddcbecu) << std::hex << "digest 0x" << h;
}

// The second run is worth something only if the C library took the paths
// the tunables ask for.
TEST(GoldenEnvironment, LibraryRunsWithoutAvx2AndFmaWhenAsked) {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables == nullptr || std::strstr(tunables, "-AVX2,-FMA") == nullptr) {
        GTEST_SKIP() << "GLIBC_TUNABLES does not turn off AVX2 and FMA in this run";
    }
#if defined(GRAINCOVE_HAS_CPU_FEATURES)
    EXPECT_FALSE(CPU_FEATURE_ACTIVE(AVX2));
    EXPECT_FALSE(CPU_FEATURE_ACTIVE(FMA));
#else
    GTEST_SKIP() << "no way to ask the C library which processor features it uses";
#endif
}

}  // namespace
}  // namespace graincove
