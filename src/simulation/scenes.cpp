/*
 * Builds the fixed benchmark scenes by appending particles at rest, each builder reserving room
 * first and placing particle i from its index and the count alone: offset rows for the mixed and
 * iron scenes, a golden-angle spiral for water, a square block for the dam break. The water
 * block's spacing and its box both come from water's self-contact distance, so `water_block_world`
 * and `build_water_block_scene` agree.
 */
#include "simulation/scenes.h"

#include <algorithm>
#include <cmath>

#include "core/create.h"
#include "core/det_math.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/simulation.h"
#include "solver/contact.h"

namespace graincove {

namespace {
// Velocity is zeroed whatever `create_particle` set, so every scene starts at rest.
Particle at_rest(Element e, float x, float y) {
    Particle p = create_particle(e, x, y, settings().ambient_temperature);
    p.velocity = {0.0f, 0.0f};
    return p;
}

/// Water's contact distance with itself at the ambient temperature: the
/// spacing of a block at rest. (A bare record: no identity, no draws.)
float water_spacing() {
    Particle probe;
    probe.element = el::Water;
    probe.state = state_for(el::Water, settings().ambient_temperature);
    probe.radius = base_radius(el::Water);
    return contact_distance(probe, probe);
}
}  // namespace

void build_mixed_scene(std::vector<Particle>& particles, std::size_t count, const Rect& world) {
    // floor(sqrt(count)), at least 1. For example, 10 particles give 3 columns, and i = 7 lands in
    // row 2, column 1, at x = 29.2, y = 42.4.
    std::size_t columns = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(std::sqrt(double(count)))));
    constexpr Element kCycle[5] = {el::Sand, el::Sand, el::Water, el::Water, el::Iron};
    particles.reserve(particles.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t row = i / columns;
        std::size_t column = i % columns;
        // Odd rows shift by half the 13.2 spacing, which turns plain rows into hexagonal ones.
        float x = static_cast<float>(column) * 13.2f + 16.0f + (row % 2 == 1 ? 6.6f : 0.0f);
        float y = static_cast<float>(row) * 13.2f + 16.0f;
        // i % 5 walks the cycle, so the elements come in the ratio two sand, two water, one iron.
        Particle p = at_rest(kCycle[i % 5], x, y);
        // The border is applied per particle, so a lattice wider than `world` meets the border the
        // settings choose.
        apply_border_from_settings(p, world);
        particles.push_back(p);
    }
}

void build_dense_iron_scene(std::vector<Particle>& particles, std::size_t count, const Rect& world) {
    // Ceil here, unlike the mixed scene's floor: 10 particles give 4 columns.
    std::size_t columns = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::sqrt(double(count)))));
    // Spacing from a probe pair; the probe takes an identity like any particle.
    Particle probe = at_rest(el::Iron, 0.0f, 0.0f);
    float s = contact_distance(probe, probe);
    // When iron can bond to iron, the spacing becomes the larger of s and 1.2·s, which is 1.2·s
    // for a positive distance.
    if (is_bondable_pair(probe, probe)) s = std::max(s, 1.2f * s);
    Vec2 origin{world.x + 3.0f * s, world.y + 3.0f * s};
    particles.reserve(particles.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t row = i / columns;
        std::size_t column = i % columns;
        float x = origin.x + static_cast<float>(column) * s + (row % 2 == 1 ? s * 0.5f : 0.0f);
        // Rows are s·√3/2 apart and odd rows shift by s/2, so neighbours in adjacent rows are
        // exactly s apart.
        float y = origin.y + static_cast<float>(row) * s * 1.7320508f * 0.5f;
        Particle p = at_rest(el::Iron, x, y);
        apply_border_from_settings(p, world);
        particles.push_back(p);
    }
}

void build_dense_water_scene(std::vector<Particle>& particles, std::size_t count, const Rect& world) {
    particles.reserve(particles.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        float angle = static_cast<float>(i) * 2.3999631f;
        // The radius grows as sqrt(i/count), which spreads the points evenly over a disc of radius
        // 26. For example, with count 100, i = 25 sits 13 units out.
        float distance = std::sqrt(static_cast<float>(i) / static_cast<float>(count)) * 26.0f;
        float x = world.x + world.w * 0.5f + det_cos(angle) * distance;
        float y = world.y + world.h * 0.35f + det_sin(angle) * distance;
        particles.push_back(at_rest(el::Water, x, y));
    }
}

std::size_t water_block_columns(std::size_t count) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count)))));
}

Rect water_block_world(std::size_t count) {
    // The side is twice the block's width, so the box has four times its area. For example, 10
    // particles give 4 columns and a side of 8 spacings.
    const float side = 2.0f * static_cast<float>(water_block_columns(count)) * water_spacing();
    return {0.0f, 0.0f, side, side};
}

void build_water_block_scene(std::vector<Particle>& particles, std::size_t count, const Rect& world) {
    const std::size_t columns = water_block_columns(count);
    const float s = water_spacing();
    particles.reserve(particles.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        // Columns run from the left edge and rows from the bottom edge, each inset by half a
        // spacing. For example, with 4 columns, i = 5 sits at 1.5·s from both edges.
        const float x = world.x + s * (0.5f + static_cast<float>(i % columns));
        const float y = world.y + world.h - s * (0.5f + static_cast<float>(i / columns));
        particles.push_back(at_rest(el::Water, x, y));
    }
}

}  // namespace graincove
