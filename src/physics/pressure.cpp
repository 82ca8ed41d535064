// Pressure effects, once per step after the substeps: the displayed
// pressure, heating by compression, and gravity relief under load.
#include <algorithm>
#include <array>
#include <cmath>

#include "physics/pressure.h"

#include "core/settings.h"
#include "elements/element.h"
#include "elements/traits.h"

namespace graincove {

namespace {

constexpr float kHeatingThreshold = 0.5f;  // stress below which nothing heats
constexpr float kHeatingSpan = 3.5f;       // stress above the threshold for full rate
constexpr float kHeatingScale = 100.0f;    // degrees per second at factor 1, full rate
constexpr float kPreventionThreshold = 1.0f;
constexpr float kPreventionSlope = 0.75f;
constexpr float kLoadedRate = 5.0f;        // per second toward the loaded target
constexpr float kUnloadedRate = 1.5f;      // per second back toward 1

}  // namespace

namespace {

template <class Scan>
void pressure_walk(std::span<Particle> particles, float dt, std::uint32_t pressure_temp, bool prevention, Scan&& scan) {
    const float decay_dt = std::max(dt, 0.0f);
    const float factor = pressure_temp < kPressureTempFactors.size() ? kPressureTempFactors[pressure_temp]
                                                                     : kPressureTempFactors[2];
    const float loaded_step = std::min(1.0f, kLoadedRate * decay_dt);
    const float unloaded_step = std::min(1.0f, kUnloadedRate * decay_dt);
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        Particle& p = particles[i];
        const float s = p.impact_stress;
        float target = 1.0f;
        float step = unloaded_step;
        const ElementTraits& traits_p = traits(p.element);
        if (prevention && s > kPreventionThreshold && !traits_p.fast) {
            target = std::clamp(1.0f - kPreventionSlope * (s - kPreventionThreshold), -1.0f, 1.0f);
            step = loaded_step;
        }
        p.gravity_scale = std::clamp(p.gravity_scale + step * (target - p.gravity_scale), -1.0f, 1.0f);

        if (s > kHeatingThreshold) {
            const float rate = std::min(1.0f, (s - kHeatingThreshold) / kHeatingSpan);
            float t = p.temperature + factor * kHeatingScale * rate * dt;
            t = std::fmax(kTemperatureFloor, std::fmin(t, kTemperatureCeiling));
            p.temperature = std::fmin(t, traits_p.temperature_cap);
            p.state = state_from_traits(traits_p, p.temperature);
        }
        p.pressure = s;
        p.impact_stress = 0.0f;
        scan(p);
    }
}

}  // namespace

void pressure_effects(std::span<Particle> particles, float dt, std::uint32_t pressure_temp, bool prevention) {
    pressure_walk(particles, dt, pressure_temp, prevention, [](const Particle&) {});
}

CompactionScan pressure_effects_and_scan(std::span<Particle> particles, float dt, std::uint32_t pressure_temp,
                                         bool prevention, bool void_border, const Rect& world,
                                         const Workers& workers) {
    // Per lane: a count and flags, which add up the same in any order.
    std::array<CompactionScan, kMaxLanes> lanes{};
    workers.run_blocks(particles.size(), [&](std::size_t begin, std::size_t end, unsigned lane) {
        CompactionScan found;  // added to the lane's after the block, not per particle
        pressure_walk(particles.subspan(begin, end - begin), dt, pressure_temp, prevention, [&](const Particle& p) {
            const bool live = p.expired == 0;
            found.photons += (live && p.element == el::Photon) ? 1 : 0;
            found.any_removal |= !live || (void_border && !world.contains(p.position));
            for (const Element carried : p.carried) found.pending_products |= carried != kNoElement;
        });
        lanes[lane].photons += found.photons;
        lanes[lane].any_removal |= found.any_removal;
        lanes[lane].pending_products |= found.pending_products;
    });
    CompactionScan found;
    for (const CompactionScan& lane : std::span(lanes).first(workers.lanes())) {
        found.photons += lane.photons;
        found.any_removal |= lane.any_removal;
        found.pending_products |= lane.pending_products;
    }
    return found;
}

}  // namespace graincove
