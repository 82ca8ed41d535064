// Benchmark option reading and the benchmark scenes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bench_config.h"
#include "app/bench_run.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/scenes.h"
#include "solver/contact.h"

namespace graincove {
namespace {

// One table row. A null environment string means the variable is unset, and an empty expected
// config means the program stays interactive with no benchmark.
struct OptionCase {
    const char* what;
    const char* env_particles;
    const char* env_frames;
    std::vector<std::string_view> args;
    std::optional<BenchConfig> expected;
};

// The defaults of 180 frames and 20 warm-up frames are what each row expects when its options
// leave those counts out.
BenchConfig config(std::uint64_t particles, std::uint64_t frames = 180, std::uint64_t warmup = 20) {
    BenchConfig c;
    c.particles = particles;
    c.frames = frames;
    c.warmup = warmup;
    return c;
}

// Takes a pointer to one of the config's bool members and sets it on a copy, so rows can nest
// calls to turn on several flags.
BenchConfig with(BenchConfig c, bool BenchConfig::*flag) {
    c.*flag = true;
    return c;
}

TEST(BenchConfig, OptionTable) {
    // Traced rows: an environment count of "100" is withdrawn by an invalid argument, and an empty
    // value withdraws an earlier one. 18446744073709551615 is the largest 64-bit count and is
    // accepted, while one more overflows and is rejected. A zero particle or frame count is raised
    // to 1, but warm-up may stay 0.
    const OptionCase cases[] = {
        {"no options: interactive", nullptr, nullptr, {}, std::nullopt},
        {"environment request", "5000", nullptr, {}, config(5000)},
        {"environment frames", "10", "30", {}, config(10, 30)},
        {"invalid environment frames ignored", "10", "x", {}, config(10)},
        {"0 particles runs 1", nullptr, nullptr, {"--bench-particles=0"}, config(1)},
        {"frames 0 measures 1", nullptr, nullptr, {"--bench-particles=7", "--bench-frames=0"}, config(7, 1)},
        {"warm-up 0 allowed", nullptr, nullptr, {"--bench-particles=7", "--bench-warmup=0"}, config(7, 180, 0)},
        {"empty value withdraws", nullptr, nullptr, {"--bench-particles=7", "--bench-particles="}, std::nullopt},
        {"invalid value withdraws the environment's request", "100", nullptr, {"--bench-particles=abc"}, std::nullopt},
        {"plus sign is valid", nullptr, nullptr, {"--bench-particles=+5"}, config(5)},
        {"minus sign is not", nullptr, nullptr, {"--bench-particles=-5"}, std::nullopt},
        {"lone plus is not", nullptr, nullptr, {"--bench-particles=+"}, std::nullopt},
        {"overflow is not", nullptr, nullptr, {"--bench-particles=18446744073709551616"}, std::nullopt},
        {"largest value fits", nullptr, nullptr, {"--bench-particles=18446744073709551615"},
         config(18446744073709551615ull)},
        {"later arguments win", nullptr, nullptr, {"--bench-particles=3", "--bench-particles=9"}, config(9)},
        {"a later valid request revives", nullptr, nullptr, {"--bench-particles=", "--bench-particles=4"}, config(4)},
        {"invalid frames ignored", nullptr, nullptr, {"--bench-particles=2", "--bench-frames=-1"}, config(2)},
        {"upper-case K ignored", nullptr, nullptr, {"--bench-particles=2", "--bench-64K"}, config(2)},
        {"flag with a value ignored", nullptr, nullptr, {"--bench-particles=2", "--bench-wrap=1"}, config(2)},
        {"64k flag", nullptr, nullptr, {"--bench-64k", "--bench-particles=2"}, with(config(2), &BenchConfig::huge_canvas)},
        {"flags without a count stay interactive", nullptr, nullptr, {"--bench-gravity"}, std::nullopt},
        {"unknown arguments ignored", "3", nullptr, {"--verbose", "x"}, config(3)},
    };
    // SCOPED_TRACE names the row in any failure message, since all rows share one EXPECT.
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_bench_config(c.env_particles, c.env_frames, c.args), c.expected);
    }
}

