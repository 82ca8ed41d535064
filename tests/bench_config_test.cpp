// Benchmark option reading and the benchmark scenes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bench_config.h"
#include "app/bench_scenes.h"
#include "core/random.h"
#include "core/settings.h"
#include "physics/elements.h"

namespace graincove {
namespace {

struct OptionCase {
    const char* what;
    const char* env_particles;
    const char* env_frames;
    std::vector<std::string_view> args;
    std::optional<BenchConfig> expected;
};

BenchConfig config(std::uint64_t particles, std::uint64_t frames = 180, std::uint64_t warmup = 20) {
    BenchConfig c;
    c.particles = particles;
    c.frames = frames;
    c.warmup = warmup;
    return c;
}

BenchConfig with(BenchConfig c, bool BenchConfig::*flag) {
    c.*flag = true;
    return c;
}

TEST(BenchConfig, OptionTable) {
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
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_bench_config(c.env_particles, c.env_frames, c.args), c.expected);
    }
}

TEST(BenchConfig, SceneNames) {
    std::vector<std::string_view> both{"--bench-particles=1", "--bench-dense-iron", "--bench-dense-water"};
    EXPECT_EQ(bench_scene_name(*read_bench_config(nullptr, nullptr, both)), "dense water");
    std::vector<std::string_view> gravity{"--bench-particles=1", "--bench-gravity"};
    EXPECT_EQ(bench_scene_name(*read_bench_config(nullptr, nullptr, gravity)), "mixed + gravity");
    std::vector<std::string_view> iron{"--bench-particles=1", "--bench-dense-iron"};
    EXPECT_EQ(bench_scene_name(*read_bench_config(nullptr, nullptr, iron)), "dense iron");
}

class BenchScenes : public ::testing::Test {
protected:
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
    EXPECT_EQ(particles[0].position, Vec2(16.0f, 16.0f));
    EXPECT_EQ(particles[2].position, Vec2(2 * 13.2f + 16.0f, 16.0f));
    EXPECT_EQ(particles[3].position, Vec2(16.0f + 6.6f, 13.2f + 16.0f));
}

TEST_F(BenchScenes, DenseWaterStaysWithin26Units) {
    std::vector<Particle> particles;
    build_dense_water_scene(particles, 500, world);
    ASSERT_EQ(particles.size(), 500u);
    Vec2 centre{640.0f, 624.0f * 0.35f};
    EXPECT_EQ(particles[0].position, centre);
    for (const Particle& p : particles) {
        EXPECT_EQ(p.element, el::Water);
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
    EXPECT_NEAR(particles[8].position.y - particles[0].position.y, s * 0.8660254f, 1e-4f);
    for (const Particle& p : particles) EXPECT_EQ(p.element, el::Iron);
}

}  // namespace
}  // namespace graincove
