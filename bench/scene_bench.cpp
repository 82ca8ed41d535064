// Cost of an undo level and of saving and loading a scene, at 100,000 and
// 1,000,000 particles, on two benchmark scenes stepped once (so that the
// iron bonds): "mixed" (Sand, Sand, Water, Water, Iron; few bonds) and
// "iron" (dense Iron, nearly every particle with six bonds: the largest
// records).
//
//   build/bench/scene_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// - Snapshot: what a stroke costs before the brush acts (UndoHistory::record).
// - Undo: one undo, the present captured as the redo level and the level
//   decoded, repaired and installed.
// - Save: encode, checksum, write to a temporary file, flush to the disk and
//   rename (in $TMPDIR or /tmp). Load: read, check, decode, install.
// - ManySections: a 40-particle save followed by 1,000,000 empty sections
//   of distinct unknown tags (12 MB), checked and decoded: refused after
//   the 64 sections a scene may carry beside its own.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/scene_io.h"
#include "controls/history.h"
#include "core/random.h"
#include "core/settings.h"
#include "simulation/quality.h"
#include "simulation/scene_file.h"
#include "simulation/scenes.h"
#include "simulation/simulation.h"
#include "simulation/step.h"

namespace graincove {
namespace {

enum SceneKind : int { kMixed = 0, kIron = 1 };

// A square world the lattice fits in.
Rect world_for(std::size_t n) {
    const double side = std::ceil(std::sqrt(static_cast<double>(n))) * 13.2 + 64.0;
    return {0.0f, 0.0f, static_cast<float>(side), static_cast<float>(side)};
}

Simulation& scene(SceneKind kind, std::size_t n) {
    static std::map<std::pair<int, std::size_t>, std::unique_ptr<Simulation>> built;
    std::unique_ptr<Simulation>& sim = built[{kind, n}];
    if (!sim) {
        built.clear();  // one scene at a time: a million particles take 256 MB
        std::unique_ptr<Simulation>& fresh = built[{kind, n}];
        reset_process_state();
        reset_random();
        // The largest canvas: an undo puts the scene into the canvas's own
        // simulation area, which must hold the bench's square world.
        settings().canvas_width = kCanvasResolutions.back().width;
        settings().canvas_height = kCanvasResolutions.back().height;
        fresh = std::make_unique<Simulation>(kMaxParticles);
        fresh->world = world_for(n);
        if (kind == kMixed) {
            build_mixed_scene(fresh->particles, n, fresh->world);
        } else {
            build_dense_iron_scene(fresh->particles, n, fresh->world);
        }
        choose_quality_and_step(*fresh, fresh->world, kStepDt);
        return *fresh;
    }
    return *sim;
}

void label(benchmark::State& state, const Simulation& sim, std::size_t bytes) {
    state.counters["particles"] = static_cast<double>(sim.count());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Snapshot(benchmark::State& state) {
    Simulation& sim = scene(static_cast<SceneKind>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    MenuState menu;
    std::size_t bytes = 0;
    for (auto _ : state) {
        UndoHistory history;
        history.record(sim, menu);
        bytes = history.bytes();
        state.PauseTiming();  // freeing the level is not part of taking it
        history = UndoHistory();
        state.ResumeTiming();
    }
    label(state, sim, bytes);
}

void BM_Undo(benchmark::State& state) {
    Simulation& sim = scene(static_cast<SceneKind>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    MenuState menu;
    UndoHistory history;
    history.record(sim, menu);
    for (auto _ : state) {
        // Undo and redo alternate: each call restores a level of the same scene.
        if (!(history.undo(sim, menu) || history.redo(sim, menu))) state.SkipWithError("nothing to restore");
    }
    label(state, sim, history.bytes());  // one level, undo or redo, at a time
}

std::string scratch_path() {
    const char* dir = std::getenv("TMPDIR");
    return (std::filesystem::path(dir && *dir ? dir : "/tmp") / "graincove-scene-bench.gcscene").string();
}

void BM_Save(benchmark::State& state) {
    Simulation& sim = scene(static_cast<SceneKind>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    const std::string path = scratch_path();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = encode_scene_file(sim, current_scene_globals(sim));
        const std::string error = write_file_replacing(path, file);
        if (!error.empty()) state.SkipWithError(error.c_str());
        bytes = file.size();
    }
    label(state, sim, bytes);
}

void BM_Load(benchmark::State& state) {
    Simulation& sim = scene(static_cast<SceneKind>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    const std::string path = scratch_path();
    const std::vector<std::uint8_t> saved = encode_scene_file(sim, current_scene_globals(sim));
    if (!write_file_replacing(path, saved).empty()) state.SkipWithError("cannot write the scene");
    for (auto _ : state) {
        const FileRead read = read_file(path);
        SceneDecode decoded = decode_scene_file(read.bytes, sim.particles.capacity());
        if (!decoded.ok()) state.SkipWithError(decoded.error.c_str());
        install_scene(sim, decoded.scene, sim.world);
    }
    label(state, sim, saved.size());
    std::filesystem::remove(path);
}

void BM_ManySections(benchmark::State& state) {
    reset_process_state();
    reset_random();
    Simulation sim;
    build_mixed_scene(sim.particles, 40, sim.world);
    std::vector<std::uint8_t> sections = encode_scene_sections(sim, current_scene_globals(sim));
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    static constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t n = i;
        for (int k = 0; k < 4; ++k, n /= kDigits.size()) {
            sections.push_back(static_cast<std::uint8_t>(kDigits[n % kDigits.size()]));
        }
        sections.insert(sections.end(), 8, 0);  // empty payload
    }
    const std::vector<std::uint8_t> file = seal_scene_file(sections);
    for (auto _ : state) {
        const SceneDecode decoded = decode_scene_file(file);
        if (decoded.ok()) state.SkipWithError("a file of so many sections was accepted");
        benchmark::DoNotOptimize(decoded.error.data());
    }
    state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"scene", "n"});
    for (int kind : {kMixed, kIron}) {
        for (std::int64_t n : {100'000, 1'000'000}) b->Args({kind, n});
    }
    b->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

BENCHMARK(BM_Snapshot)->Apply(sizes);
BENCHMARK(BM_Undo)->Apply(sizes);
BENCHMARK(BM_Save)->Apply(sizes);
BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_ManySections)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace graincove

BENCHMARK_MAIN();