TEST(BenchConfig, SceneNames) {
    // With both dense flags set, the water scene's name wins.
    std::vector<std::string_view> both{"--bench-particles=1", "--bench-dense-iron", "--bench-dense-water"};
    EXPECT_EQ(bench_scene_name(*read_bench_config(nullptr, nullptr, both)), "dense water");
    std::vector<std::string_view> gravity{"--bench-particles=1", "--bench-gravity"};
    EXPECT_EQ(bench_scene_name(*read_bench_config(nullptr, nullptr, gravity)), "mixed + gravity");
    std::vector<std::string_view> iron{"--bench-particles=1", "--bench-dense-iron"};
    EXPECT_EQ(bench_scene_name(*read_bench_config(nullptr, nullptr, iron)), "dense iron");
}

class BenchScenes : public ::testing::Test {
protected:
    // Resetting the process state and the random source makes each scene build from the same
    // starting state.
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
    Rect world{0, 0, 1280, 624};
};

TEST_F(BenchScenes, MixedLayout) {
    std::vector<Particle> particles;
    build_mixed_scene(particles, 10, world);
    ASSERT_EQ(particles.size(), 10u);
    // 3 columns: rows of 3, odd rows shifted by half a spacing.
    const Element expected[] = {el::Sand, el::Sand, el::Water, el::Water, el::Iron};
    for (std::size_t i = 0; i < particles.size(); ++i) {
        EXPECT_EQ(particles[i].element, expected[i % 5]);
        EXPECT_EQ(particles[i].velocity, Vec2(0, 0));
        EXPECT_EQ(particles[i].temperature, 22.0f);
    }
    // The first particle sits at (16, 16) and neighbours are 13.2 apart, so index 2 ends the first
    // row of three at x = 42.4. Index 3 starts the next row, shifted by 6.6, half a spacing.
    EXPECT_EQ(particles[0].position, Vec2(16.0f, 16.0f));
    EXPECT_EQ(particles[2].position, Vec2(2 * 13.2f + 16.0f, 16.0f));
    EXPECT_EQ(particles[3].position, Vec2(16.0f + 6.6f, 13.2f + 16.0f));
}

TEST_F(BenchScenes, DenseWaterStaysWithin26Units) {
    std::vector<Particle> particles;
    build_dense_water_scene(particles, 500, world);
    ASSERT_EQ(particles.size(), 500u);
    // The centre is half the 1280 width and 0.35 of the 624 height (218.4), and the first particle
    // is placed exactly there.
    Vec2 centre{640.0f, 624.0f * 0.35f};
    EXPECT_EQ(particles[0].position, centre);
    for (const Particle& p : particles) {
        EXPECT_EQ(p.element, el::Water);
        // The 1e-3 slack absorbs float rounding at the 26-unit bound.
        EXPECT_LE((p.position - centre).length(), 26.0f + 1e-3f);
    }
}

TEST_F(BenchScenes, DenseIronCountsAndRows) {
    std::vector<Particle> particles;
    build_dense_iron_scene(particles, 50, world);
    ASSERT_EQ(particles.size(), 50u);
    // 8 columns; the second row starts half a spacing in.
    float s = particles[1].position.x - particles[0].position.x;
    EXPECT_GT(s, 0.0f);
    EXPECT_EQ(particles[0].position, Vec2(3 * s, 3 * s));
    EXPECT_NEAR(particles[8].position.x - particles[0].position.x, s * 0.5f, 1e-4f);
    // Rows sit s × √3/2 (0.8660254) apart while shifted by s/2, a triangular packing.
    EXPECT_NEAR(particles[8].position.y - particles[0].position.y, s * 0.8660254f, 1e-4f);
    for (const Particle& p : particles) EXPECT_EQ(p.element, el::Iron);
}

