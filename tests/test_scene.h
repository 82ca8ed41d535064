#pragma once
// A small scene with something of every subsystem, shared by the tests
// that step a scene and compare hashes of it.

#include <cmath>

#include "core/create.h"
#include "core/det_math.h"
#include "elements/element.h"
#include "simulation/simulation.h"

namespace graincove::testing {

// A block of `columns` x `rows` particles of one element at 8-unit spacing.
inline void add_block(Simulation& sim, Element e, float x, float y, int columns, int rows, float temperature) {
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            sim.add(create_particle(e, x + 8.0f * static_cast<float>(c), y + 8.0f * static_cast<float>(r), temperature));
        }
    }
}

// Something of every subsystem: liquids and powders, a rigid block that
// bonds, burning coal, acid on iron, decay, a gas, life chemistry, wet soil,
// a hot lava pool on ice, and a crowded heap. (No "Stardust": in a scene
// this small it turns everything into itself within a hundred steps.)
inline void build_test_scene(Simulation& sim) {
    add_block(sim, el::Water, 20, 20, 10, 4, 22);
    add_block(sim, el::Sand, 110, 20, 8, 4, 22);
    add_block(sim, el::Iron, 200, 150, 6, 4, 22);
    add_block(sim, el::Coal, 20, 150, 5, 3, 22);
    add_block(sim, el::Fire, 24, 140, 3, 1, 600);
    add_block(sim, el::Acid, 200, 130, 5, 2, 22);
    add_block(sim, el::Uranium, 280, 40, 2, 2, 22);
    add_block(sim, el::Oxygen, 60, 100, 4, 3, 22);
    add_block(sim, el::Bacteria, 150, 90, 3, 2, 30);
    add_block(sim, el::OrganicMatter, 150, 100, 4, 2, 30);
    add_block(sim, el::Dirt, 100, 180, 4, 2, 22);
    add_block(sim, el::Carbon, 100, 196, 3, 1, 22);
    add_block(sim, el::SaltWater, 100, 170, 4, 1, 22);
    add_block(sim, el::Lava, 250, 90, 4, 2, 700);
    add_block(sim, el::Ice, 250, 110, 4, 2, -20);
    // A crowded spot, so that the sweeps also sample pairs.
    for (int i = 0; i < 160; ++i) {
        const float a = 2.3999631f * static_cast<float>(i);
        const float r = 0.8f * std::sqrt(static_cast<float>(i));
        sim.add(create_particle(el::Salt, 160.0f + r * det_cos(a), 60.0f + r * det_sin(a), 22));
    }
}

}  // namespace graincove::testing
