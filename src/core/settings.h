#pragma once
// Process-wide settings chosen in the menus (also written by presets and the
// benchmark) and the runtime values kept beside them. One thread reads and
// writes them; only the identity counter and the stage timers are atomic.

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "core/particle.h"

namespace graincove {

enum GravityMode : std::uint32_t { kGravityNegative = 0, kGravityZero = 1, kGravityPositive = 2, kGravityRadial = 3 };
enum BorderMode : std::uint32_t { kBorderVoid = 0, kBorderWrap = 1, kBorderWall = 2 };

struct SimSettings {
    float canvas_width = 1280.0f;
    float canvas_height = 720.0f;
    std::uint32_t gravity_mode = kGravityNegative;
    std::uint32_t border_mode = kBorderWall;
    std::uint32_t cull_physics = 2;        ///< 0 None, 1 Low, 2 Medium, 3 High
    bool density_drag = false;
    bool perfect_elasticity = true;
    std::uint32_t particle_gravity = 0;    ///< 0 Off .. 5 XHigh
    float ambient_temperature = 22.0f;     ///< degrees Celsius
    std::uint32_t solver_quality = 1;      ///< 0 Low, 1 Mid, 2 High, 3 XHigh, 4 XLow
    std::uint32_t solid_bonds = 2;         ///< 0 XLow .. 4 XHigh
    std::uint32_t pressure_temp = 2;       ///< 0 XLow .. 4 XHigh
    bool pressure_prevention = false;
    constexpr bool operator==(const SimSettings&) const = default;
};

/// The process-wide settings.
SimSettings& settings();

/// Names of the nine timed stages of a simulation step, in step order.
enum Stage : int { kStagePrep, kStageReactions, kStageFields, kStageIntegrate, kStageContacts,
                   kStageRelax, kStagePressure, kStageStructure, kStagePost, kStageCount };
inline constexpr std::array<std::string_view, kStageCount> kStageNames{
    "prep", "reactions", "fields", "integrate", "contacts", "relax", "pressure", "structure", "post"};

struct Runtime {
    std::atomic<std::uint64_t> next_particle_id{1};
    float measured_fps = 60.0f;
    /// Window height in logical pixels, written by the frame loop; the UI
    /// scale (and with it the bottom panel height) depends on it.
    float screen_height = 720.0f;
    std::array<std::atomic<std::uint64_t>, kStageCount> stage_timers{};  ///< nanoseconds
    bool stage_timing_flag = false;
};

/// The process-wide runtime values.
Runtime& runtime();

/// Restores default settings and runtime values (identity counter back to 1).
/// For tests and tools that need a fresh process state.
void reset_process_state();


// --- Canvas resolutions -----------------------------------------------------
struct CanvasResolution {
    std::string_view label;
    float width;
    float height;
};
inline constexpr std::array<CanvasResolution, 10> kCanvasResolutions{{
    {"360p", 640, 360},     {"480p", 854, 480},     {"720p", 1280, 720},
    {"1080p", 1920, 1080},  {"1440p", 2560, 1440},  {"4K", 3840, 2160},
    {"8K", 7680, 4320},     {"16K", 15360, 8640},   {"32K", 30720, 17280},
    {"64K", 61440, 34560},
}};

// --- Labels of the enumerated settings, indexed by stored value -------------
inline constexpr std::array<std::string_view, 4> kGravityLabels{
    "Negative Gravity", "Zero Gravity", "Positive Gravity", "Radial Gravity"};
inline constexpr std::array<std::string_view, 3> kBorderLabels{"Void", "Wraparound", "Wall"};
inline constexpr std::array<std::string_view, 4> kCullLabels{"None", "Low", "Medium", "High"};
inline constexpr std::array<std::string_view, 6> kParticleGravityLabels{
    "Off", "XLow (500)", "Low (1,000)", "Medium (5,000)", "High (10,000)", "XHigh (15,000)"};
inline constexpr std::array<std::string_view, 7> kAmbientLabels{
    "-270 C", "Ambient (22 C)", "High (100 C)", "50 C", "0 C", "-50 C", "-100 C"};
inline constexpr std::array<float, 7> kAmbientTemperatures{-270, 22, 100, 50, 0, -50, -100};
inline constexpr std::array<std::string_view, 5> kSolverLabels{"Low", "Mid", "High", "XHigh", "XLow"};
inline constexpr std::array<std::string_view, 5> kSolidBondLabels{"XLow", "Low", "Medium", "High", "XHigh"};
inline constexpr std::array<float, 5> kSolidBondFactors{0.0912f, 0.1824f, 0.342f, 0.5016f, 0.66120005f};
inline constexpr std::array<std::string_view, 5> kPressureTempLabels{"XLow", "Low", "Mid", "High", "XHigh"};
inline constexpr std::array<float, 5> kPressureTempFactors{0.5f, 1.0f, 1.5f, 2.0f, 3.0f};

/// Most particles the store holds (also the HUD's capacity figure).
inline constexpr std::size_t kMaxParticles = 1'000'000;
/// Most photons alive at once.
inline constexpr std::size_t kMaxPhotons = 10'000;

}  // namespace graincove
