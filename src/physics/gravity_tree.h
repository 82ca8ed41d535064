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

/// Tight bounds of the bodies below a node and the heaviest of them.
struct NodeBounds {
    Vec2 lo;
    Vec2 hi;
    float max_mass = 0.0f;
};

/// Bodies that share one tree walk: the run of `order` below `node`.
struct BodyGroup {
    std::int32_t node = 0;
    std::int32_t begin = 0;
    std::int32_t end = 0;
};

struct GravityTree {
    std::vector<TreeNode> nodes;                  ///< node 0 is the root
    /// Bodies that cannot be separated, as lists threaded through
    /// `bucket_next` in insertion order (no storage per bucket, so building
    /// a tree allocates nothing once the arrays have their size).
    struct Bucket {
        std::int32_t first = -1;
        std::int32_t last = -1;
        std::int32_t size = 0;
    };
    std::vector<Bucket> buckets;                  ///< the first `bucket_count` are in use
    std::size_t bucket_count = 0;
    std::vector<std::int32_t> bucket_next;        ///< per body: next member of its bucket, -1 at the end

    /// Calls `f(body)` for each member of bucket `b`, in insertion order.
    template <class F>
    void for_each_member(std::int32_t b, F&& f) const {
        for (std::int32_t j = buckets[static_cast<std::size_t>(b)].first; j >= 0;
             j = bucket_next[static_cast<std::size_t>(j)]) {
            f(j);
        }
    }
    std::vector<Vec2> body_position;
    std::vector<float> body_mass;
    std::vector<std::int32_t> body_particle;      ///< particle index of each body
    std::vector<std::int32_t> particle_to_body;   ///< body index or -1
    std::vector<Vec2> body_accel;
    std::vector<Vec2> particle_accel;
    float g = 0.0f;
    float theta = 0.65f;

    // Derived from the tree after the build.
    std::vector<std::int32_t> node_count;         ///< bodies below each node
    std::vector<std::int32_t> node_start;         ///< first position of them in `order`
    std::vector<NodeBounds> bounds;
    std::vector<std::int32_t> order;              ///< bodies depth first: every node's bodies are one run
    std::vector<float> order_x, order_y, order_m; ///< positions and masses in that order
    std::vector<std::uint8_t> copy;               ///< in that order: an exact copy of a body of smaller index
    std::vector<std::int32_t> by_x;               ///< per bucket run: its places in order along its axis
    std::vector<std::int32_t> by_x_sorted;        ///< per node: how many of its `by_x` are sorted
    std::vector<std::uint8_t> by_x_axis;          ///< per node: 0 sorted by x, 1 by y
    std::vector<BodyGroup> groups;

    // Scratch.
    /// The pulls acting on one group of bodies, and the walk that lists them:
    /// one per lane, so groups are summed on several threads at once.
    struct PullList {
        std::vector<float> x, y, m;
        std::vector<std::int32_t> stack;
    };
    std::vector<PullList> lists;
    std::vector<std::int32_t> stack;
    std::vector<std::int32_t> group_parent;       ///< union-find over particle indices
    std::vector<Vec2> group_sum;                  ///< mass-weighted acceleration per group root
    std::vector<float> group_mass;
    std::vector<std::int32_t> group_size;
};

}  // namespace graincove
