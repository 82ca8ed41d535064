/*
 * Sets up the four presets. apply_preset writes a row of kPresetSettings into both the global
 * settings and the menu slots and recomputes the world rectangle. For every preset except the
 * Particle Gravity Sim, it clears the particles and bonds and lays a material list on a
 * golden-angle spiral about the centre. The lists are shuffled with the global random generator,
 * so placement depends on its state. Only the Planetary Disk then gets orbital velocities, and the
 * grid is rebuilt last in every case.
 */
#include "controls/presets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "controls/layout.h"
#include "core/create.h"
#include "core/det_math.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/particle_gravity.h"

namespace graincove {

namespace {

// Settings of one preset, each with the menu value it shows.
struct PresetSettings {
    std::uint8_t canvas;
    std::uint8_t gravity;
    std::uint8_t border;
    std::uint8_t cull;
    std::uint8_t particle_gravity;
    std::uint8_t ambient;  ///< menu value; degrees from kAmbientTemperatures
    std::uint8_t solver;
};

// clang-format off
constexpr std::array<PresetSettings, 4> kPresetSettings{{
    //  canvas  gravity          border        cull  particle gravity  ambient  solver
    {6, kGravityZero,   kBorderWrap, 2,    3,                6,       1},  // "Particle Gravity Sim"
    {9, kGravityZero,   kBorderWrap, 3,    3,                6,       1},  // "Planetary Disk"
    {6, kGravityRadial, kBorderWrap, 3,    0,                1,       1},  // "Life-Forming Planetary Disk"
    {9, kGravityZero,   kBorderWrap, 3,    3,                6,       1},  // "Primitive Planet"
}};

// After the fixed shares, rocky_list fills whatever is left by cycling through these eight in
// order.
constexpr std::array<Element, 8> kRareRocky{
    el::Quartz, el::Copper, el::Diamond, el::Ceramic, el::Lead, el::Titanium, el::Plutonium, el::Graphite};

// Life-forming material by percentile: last percentile of each run.
constexpr std::array<std::pair<int, Element>, 26> kLifePercentiles{{
    {7, el::Water},      {15, el::Carbon},    {22, el::Hydrogen},   {29, el::Oxygen},
    {36, el::Nitrogen},  {42, el::CO2},       {46, el::CH4},        {50, el::Ammonia},
    {57, el::Iron},      {61, el::Silicon},   {65, el::Clay},       {68, el::SilicaDust},
    {70, el::Sand},      {72, el::Basalt},    {74, el::Granite},    {76, el::Olivine},
    {78, el::Pyrite},    {82, el::Phosphate}, {85, el::Carbonate},  {88, el::SO2},
    {90, el::H2S},       {93, el::IronOxide}, {95, el::Calcium},    {97, el::Magnesium},
    {98, el::Salt},      {99, el::OrganicResidue},
}};
// clang-format on

constexpr std::size_t kProtostarCount = 2048;
constexpr std::size_t kPlanetaryRingCount = 7952;
constexpr std::size_t kLifeRingCount = 8000;
constexpr std::size_t kPlanetCount = 10000;
constexpr float kStepDtForOrbits = 0.016666668f;

// The slots mirror the settings so the menus show what the preset chose; density drag and pressure
// prevention are always turned off. Expects an index from 0 to 3, which apply_preset ensures.
void write_settings(int index, MenuState& state) {
    const PresetSettings& p = kPresetSettings[static_cast<std::size_t>(index)];
    SimSettings& s = settings();
    s.canvas_width = kCanvasResolutions[p.canvas].width;
    s.canvas_height = kCanvasResolutions[p.canvas].height;
    s.gravity_mode = p.gravity;
    s.border_mode = p.border;
    s.cull_physics = p.cull;
    s.density_drag = false;
    s.particle_gravity = p.particle_gravity;
    s.ambient_temperature = kAmbientTemperatures[p.ambient];
    s.solver_quality = p.solver;
    s.pressure_prevention = false;

    state.slots[kSlotCanvas] = p.canvas;
    state.slots[kSlotGravity] = p.gravity;
    state.slots[kSlotBorder] = p.border;
    state.slots[kSlotCullPhysics] = p.cull;
    state.slots[kSlotDensityDrag] = 0;
    state.slots[kSlotParticleGravity] = p.particle_gravity;
    state.slots[kSlotAmbientTemp] = p.ambient;
    state.slots[kSlotPhysicsSolver] = p.solver;
    state.slots[kSlotPressurePrevention] = 0;
}

// Places `list` on a golden-angle spiral about `centre`, particle i at the
// distance `distance(i)`, at `temperature`, at rest, through the border.
template <typename Distance>
void place_spiral(Simulation& sim, std::span<const Element> list, Vec2 centre, float temperature,
                  const Rect& world, Distance distance) {
    const SimSettings& s = settings();
    // Each point is passed through apply_border, with bounce set only for a wall border with
    // perfect elasticity.
    const bool bounce = s.border_mode == kBorderWall && s.perfect_elasticity;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const float angle = static_cast<float>(i) * kGoldenAngle;
        const float d = distance(static_cast<float>(i));
        Particle p = create_particle(list[i], centre.x + d * det_cos(angle), centre.y + d * det_sin(angle),
                                     temperature);
        p.velocity = {};
        apply_border(p, world, s.border_mode, bounce);
        sim.add(p);
    }
}

// Ring of `n` particles filling the annulus between 0.12 L and 0.38 L evenly.
auto ring_distance(float L, std::size_t n) {
    const float ri = 0.12f * L;
    const float ro = 0.38f * L;
    const float count = static_cast<float>(n);
    // r squared grows linearly with i, so the annulus is filled evenly by area. With L = 1000, ri
    // = 120 and ro = 380, so the middle particle sits at sqrt(0.5 x 130000 + 14400), about 282,
    // not at 250.
    return [=](float i) { return std::sqrt((i + 0.5f) / count * (ro * ro - ri * ri) + ri * ri); };
}

// Circular orbits about the centre from one evaluation of particle gravity.
void set_orbit_velocities(Simulation& sim, Vec2 centre, const Rect& world) {
    compute_particle_gravity(sim.particles, world, kStepDtForOrbits, settings().particle_gravity, settings().solver_quality,
                             {}, sim.gravity_tree);
    for (Particle& p : sim.particles) {
        p.velocity = {};
        // Stardust stays at rest; every other particle gets a circular orbit.
        if (p.element == el::Stardust) continue;
        const Vec2 v = p.position - centre;
        const float r = v.length();
        if (!(r > 1.1920929e-7f)) continue;
        const Vec2 tangent{-v.y / r, v.x / r};
        const float inward = -p.particle_gravity_accel.dot(v) / r;
        // Circular speed from a = v squared over r: an inward acceleration of 4 at r = 100 gives
        // speed 20. An outward pull is clamped to 0 and leaves the particle at rest.
        p.velocity = tangent * std::sqrt(std::max(inward, 0.0f) * r);
    }
}

}  // namespace

