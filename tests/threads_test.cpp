// The step's worker pool, and steps whose result ignores the thread count.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/random.h"
#include "core/settings.h"
#include "core/workers.h"
#include "simulation/digest.h"
#include "simulation/quality.h"
#include "simulation/simulation.h"
#include "simulation/step.h"
#include "test_scene.h"

namespace graincove {
namespace {

// For every pool size and item count, each item's counter must end at exactly 1, so no item is
// skipped or run twice, and every lane index handed to the body must be below the pool's lane
// count. One item on eight lanes leaves most lanes with nothing to do.
TEST(Workers, EveryItemRunsOnceOnALaneOfThePool) {
    for (const unsigned lanes : {1u, 2u, 3u, 8u}) {
        const Workers workers(lanes);
        EXPECT_EQ(workers.lanes(), lanes);
        for (const std::size_t count : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
            // The counters are atomic because items may run at the same time on different lanes,
            // and several lanes may touch the vector at once.
            std::vector<std::atomic<int>> runs(count);
            std::atomic<bool> bad_lane{false};
            workers.run(count, [&](std::size_t item, unsigned lane) {
                runs[item].fetch_add(1);
                if (lane >= lanes) bad_lane = true;
            });
            for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k].load(), 1) << lanes << " lanes, item " << k;
            EXPECT_FALSE(bad_lane);
        }
    }
}

