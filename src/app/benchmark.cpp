/*
 * Runs a benchmark in the open window. After the settings and scene are set up, each frame steps
 * the simulation, draws it, advances the clip and presents. At the first measured frame the clock
 * starts, the shared stage timers are zeroed and an optional clip begins. After config.frames
 * measured frames, the times become the two summary lines.
 */
#include "app/benchmark.h"

#include <cstdio>
#include <memory>

#include "app/app.h"
#include "app/bench_run.h"
#include "app/clip_recording.h"
#include "app/view.h"
#include "controls/layout.h"
#include "core/settings.h"
#include "elements/element.h"
#include "platform/platform.h"
#include "rendering/hud.h"
#include "simulation/quality.h"

namespace graincove {

using namespace platform;

namespace {

/// Mode 0, faint vapour off, the whole canvas at zoom 1; the HUD with no
/// hovered element. No camera is set, as nothing here takes input.
void draw_benchmark_frame(Renderer& renderer, const Simulation& simulation, const Rect& world, float step_ms) {
    const SimSettings& s = settings();
    set_default_camera();
    clear_background(kClearColour);
    draw_simulation_area(world, simulation.count());
    renderer.draw_particles(simulation.particles, false, world, {s.canvas_width * 0.5f, s.canvas_height * 0.5f},
                            1.0f, 0);
    draw_hud(simulation.count(), step_ms, kNoElement, 0, current_ui_scale());
}

void report_clip_news(const std::optional<ClipNews>& news) {
    if (news) std::printf("clip: %s\n", news->text.c_str());
}

void reset_stage_timers() {
    for (auto& timer : runtime().stage_timers) timer.store(0);
}

}  // namespace

bool run_benchmark(const BenchConfig& config, Renderer& renderer) {
    apply_bench_settings(config);
    const Rect world = current_simulation_area();
    std::unique_ptr<Simulation> simulation = build_bench_simulation(config, world);

    Runtime& rt = runtime();
    // Set before the first step and cleared on both returns below.
    rt.stage_timing_flag = true;
    double start = 0.0;
    double simulation_time = 0.0;
    // Counting measured frames rather than comparing with warm-up + frames
    // keeps huge option values from wrapping around.
    std::uint64_t measured = 0;
    ClipRecording clip;
    // k counts every frame, and the loop stops once config.frames frames have been measured, so at
    // exit measured equals config.frames.
    for (std::uint64_t k = 0; measured < config.frames; ++k) {
        if (window_should_close()) {
            rt.stage_timing_flag = false;
            return false;
        }
        const bool measuring = k >= config.warmup;
        // Runs once, on the first measured frame (frame 0 when warm-up is 0). Warm-up stage time
        // is discarded here, and the clip's first frame lines up with the clock start.
        if (k == config.warmup) {
            start = get_time();
            reset_stage_timers();
            if (config.record_clip) report_clip_news(toggle_clip(clip, start));
        }
        // Only the step is timed for simulation_time; end - start also covers drawing, clip work
        // and next_frame.
        const double t0 = get_time();
        choose_quality_and_step(*simulation, world, kStepDt);
        const double t1 = get_time();
        if (measuring) {
            simulation_time += t1 - t0;
            ++measured;
        }
        draw_benchmark_frame(renderer, *simulation, world, static_cast<float>((t1 - t0) * 1000.0));
        report_clip_news(update_clip(clip, get_time()));
        next_frame();
    }
    const double end = get_time();
    rt.stage_timing_flag = false;
    if (config.record_clip) {
        // A clip still marked as recording gets toggle_clip once more at the end time, before
        // end_clip.
        if (clip.recording) toggle_clip(clip, end);
        report_clip_news(end_clip(clip, end));
        std::printf("clip: %zu frames written, %zu dropped, %zu palettes\n", clip.last.written, clip.last.dropped,
                    clip.last.palettes);
    }

    std::array<std::uint64_t, kStageCount> stage_ns{};
    // The atomic timers are copied into a plain array for the summary.
    for (int i = 0; i < kStageCount; ++i) stage_ns[i] = rt.stage_timers[i].load();
    for (const std::string& line : bench_summary_lines(bench_scene_name(config), simulation->count(), config.frames,
                                                       end - start, simulation_time, stage_ns)) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    // Flushed so that a process reading the pipe sees both lines before the program goes on.
    std::fflush(stdout);
    return true;
}

}  // namespace graincove