std::vector<Element> rocky_list(std::size_t n) {
    // Shares of n are 60 % stone, 20 % iron, 5 % tungsten, 3 % carbon and 2 % ice, rounded down.
    // For n = 10000 that is 6000, 2000, 500, 300 and 200, and the remaining 1000 are rare
    // elements, 125 of each.
    const std::size_t stone = (60 * n / 4) / 25;
    const std::size_t iron = (20 * n / 4) / 25;
    const std::size_t tungsten = 5 * n / 100;
    const std::size_t carbon = 3 * n / 100;
    const std::size_t ice = (n / 2) / 25;
    std::vector<Element> list;
    list.reserve(n);
    const auto run = [&](std::size_t count, Element e) {
        for (std::size_t i = 0; i < count && list.size() < n; ++i) list.push_back(e);
    };
    run(stone, el::Stone);
    run(iron, el::Iron);
    run(tungsten, el::Tungsten);
    run(carbon, el::Carbon);
    run(ice, el::Ice);
    for (std::size_t e = 0; list.size() < n; ++e) list.push_back(kRareRocky[e % kRareRocky.size()]);
    return list;
}

std::vector<Element> life_material_list(std::size_t n) {
    std::vector<Element> list;
    list.reserve(n);
    for (std::size_t e = 0; e < n; ++e) {
        // percentile runs from 0 to 99, and the first row whose last percentile is at or above it
        // is picked; the final row ends at 99, so a row is always found. With n = 8000, e = 600
        // gives 7 (Water) and e = 640 gives 8 (Carbon).
        const int percentile = static_cast<int>(e * 100 / n);
        const auto it = std::find_if(kLifePercentiles.begin(), kLifePercentiles.end(),
                                     [&](const auto& row) { return percentile <= row.first; });
        list.push_back(it->second);
    }
    return list;
}

