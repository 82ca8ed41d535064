#pragma once
// Workspace of the particle-gravity quadtree, kept between steps: every
// array is cleared, never freed, so a steady-state step allocates nothing.

#include <cstdint>
#include <vector>

#include "core/vec2.h"

namespace graincove {

/// One square of the quadtree. A node has either four children (allocated
/// together, so children[k] == children[0] + k) or none; a leaf holds one
/// body, a bucket of bodies that cannot be separated, or nothing.
struct TreeNode {
    std::int32_t children[4] = {-1, -1, -1, -1};
    Vec2 centre;
    float half_size = 0.0f;
    Vec2 centre_of_mass;
    float mass = 0.0f;         ///< total mass below this node
    std::int32_t body = -1;    ///< body index, -1 when none
    std::int32_t bucket = -1;  ///< index into `buckets`, -1 when none
};

/// Tight bounds of the bodies below a node, for the nearest-pair search of
/// the torque fix.
struct NodeBounds {
    Vec2 lo;
    Vec2 hi;
    float min_mass = 0.0f;
};

struct GravityTree {
    std::vector<TreeNode> nodes;                  ///< node 0 is the root
    std::vector<std::vector<std::int32_t>> buckets;
    std::size_t bucket_count = 0;                 ///< buckets in use (the rest keep their capacity)
    std::vector<Vec2> body_position;
    std::vector<float> body_mass;
    std::vector<std::int32_t> body_particle;      ///< particle index of each body
    std::vector<std::int32_t> particle_to_body;   ///< body index or -1
    std::vector<Vec2> body_accel;
    std::vector<Vec2> particle_accel;
    float g = 0.0f;
    float theta = 0.65f;

    // Scratch of the later phases.
    std::vector<NodeBounds> bounds;
    std::vector<std::int32_t> stack;
    std::vector<std::int32_t> group_parent;       ///< union-find over particle indices
    std::vector<Vec2> group_sum;                  ///< mass-weighted acceleration per group root
    std::vector<float> group_mass;
    std::vector<std::int32_t> group_size;
};

}  // namespace graincove