TEST_F(BenchScenes, DenseIronSpacingIsTheBondingDistance) {
    // Solid Iron bonds with Iron, so the rows sit 1.2 contact distances apart:
    // 1.2 x (1.2 x (4 + 4)) = 11.52 for radius 4.
    std::vector<Particle> particles;
    build_dense_iron_scene(particles, 4, world);
    ASSERT_EQ(particles.size(), 4u);
    const Particle& a = particles[0];
    ASSERT_EQ(a.radius, 4.0f);
    ASSERT_EQ(a.state, MatterState::Solid);
    float spacing = particles[1].position.x - a.position.x;
    // Checks the spacing against the live contact_distance as well as the worked figure of 11.52.
    EXPECT_NEAR(spacing, 1.2f * contact_distance(a, a), 1e-4f);
    EXPECT_NEAR(spacing, 11.52f, 1e-4f);
}

TEST_F(BenchScenes, WaterBlockFillsAQuarterOfItsBoxFromTheBottomLeft) {
    // 10 particles: 4 columns, rows of 4 from the bottom up, at Water's
    // contact spacing (1.04 x 4 on each side: 8.32); the box is twice the
    // block's side each way.
    EXPECT_EQ(water_block_columns(10), 4u);
    EXPECT_EQ(water_block_columns(1), 1u);
    const Rect box = water_block_world(10);
    // The box side is twice the four-column block: 2 × 4 × 8.32 = 66.56.
    EXPECT_NEAR(box.w, 2 * 4 * 8.32f, 1e-3f);
    EXPECT_EQ(box.w, box.h);
    // The next identity is read before the build, so the first particle must take exactly it. Any
    // identity used while measuring the spacing would shift it.
    const std::uint64_t first_id = runtime().next_particle_id.load();
    std::vector<Particle> particles;
    build_water_block_scene(particles, 10, box);
    ASSERT_EQ(particles.size(), 10u);
    EXPECT_EQ(particles.front().id, first_id) << "measuring the spacing takes no identity";
    const float s = 8.32f;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        EXPECT_EQ(particles[i].element, el::Water);
        EXPECT_EQ(particles[i].velocity, Vec2(0, 0));
        // Column i % 4 and row i / 4, with rows counted up from the box bottom. For i = 5, x =
        // 8.32 × 1.5 = 12.48 and y = 66.56 − 12.48 = 54.08.
        EXPECT_NEAR(particles[i].position.x, s * (0.5f + static_cast<float>(i % 4)), 1e-3f);
        EXPECT_NEAR(particles[i].position.y, box.h - s * (0.5f + static_cast<float>(i / 4)), 1e-3f);
    }
    EXPECT_NEAR(contact_distance(particles[0], particles[1]), s, 1e-4f);
}

// --- Benchmark set-up and summary --------------------------------------------

class BenchRun : public ::testing::Test {
protected:
    void SetUp() override { reset_process_state(); }
    // Also reset after each test, so a flag's canvas or border setting does not leak into later
    // tests.
    void TearDown() override { reset_process_state(); }  // the flags change the canvas and border
};

TEST_F(BenchRun, ParticleCountIsClampedToTheStore) {
    // Each pair is a request and the count it yields: zero becomes 1, and anything above
    // kMaxParticles, up to UINT64_MAX, is clamped to it.
    const std::pair<std::uint64_t, std::size_t> cases[] = {
        {0, 1}, {1, 1}, {5000, 5000}, {kMaxParticles, kMaxParticles}, {kMaxParticles + 1, kMaxParticles},
        {UINT64_MAX, kMaxParticles}};
    for (auto [requested, expected] : cases) {
        BenchConfig c;
        c.particles = requested;
        EXPECT_EQ(bench_particle_count(c), expected) << requested;
    }
}

TEST_F(BenchRun, FlagsWriteTheirSettings) {
    struct Case {
        const char* what;
        bool BenchConfig::*flag;
        float width, height;
        std::uint32_t border, particle_gravity;
    };
    const Case cases[] = {
        {"scene flags leave the settings", &BenchConfig::dense_iron, 1280, 720, kBorderWall, 0},
        {"64K canvas", &BenchConfig::huge_canvas, 61440, 34560, kBorderWall, 0},
        {"Wraparound border", &BenchConfig::wrap, 1280, 720, kBorderWrap, 0},
        {"particle gravity Medium", &BenchConfig::gravity, 1280, 720, kBorderWall, 3},
    };
    for (const Case& c : cases) {
        // Reset for each row so the flags of earlier rows do not add up.
        reset_process_state();
        SCOPED_TRACE(c.what);
        // Each row sets a single flag on a 10-particle config.
        apply_bench_settings(with(config(10), c.flag));
        const SimSettings& s = settings();
        EXPECT_EQ(s.canvas_width, c.width);
        EXPECT_EQ(s.canvas_height, c.height);
        EXPECT_EQ(s.border_mode, c.border);
        EXPECT_EQ(s.particle_gravity, c.particle_gravity);
    }
}

