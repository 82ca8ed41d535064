/*
 * Holds the process-wide settings and runtime values as file-local objects handed out by
 * reference, and restores both to their defaults on request.
 */
#include "core/settings.h"

namespace graincove {

namespace {
SimSettings g_settings;
Runtime g_runtime;
}  // namespace

SimSettings& settings() { return g_settings; }
Runtime& runtime() { return g_runtime; }

void reset_process_state() {
    g_settings = SimSettings{};
    g_runtime.next_particle_id.store(1);
    g_runtime.measured_fps = 60.0f;
    g_runtime.screen_height = 720.0f;
    for (auto& t : g_runtime.stage_timers) t.store(0);
    g_runtime.stage_timing_flag = false;
}

}  // namespace graincove