void shuffle_with_global_random(std::span<Element> list) {
    // Fisher-Yates from the back: u below 2^32 puts j in 0 to b - 1, computed in double. Lists of
    // fewer than two elements are left unchanged; each call advances the global random state.
    for (std::size_t b = list.size(); b >= 2; --b) {
        const double u = static_cast<double>(random_u32());
        const auto j = static_cast<std::size_t>(std::floor(static_cast<double>(b) * u / 4294967296.0));
        std::swap(list[b - 1], list[j]);
    }
}

void apply_preset(int index, Simulation& sim, MenuState& state) {
    // Indices outside 0 to 3 do nothing.
    if (index < 0 || index >= 4) return;
    write_settings(index, state);

    const SimSettings& s = settings();
    const Rect world = simulation_area(s.canvas_width, s.canvas_height, ui_scale(s.canvas_height, runtime().screen_height));
    sim.world = world;
    const Vec2 centre{s.canvas_width / 2.0f, world.h / 2.0f};
    const float L = std::min(world.h, 8640.0f);

    // The Particle Gravity Sim keeps the current particles and only takes the new settings and
    // world.
    if (index != kPresetParticleGravitySim) {
        sim.particles.clear();
        sim.bonds.reset();
        if (index == kPresetPlanetaryDisk) {
            const std::vector<Element> stardust(kProtostarCount, el::Stardust);
            // A compact stardust core within 0.02 L at 200 degrees; the ring placed after it uses
            // the ambient temperature.
            place_spiral(sim, stardust, centre, 200.0f, world, [&](float i) {
                return 0.02f * L * std::sqrt((i + 0.5f) / static_cast<float>(kProtostarCount));
            });
            std::vector<Element> ring = rocky_list(kPlanetaryRingCount);
            shuffle_with_global_random(ring);
            place_spiral(sim, ring, centre, s.ambient_temperature, world, ring_distance(L, kPlanetaryRingCount));
            set_orbit_velocities(sim, centre, world);
        } else if (index == kPresetLifeFormingDisk) {
            std::vector<Element> ring = life_material_list(kLifeRingCount);
            shuffle_with_global_random(ring);
            place_spiral(sim, ring, centre, s.ambient_temperature, world, ring_distance(L, kLifeRingCount));
        } else {
            std::vector<Element> disc = rocky_list(kPlanetCount);
            shuffle_with_global_random(disc);
            place_spiral(sim, disc, centre, s.ambient_temperature, world, [&](float i) {
                return 0.065f * L * std::sqrt((i + 0.5f) / static_cast<float>(kPlanetCount));
            });
        }
    }
    // Rebuilt for every preset, the Particle Gravity Sim included, since the world may have
    // changed; wrapping follows the border mode.
    sim.grid.build(sim.particles, world, s.border_mode == kBorderWrap);
}

}  // namespace graincove