TEST_F(BenchScenes, SimulationHoldsTheChosenScene) {
    struct Case {
        const char* what;
        BenchConfig config;
        Element first, fifth;
    };
    // Checks particles 0 and 4. In the mixed scene's five-element cycle these are Sand and Iron.
    const Case cases[] = {
        {"mixed", config(30), el::Sand, el::Iron},
        {"dense iron", with(config(30), &BenchConfig::dense_iron), el::Iron, el::Iron},
        {"dense water wins over dense iron",
         with(with(config(30), &BenchConfig::dense_iron), &BenchConfig::dense_water), el::Water, el::Water},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Simulation> sim = build_bench_simulation(c.config, world);
        ASSERT_EQ(sim->count(), 30u);
        EXPECT_EQ(sim->world, world);
        EXPECT_EQ(sim->particles[0].element, c.first);
        EXPECT_EQ(sim->particles[4].element, c.fifth);
    }
}

TEST_F(BenchRun, SummaryLines) {
    struct Case {
        const char* what;
        std::string_view scene;
        std::size_t particles;
        std::uint64_t frames;
        double elapsed, simulation;
        std::array<std::uint64_t, kStageCount> stage_ns;
        const char* runtime_line;
        const char* stages_line;
    };
    // First row traced: 1.5 s over 90 frames is 16.67 ms/frame, 0.45 s gives 5.00 ms of
    // simulation, and 90 / 1.5 is 60 FPS. 90,000,000 ns over 90 frames is 1.00 ms of prep, and
    // 1,000,000 ns rounds to 0.01 ms. A zero elapsed time is counted as 0.1 ms, giving 10000 FPS.
    // In the third row, 7,000,000 ns over 3 frames is 2.33 ms, while 2 ns shows as 0.00.
    const Case cases[] = {
        {"averages over the measured frames", "mixed", 10000, 90, 1.5, 0.45,
         {90'000'000, 0, 450'000'000, 1'000'000, 4'500'000'000, 0, 0, 0, 9'000'000'000},
         "runtime bench: mixed 10000 particles, 90 measured frames, 16.67 ms/frame (5.00 ms simulation), 60.0 FPS",
         "stages ms/frame: prep 1.00, reactions 0.00, fields 5.00, integrate 0.01, contacts 50.00, relax 0.00, "
         "pressure 0.00, structure 0.00, post 100.00"},
        {"zero elapsed time counts as 0.1 ms", "dense water + gravity", 1, 1, 0.0, 0.0, {},
         "runtime bench: dense water + gravity 1 particles, 1 measured frames, 0.10 ms/frame (0.00 ms simulation), "
         "10000.0 FPS",
         "stages ms/frame: prep 0.00, reactions 0.00, fields 0.00, integrate 0.00, contacts 0.00, relax 0.00, "
         "pressure 0.00, structure 0.00, post 0.00"},
        {"figures keep two decimals", "dense iron", 49998, 3, 0.2, 0.1, {7'000'000, 0, 0, 0, 0, 0, 0, 0, 2},
         "runtime bench: dense iron 49998 particles, 3 measured frames, 66.67 ms/frame (33.33 ms simulation), 15.0 FPS",
         "stages ms/frame: prep 2.33, reactions 0.00, fields 0.00, integrate 0.00, contacts 0.00, relax 0.00, "
         "pressure 0.00, structure 0.00, post 0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first returned line is the runtime summary and the second holds the per-stage
        // averages.
        auto lines = bench_summary_lines(c.scene, c.particles, c.frames, c.elapsed, c.simulation, c.stage_ns);
        EXPECT_EQ(lines[0], c.runtime_line);
        EXPECT_EQ(lines[1], c.stages_line);
    }
}

}  // namespace
}  // namespace graincove
