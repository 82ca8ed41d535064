#pragma once
// Workspace of the particle-gravity quadtree, kept between steps.

#include <cstdint>
#include <vector>

#include "core/vec2.h"

namespace graincove {

struct TreeNode {
    std::int32_t children[4] = {-1, -1, -1, -1};
    Vec2 centre;
    float half_size = 0.0f;
    Vec2 centre_of_mass;
    float mass = 0.0f;
    std::int32_t body = -1;
    std::int32_t bucket = -1;
};

struct GravityTree {
    std::vector<TreeNode> nodes;
    std::vector<std::vector<std::int32_t>> buckets;
    std::vector<Vec2> body_position;
    std::vector<float> body_mass;
    std::vector<std::int32_t> particle_to_body;
    std::vector<Vec2> body_accel;
    std::vector<Vec2> particle_accel;
    float g = 0.0f;
    float theta = 0.65f;
};

}  // namespace graincove