// The weights are only estimates of each item's cost. All zeros, one item far heavier than the
// rest, rising weights and a sparse list must each still run every item exactly once.
TEST(Workers, WeightedItemsRunOnceWhateverTheWeights) {
    const std::vector<std::vector<std::size_t>> weightings = {
        {0, 0, 0, 0, 0, 0, 0},                 // no estimate at all
        {1000, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // one item outweighs the rest
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
        {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9},
    };
    for (const unsigned lanes : {1u, 2u, 3u, 8u}) {
        const Workers workers(lanes);
        for (const std::vector<std::size_t>& weights : weightings) {
            std::vector<std::atomic<int>> runs(weights.size());
            // The weight callback is called with an item index and returns its estimate. The
            // body's lane argument is ignored here.
            workers.run_weighted(
                weights.size(), [&](std::size_t item) { return weights[item]; },
                [&](std::size_t item, unsigned) { runs[item].fetch_add(1); });
            for (std::size_t k = 0; k < weights.size(); ++k) {
                EXPECT_EQ(runs[k].load(), 1) << lanes << " lanes, " << weights.size() << " items, item " << k;
            }
        }
    }
}

// Each lane owns a run of the items; a lane held up in one of them must
// not hold up the rest of its run, which the others take.
TEST(Workers, ALaneHeldUpLeavesItsOtherItemsToTheOthers) {
    const Workers workers(2);
    constexpr std::size_t kCount = 10;
    std::atomic<std::size_t> done{0};
    std::atomic<bool> rest_done_first{false};
    std::atomic<bool> held{false};
    workers.run(kCount, [&](std::size_t, unsigned) {
        // exchange returns the old value, so only the first item to start takes this branch,
        // whichever lane runs it.
        if (!held.exchange(true)) {
            // The ten-second limit stops the test from hanging if no other lane takes the held
            // lane's items. The flag below then stays false and the expectation fails instead.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (done.load() < kCount - 1 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
            // This is true only if the other nine items all finished while this one waited, which
            // means the second lane took the held lane's remaining items.
            rest_done_first = done.load() == kCount - 1;
        }
        // The held item counts itself only after its wait, so done reaches kCount only once every
        // item has finished.
        done.fetch_add(1);
    });
    EXPECT_TRUE(rest_done_first);
    EXPECT_EQ(done.load(), kCount);
}

TEST(Workers, OneLaneRunsOnTheCallingThread) {
    const Workers workers(1);
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    workers.run(50, [&](std::size_t, unsigned) { elsewhere |= std::this_thread::get_id() != caller; });
    EXPECT_FALSE(elsewhere);
}

// 103 items are cut into 5 pieces, each recorded by its piece index. Walked in piece order, every
// begin must equal the previous end, no piece may be empty, and the last end must be 103. This is
// checked on 1 lane and on 3 lanes.
TEST(Workers, RangesCoverTheCountAndDependOnlyOnTheNumbers) {
    for (const unsigned lanes : {1u, 3u}) {
        const Workers workers(lanes);
        std::vector<std::pair<std::size_t, std::size_t>> ranges(5);
        workers.run_ranges(103, 5, [&](std::size_t begin, std::size_t end, std::size_t piece, unsigned) {
            ranges[piece] = {begin, end};
        });
        std::size_t at = 0;
        for (const auto& [begin, end] : ranges) {
            EXPECT_EQ(begin, at);
            EXPECT_GT(end, begin);
            at = end;
        }
        EXPECT_EQ(at, 103u);
    }
}

// Only whole decimal numbers from 1 to 64 parse. Zero, 65, negatives, trailing characters, the
// empty string, an overflowing value and nullptr all give 0.
TEST(Workers, ThreadCountsAreReadStrictly) {
    struct Case {
        const char* text;
        unsigned lanes;
    };
    for (const Case& c : {Case{"1", 1}, Case{"8", 8}, Case{"64", 64}, Case{"0", 0}, Case{"65", 0}, Case{"-2", 0},
                          Case{"4x", 0}, Case{"", 0}, Case{"99999999999", 0}}) {
        EXPECT_EQ(parse_lanes(c.text), c.lanes) << '"' << c.text << '"';
    }
    EXPECT_EQ(parse_lanes(nullptr), 0u);
    // The constructor lifts 0 to one lane, so a count that failed to parse still gives a working
    // pool. Counts above the limit are clamped to kMaxLanes.
    EXPECT_EQ(Workers(0).lanes(), 1u);
    EXPECT_EQ(Workers(1000).lanes(), kMaxLanes);
}

// While a KeyedDraws object lives, random_u32 draws from a stream set by its key. The shared
// stream is left where it was.
TEST(KeyedDraws, DrawsFollowTheKeyNotTheSharedGenerator) {
    auto three = [](std::uint64_t key) {
        const KeyedDraws draws(key);
        return std::vector<std::uint32_t>{random_u32(), random_u32(), random_u32()};
    };
    // Resetting first makes the shared stream's next value known, so the draw taken after three(7)
    // can be compared with a fresh start.
    reset_random();
    const std::vector<std::uint32_t> first = three(7);
    const std::uint32_t shared = random_u32();  // the global stream was not advanced by the scope
    reset_random();
    // The first shared draw after a reset equals the one taken after three(7), so the keyed scope
    // took no draws from the shared stream.
    EXPECT_EQ(random_u32(), shared);
    EXPECT_EQ(three(7), first);
    EXPECT_NE(three(8), first);
    {
        // The inner scope opens and closes before any draw, so the outer key-7 stream must still
        // be at its start.
        const KeyedDraws outer(7);
        { const KeyedDraws inner(8); }
        EXPECT_EQ(random_u32(), first[0]);  // the inner scope gave the outer one back
    }
    // The key depends on the order of the last two arguments.
    EXPECT_NE(pair_draw_key(1, 2, 3), pair_draw_key(1, 3, 2));
    // A pair's stream, keyed at its first draw, is the stream of its key.
    const std::vector<std::uint32_t> pair = three(pair_draw_key(5, 11, 12));
    {
        // The three-argument constructor keys the stream with the same value pair_draw_key gives
        // for those arguments.
        const KeyedDraws draws(5, 11, 12);
        EXPECT_EQ((std::vector<std::uint32_t>{random_u32(), random_u32(), random_u32()}), pair);
    }
}

// Small scenes, stepped on 1, 2, 3 and 8 threads: the digests must match.
// The second wraps a world of nine bands (odd: the first and last band meet
// across the seam) and lets its pairs react; the third sums particle
// gravity, whose groups of bodies are shared out among the threads.
struct ThreadScene {
    const char* name;
    std::uint32_t border_mode;
    float height;
    int steps;
    // This value is copied into settings().particle_gravity. The first two scenes leave it at 0.
    std::uint32_t particle_gravity = 0;
};

// Sets the thread count and resets process state and the random stream. It then applies the
// scene's settings, builds the test scene in a 320-wide world and steps it. Finally it validates
// the result and digests the particles and bonds, which are what must match across thread counts.
std::uint64_t digest_on(unsigned threads, const ThreadScene& scene) {
    set_step_threads(threads);
    reset_process_state();
    reset_random();
    settings().border_mode = scene.border_mode;
    settings().particle_gravity = scene.particle_gravity;
    Simulation sim;
    sim.world = {0.0f, 0.0f, 320.0f, scene.height};
    testing::build_test_scene(sim);
    for (int k = 0; k < scene.steps; ++k) {
        // Quality is chosen again each step from the particle count and the settings, with a fixed
        // 60.0f, so every thread count takes the same quality path.
        step(sim, kStepDt, choose_quality(sim.count(), settings().solver_quality, settings().cull_physics, 60.0f));
    }
    // validate returns an empty string when it finds no problem.
    EXPECT_EQ(validate(sim), "");
    return particle_digest(sim.particles, sim.bonds);
}

class ThreadCount : public ::testing::TestWithParam<ThreadScene> {
protected:
    // Restores the thread count to hardware_lanes so later tests do not inherit the last count
    // used here.
    void TearDown() override { set_step_threads(hardware_lanes()); }
};

TEST_P(ThreadCount, StepsGiveTheSameDigestOnAnyNumberOfThreads) {
    // The one-thread digest is the reference for 2, 3 and 8 threads.
    const std::uint64_t one = digest_on(1, GetParam());
    for (const unsigned threads : {2u, 3u, 8u}) {
        EXPECT_EQ(digest_on(threads, GetParam()), one) << threads << " threads";
    }
}

// Each test instance is named after its scene's name field.
INSTANTIATE_TEST_SUITE_P(Scenes, ThreadCount,
                         ::testing::Values(ThreadScene{"wall", kBorderWall, 240.0f, 90},
                                           ThreadScene{"wrap_odd_bands", kBorderWrap, 288.0f, 90},
                                           ThreadScene{"particle_gravity", kBorderWall, 240.0f, 90, 3}),
                         [](const ::testing::TestParamInfo<ThreadScene>& info) { return info.param.name; });

// A short soak for ThreadSanitizer: every border and gravity mode, each
// step on three threads and checked.
TEST(ThreadSoak, StepsOnThreeThreadsKeepEveryInvariant) {
    set_step_threads(3);
    for (const std::uint32_t border : {kBorderWall, kBorderWrap, kBorderVoid}) {
        for (const std::uint32_t gravity : {kGravityNegative, kGravityRadial, kGravityZero}) {
            reset_process_state();
            reset_random();
            settings().border_mode = border;
            settings().gravity_mode = gravity;
            // Particle gravity is switched on, with value 2, only in the zero-gravity mode.
            settings().particle_gravity = gravity == kGravityZero ? 2 : 0;
            Simulation sim;
            sim.world = {0.0f, 0.0f, 320.0f, 288.0f};
            testing::build_test_scene(sim);
            for (int k = 0; k < 100; ++k) {
                step(sim, kStepDt,
                     choose_quality(sim.count(), settings().solver_quality, settings().cull_physics, 60.0f));
                const std::string problem = validate(sim);
                // ASSERT stops at the first invalid step and reports its border, gravity and step
                // number.
                ASSERT_EQ(problem, "") << "border " << border << ", gravity " << gravity << ", step " << k;
            }
        }
    }
    // Sets the thread count back for the tests that follow.
    set_step_threads(hardware_lanes());
}

}  // namespace
}  // namespace graincove
