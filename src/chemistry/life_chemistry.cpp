// Life chemistry: bacteria die outside their temperature window, warm
// organic matter now and then comes alive, and bacteria next to liquid water
// multiply into it. Run once per step.

#include <algorithm>
#include <cmath>

#include "chemistry/material_reactions.h"
#include "chemistry/neighbourhood.h"
#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/gravity.h"

namespace graincove {

namespace {
constexpr float kBacteriaMaxTemperature = 50.0f;
constexpr float kBacteriaMinTemperature = 0.0f;
constexpr float kOrganicLifeTemperature = 30.0f;
constexpr float kOrganicLifeChance = 0.00001f;  ///< per step
constexpr float kDivisionChance = 0.02f;        ///< per step, with water beside
/// Water counts as beside a bacterium within the pair pass's reaction reach.
constexpr float kWaterReach = 2.15f;
constexpr float kOffspringGap = 2.2f;
constexpr float kWaterRadius = 4.0f;
}  // namespace

void life_chemistry(const ChemistryScene& scene) {
    std::vector<Particle>& particles = scene.particles;
    const std::size_t count = particles.size();

    for (Particle& p : particles) {
        if (p.expired) continue;
        if (p.element == el::Bacteria) {
            if (p.temperature > kBacteriaMaxTemperature || p.temperature < kBacteriaMinTemperature) p.expired = 1;
        } else if (p.element == el::OrganicMatter && p.temperature >= kOrganicLifeTemperature) {
            if (random_uniform() < kOrganicLifeChance) convert_particle(p, el::Bacteria, p.temperature);
        }
    }

    // Division: the first liquid water met in the grid scan takes part; the
    // offspring is placed beside the parent, towards the water.
    const SpatialGrid& grid = scene.grid;
    const bool wrap = grid.wraps();
    std::vector<Particle>& births = scene.workspace.births;
    births.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const Particle& bacterium = particles[i];
        if (bacterium.expired || bacterium.element != el::Bacteria) continue;
        std::size_t water_index = count;
        Vec2 offset;
        visit_cells_within(grid, bacterium.position, kWaterReach * (bacterium.radius + kWaterRadius), [&](std::uint32_t j) {
            if (j == i || j >= count) return true;
            const Particle& q = particles[j];
            if (q.expired || q.element != el::Water || q.state != MatterState::Molten) return true;
            Vec2 d = wrapped_offset(bacterium.position, q.position, scene.border.world, wrap);
            float reach = kWaterReach * (bacterium.radius + q.radius);
            if (d.length_squared() > reach * reach) return true;
            water_index = j;
            offset = d;
            return false;
        });
        if (water_index == count) continue;
        if (random_uniform() >= kDivisionChance) continue;

        Particle& water = particles[water_index];
        const float mean = (bacterium.temperature + water.temperature) * 0.5f;
        float t = mean > 12.0f ? mean - 10.0f : mean;
        water.temperature = std::clamp(t, kTemperatureFloor, kTemperatureCeiling);
        water.state = state_for(el::Water, water.temperature);

        if (count + births.size() >= kMaxParticles) continue;
        const float distance = offset.length();
        const Vec2 direction = distance > 0.0f ? offset / distance : Vec2{1.0f, 0.0f};
        const Vec2 at = bacterium.position + direction * (bacterium.radius + kOffspringGap);
        Particle child = create_particle(el::Bacteria, at.x, at.y, mean);
        apply_border(child, scene.border);
        births.push_back(child);
    }
    particles.insert(particles.end(), births.begin(), births.end());
}

}  // namespace graincove
