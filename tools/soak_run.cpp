/*
 * Runs one seeded soak. A Run resets process state and the global generator, lays down a random
 * scene, and then, for each step, lets act roll for menu changes, out-of-range settings, runtime
 * changes, presets, clears, new scenes and brush strokes. It then steps the simulation through the
 * shell's quality choice and validates it. Every decision comes from one Dice, and the last
 * sixteen noted actions are kept, so a failing seed can show what led to its first violation,
 * which ends the run.
 */
#include "soak_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <sstream>

#include "controls/brush.h"
#include "controls/layout.h"
#include "controls/menu_model.h"
#include "controls/palette.h"
#include "controls/presets.h"
#include "core/create.h"
#include "core/det_math.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/quality.h"
#include "simulation/simulation.h"

namespace graincove::soak {

namespace {

// note drops the oldest line once the deque holds more than this.
constexpr std::size_t kRecentActions = 16;

// Everything the soak decides comes from this generator, so a seed replays
// a run exactly (the global generator is reset at the start as well).
class Dice {
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    // The top 53 bits of a 64-bit draw, times 2^-53, give a double in [0, 1), each value exact.
    double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return uniform() < p; }
    // Maps uniform() linearly onto a..b: range(10, 220) with a draw of 0.5 gives 115.
    float range(float a, float b) { return a + (b - a) * static_cast<float>(uniform()); }
    /// 0 .. n - 1.
    int below(int n) { return static_cast<int>(uniform() * n); }
    template <typename T, std::size_t N>
    T pick(const T (&options)[N]) {
        return options[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

private:
    std::mt19937_64 engine_;
};

// One brush stroke spread over several frames, as a user drags the mouse.
struct Stroke {
    BrushInput input;
    // 0 means no stroke is active, and act may then start a new one.
    int frames_left = 0;
};

class Run {
public:
    // The Dice is seeded from options.seed before anything draws from it.
    explicit Run(const Options& options) : options_(options), dice_(options.seed) {}

    Result go() {
        // These resets come before any setting is read or any draw is made; soak.cpp calls run
        // once for each seed in the same process.
        reset_process_state();
        reset_random();
        menu_.slots = initial_menu_slots();
        // The area is read again every step, because a change of screen_height changes the UI
        // scale and, with it, the area.
        sim_.world = current_simulation_area();
        add_random_scene();
        Result result;
        for (std::uint64_t step = 0; step < options_.steps; ++step) {
            step_ = step;
            act();
            // Only the step is timed; act and validate fall outside the measurement.
            const auto start = std::chrono::steady_clock::now();
            choose_quality_and_step(sim_, current_simulation_area(), kStepDt);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (ms > result.slowest_step_ms) {
                result.slowest_step_ms = ms;
                result.slowest_step = step;
            }
            // A report_every of 0 turns progress lines off; 100 prints after steps 100, 200 and so
            // on.
            if (options_.report_every != 0 && (step + 1) % options_.report_every == 0) {
                std::fprintf(stderr, "seed %llu step %llu: %zu particles, slowest step so far %.1f ms (step %llu)\n",
                             static_cast<unsigned long long>(options_.seed), static_cast<unsigned long long>(step + 1),
                             sim_.count(), result.slowest_step_ms, static_cast<unsigned long long>(result.slowest_step));
            }
            // Set before validation, so a failing step counts among the steps run.
            result.steps_run = step + 1;
            result.peak_particles = std::max(result.peak_particles, sim_.count());
            // The first non-empty message ends the loop and is returned unchanged.
            result.violation = validate(sim_);
            if (!result.violation.empty()) break;
        }
        result.final_particles = sim_.count();
        result.recent.assign(recent_.begin(), recent_.end());
        return result;
    }

private:
    // Lines read like "step 42: clear [1234 particles]", with the count taken after the action.
    void note(const std::string& action) {
        std::ostringstream line;
        line << "step " << step_ << ": " << action << " [" << sim_.count() << " particles]";
        recent_.push_back(line.str());
        if (recent_.size() > kRecentActions) recent_.pop_front();
    }

    Vec2 random_point_in(const Rect& r) { return {dice_.range(r.x, r.x + r.w), dice_.range(r.y, r.y + r.h)}; }
    Element random_element() { return static_cast<Element>(dice_.below(kElementCount)); }
    float random_temperature() { return dice_.range(kTemperatureFloor, kTemperatureCeiling); }

    // Blobs of particles, each mostly one element so that rigid solids can
    // bond, at one temperature or at scattered ones.
    void add_random_scene() {
        const Rect world = current_simulation_area();
        // 1 to 4 blobs, each with 0 to 899 particles.
        const int blobs = 1 + dice_.below(4);
        std::size_t added = 0;
        for (int b = 0; b < blobs; ++b) {
            const Vec2 centre = random_point_in(world);
            const float spread = dice_.range(10.0f, 220.0f);
            const int count = dice_.below(900);
            const Element main = random_element();
            const bool one_temperature = dice_.chance(0.5);
            const float blob_temperature = random_temperature();
            // The budget is checked per particle, so a scene stops as soon as the count reaches
            // it.
            for (int i = 0; i < count && sim_.count() < options_.particle_budget; ++i) {
                const float angle = dice_.range(0.0f, 6.2831853f);
                // The square root of a uniform draw spreads points evenly over the disc's area
                // instead of bunching them at its centre.
                const float distance = spread * std::sqrt(static_cast<float>(dice_.uniform()));
                const Element e = dice_.chance(0.6) ? main : random_element();
                const float t = one_temperature ? blob_temperature : random_temperature();
                sim_.add(create_particle(e, centre.x + distance * det_cos(angle),
                                         centre.y + distance * det_sin(angle), t));
                ++added;
            }
        }
        std::ostringstream line;
        line << "scene of " << added << " particles in " << blobs << " blobs";
        note(line.str());
    }

    // Any entry of any menu is applied through apply_menu_choice, which is given menu_.
    void change_setting() {
        const int menu = dice_.below(kSettingsMenuCount);
        const SettingsMenu& m = settings_menu(menu);
        const int entry = dice_.below(static_cast<int>(m.entries.size()));
        apply_menu_choice(menu, entry, menu_);
        note(std::string(m.name) + " -> " + std::string(m.entries[static_cast<std::size_t>(entry)].label));
    }

    // Values no menu stores; every reader must still read them safely.
    void write_stored_value_out_of_range() {
        SimSettings& s = settings();
        const std::uint32_t value = dice_.pick({5u, 9u, 255u, 0xFFFFFFFFu});
        // below(7) picks one of seven fields; a roll of 6 takes the default branch and writes
        // pressure_temp.
        switch (dice_.below(7)) {
            case 0: s.gravity_mode = value; note("gravity_mode = " + std::to_string(value)); break;
            case 1: s.border_mode = value; note("border_mode = " + std::to_string(value)); break;
            case 2: s.cull_physics = value; note("cull_physics = " + std::to_string(value)); break;
            case 3: s.particle_gravity = value; note("particle_gravity = " + std::to_string(value)); break;
            case 4: s.solver_quality = value; note("solver_quality = " + std::to_string(value)); break;
            case 5: s.solid_bonds = value; note("solid_bonds = " + std::to_string(value)); break;
            default: s.pressure_temp = value; note("pressure_temp = " + std::to_string(value)); break;
        }
    }

    void change_runtime() {
        if (dice_.chance(0.5)) {
            // 0 and NaN are among the rates, so step_limit and every other reader of measured_fps
            // see them.
            const float fps = dice_.pick({60.0f, 45.0f, 25.0f, 5.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()});
            runtime().measured_fps = fps;
            note("measured_fps = " + std::to_string(fps));
        } else {
            // A height of 0 makes ui_scale fall back to 720 as the height it divides by.
            const float height = dice_.pick({720.0f, 1080.0f, 400.0f, 2160.0f, 0.0f});
            runtime().screen_height = height;
            note("screen_height = " + std::to_string(height));
        }
    }

    PaletteEntry random_entry() {
        if (dice_.chance(0.5)) {
            // Subtracting one leaves the last category, the tools, out of the roll.
            const CategoryInfo& category = category_info(dice_.below(kCategoryCount - 1));  // not the tools
            return category.entries[static_cast<std::size_t>(dice_.below(static_cast<int>(category.entries.size())))];
        }
        // An entry in no palette: empty label, any temperature, any element, no tool.
        return PaletteEntry{"", random_temperature(), random_element(), kNoTool};
    }

    void start_stroke() {
        Stroke s;
        const Rect area = current_simulation_area();
        s.input.area = area;
        s.input.pointer = random_point_in(area);
        if (dice_.chance(0.05)) s.input.pointer = {area.x + area.w, area.y};  // on the corner, still inside
        // One stroke in ten may use the full radius range; the rest stay at 60 or below.
        s.input.radius = dice_.chance(0.1) ? dice_.range(kMinBrushRadius, kMaxBrushRadius)
                                           : dice_.range(kMinBrushRadius, 60.0f);
        s.input.drag = {dice_.range(-30.0f, 30.0f), dice_.range(-30.0f, 30.0f)};
        s.input.free_placement = dice_.chance(0.3);
        s.input.entry = random_entry();
        s.frames_left = 1 + dice_.below(30);
        const double kind = dice_.uniform();
        std::ostringstream line;
        // Over the budget, every new stroke erases; otherwise 15% erase, 35% use a tool from 0 to
        // 3 and 50% place the entry's element. kind is drawn either way.
        if (kind < 0.15 || sim_.count() > options_.particle_budget) {
            s.input.right_down = true;
            s.input.left_down = dice_.chance(0.5);
            line << "erase";
        } else if (kind < 0.5) {
            s.input.left_down = true;
            s.input.tool = static_cast<std::uint8_t>(dice_.below(4));
            line << "tool " << static_cast<int>(s.input.tool);
        } else {
            s.input.left_down = true;
            s.input.tool = kToolPlace;
            line << "place element " << static_cast<int>(s.input.entry.element) << " at "
                 << s.input.entry.spawn_temperature << (s.input.free_placement ? " (free)" : "");
        }
        line << " radius " << s.input.radius << " at (" << s.input.pointer.x << ", " << s.input.pointer.y
             << ") for " << s.frames_left << " frames";
        note(line.str());
        stroke_ = s;
    }

    // Each frame applies the brush once, then moves the pointer by drag and shifts drag by up to 4
    // on each axis, so strokes wander: a drag of (10, -5) may become (12.7, -8.1).
    void continue_stroke() {
        BrushInput& in = stroke_.input;
        in.area = current_simulation_area();
        // A placing stroke ends early once over the budget, while erasing strokes carry on; this
        // return also skips the frame's draws.
        if (in.tool == kToolPlace && !in.right_down && sim_.count() > options_.particle_budget) {
            stroke_.frames_left = 0;
            return;
        }
        apply_brush(sim_.particles, sim_.bonds, in);
        in.pointer += in.drag;
        in.drag = {in.drag.x + dice_.range(-4.0f, 4.0f), in.drag.y + dice_.range(-4.0f, 4.0f)};
        --stroke_.frames_left;
    }

    // What a user might do before this step's frame.
    void act() {
        // Per step, a setting changes with odds of 2 in 100, so a 5000-step run makes about 100
        // changes, about 10 out-of-range writes, 50 runtime changes, 7.5 presets, 5 clears and 15
        // new scenes.
        if (dice_.chance(0.02)) change_setting();
        if (dice_.chance(0.002)) write_stored_value_out_of_range();
        if (dice_.chance(0.01)) change_runtime();
        if (dice_.chance(0.0015)) {
            const int preset = dice_.below(kPresetCount);
            apply_preset(preset, sim_, menu_);
            note("preset " + std::string(kPresetNames[static_cast<std::size_t>(preset)]));
        }
        if (dice_.chance(0.001)) {
            sim_.clear();
            note("clear");
        }
        if (dice_.chance(0.003)) add_random_scene();
        // A stroke starts only when none is active, and it is applied in this same frame by the
        // next line.
        if (stroke_.frames_left == 0 && dice_.chance(0.2)) start_stroke();
        if (stroke_.frames_left > 0) continue_stroke();
    }

    Options options_;
    Dice dice_;
    Simulation sim_;
    MenuState menu_;
    Stroke stroke_;
    std::uint64_t step_ = 0;
    std::deque<std::string> recent_;
};

}  // namespace

// Each call builds a fresh Run, so no Dice, Simulation, menu or stroke carries over from one seed
// to the next.
Result run(const Options& options) { return Run(options).go(); }

}  // namespace graincove::soak
