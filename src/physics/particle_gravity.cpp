// Particle gravity, the "fields" stage: mutual attraction of all particles
// through a Barnes-Hut quadtree, cleaned of net force and net torque so a
// free cloud neither drifts nor spins up by itself.
//
// Sections: settings tables · tree build · tree index · accelerations ·
// cleaning · bonded groups · entry point.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "elements/element.h"
#include "elements/traits.h"
#include "physics/particle_gravity.h"

namespace graincove {

namespace {

// =============================================================================
// Settings tables
// =============================================================================

constexpr std::array<float, 6> kGravitationalConstant{0.0f, 500.0f, 1000.0f, 5000.0f, 10000.0f, 15000.0f};
// Opening threshold by solver quality: Low, Mid, High, XHigh, XLow.
constexpr std::array<float, 5> kOpeningThreshold{0.88f, 0.65f, 0.46f, 0.30f, 1.2f};

constexpr float kFloor = 1.1920929e-7f;
constexpr float kSoftening = 64.0f;         // added to every squared distance (length 8)
constexpr float kMinOpeningDistance = 8.0f;
constexpr float kMinHalfSize = 0.25f;       // leaves stop splitting here
constexpr float kCoincident = 1e-6f;        // squared distance
constexpr float kMaxAcceleration = 2000.0f;
constexpr float kMinBodyMass = 0.001f;
constexpr double kTiny = 1e-6;
// Most bodies that share one walk, and the largest node whose bodies are
// summed one by one instead of opening it further.
constexpr std::int32_t kGroupSize = 16;
constexpr std::int32_t kDirectRun = 8;
// A bucket's members lie within half a unit of each other, where the
// softened pull m d / (|d|^2 + 64)^1.5 has 1 / 512 for its last factor to
// within 1.2 %. Beyond this many members (a pile poured into one spot) the
// pull of the bucket on its own members is taken with that factor, which is
// the pull of its mass at its centre of mass: linear instead of quadratic.
constexpr std::int32_t kExactBucket = 256;

// =============================================================================
// Tree build
// =============================================================================

int quadrant(Vec2 p, Vec2 centre) { return (p.x >= centre.x ? 1 : 0) + (p.y >= centre.y ? 2 : 0); }

void add_mass(TreeNode& node, Vec2 p, float m) {
    const float total = node.mass + m;
    node.centre_of_mass = total > 0.0f ? (node.centre_of_mass * node.mass + p * m) / total : p;
    node.mass = total;
}

void split(GravityTree& tree, std::int32_t index) {
    const auto first = static_cast<std::int32_t>(tree.nodes.size());
    const TreeNode parent = tree.nodes[static_cast<std::size_t>(index)];
    const float h = parent.half_size * 0.5f;
    const Vec2 offsets[4] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
    for (const Vec2& offset : offsets) {
        TreeNode child;
        child.centre = parent.centre + offset;
        child.half_size = h;
        tree.nodes.push_back(child);
    }
    TreeNode& node = tree.nodes[static_cast<std::size_t>(index)];
    for (int k = 0; k < 4; ++k) node.children[k] = first + k;
}

std::int32_t new_bucket(GravityTree& tree) {
    // Every bucket holds at least two bodies: the array sized at the build
    // for half the bodies never grows here.
    if (tree.bucket_count == tree.buckets.size()) tree.buckets.emplace_back();
    tree.buckets[tree.bucket_count] = GravityTree::Bucket{};
    return static_cast<std::int32_t>(tree.bucket_count++);
}

void bucket_append(GravityTree& tree, std::int32_t bucket, std::int32_t b) {
    GravityTree::Bucket& list = tree.buckets[static_cast<std::size_t>(bucket)];
    tree.bucket_next[static_cast<std::size_t>(b)] = -1;
    if (list.last >= 0) {
        tree.bucket_next[static_cast<std::size_t>(list.last)] = b;
    } else {
        list.first = b;
    }
    list.last = b;
    ++list.size;
}

// Moves the bucket of leaf `index` into the child holding its members (they
// all sit within the coincidence distance of the first one).
void push_bucket_down(GravityTree& tree, std::int32_t index, Vec2 centre) {
    const std::int32_t bucket = tree.nodes[static_cast<std::size_t>(index)].bucket;
    const Vec2 at = tree.body_position[static_cast<std::size_t>(tree.buckets[static_cast<std::size_t>(bucket)].first)];
    split(tree, index);
    TreeNode& node = tree.nodes[static_cast<std::size_t>(index)];
    node.bucket = -1;
    TreeNode& child = tree.nodes[static_cast<std::size_t>(node.children[quadrant(at, centre)])];
    tree.for_each_member(bucket, [&](std::int32_t j) {
        add_mass(child, tree.body_position[static_cast<std::size_t>(j)], tree.body_mass[static_cast<std::size_t>(j)]);
    });
    child.bucket = bucket;
}

void insert(GravityTree& tree, std::int32_t b) {
    const Vec2 p = tree.body_position[static_cast<std::size_t>(b)];
    const float m = tree.body_mass[static_cast<std::size_t>(b)];
    std::int32_t index = 0;
    for (;;) {
        TreeNode& node = tree.nodes[static_cast<std::size_t>(index)];
        add_mass(node, p, m);
        if (node.children[0] >= 0) {
            index = node.children[quadrant(p, node.centre)];
            continue;
        }
        if (node.body < 0 && node.bucket < 0) {
            node.body = b;
            return;
        }
        if (node.bucket >= 0) {
            // A bucket holds only bodies that cannot be separated. A body that
            // can splits the node; otherwise one early coincident pair would
            // swallow every later body of its region and the walk would turn
            // quadratic.
            const Vec2 at =
                tree.body_position[static_cast<std::size_t>(tree.buckets[static_cast<std::size_t>(node.bucket)].first)];
            if (node.half_size > kMinHalfSize && (at - p).length_squared() > kCoincident) {
                const Vec2 centre = node.centre;
                push_bucket_down(tree, index, centre);
                index = tree.nodes[static_cast<std::size_t>(index)].children[quadrant(p, centre)];
                continue;
            }
            bucket_append(tree, node.bucket, b);
            return;
        }
        const std::int32_t c = node.body;
        const Vec2 pc = tree.body_position[static_cast<std::size_t>(c)];
        if (node.half_size > kMinHalfSize && (pc - p).length_squared() > kCoincident) {
            node.body = -1;
            const Vec2 centre = node.centre;
            split(tree, index);  // invalidates `node`
            TreeNode& child = tree.nodes[static_cast<std::size_t>(tree.nodes[static_cast<std::size_t>(index)]
                                                                       .children[quadrant(pc, centre)])];
            add_mass(child, pc, tree.body_mass[static_cast<std::size_t>(c)]);
            child.body = c;
            index = tree.nodes[static_cast<std::size_t>(index)].children[quadrant(p, centre)];
            continue;
        }
        node.body = -1;
        const std::int32_t bucket = new_bucket(tree);
        tree.nodes[static_cast<std::size_t>(index)].bucket = bucket;
        bucket_append(tree, bucket, c);
        bucket_append(tree, bucket, b);
        return;
    }
}

void build_tree(GravityTree& tree, const Rect& world) {
    tree.nodes.clear();
    tree.bucket_count = 0;
    const std::size_t bodies = tree.body_position.size();
    tree.nodes.reserve(3 * bodies);
    // The per-node arrays follow the node count, which grows as bodies
    // gather into clumps: room for as many nodes as the tree has keeps a
    // clumping scene from allocating step after step.
    const std::size_t node_room = tree.nodes.capacity();
    tree.node_count.reserve(node_room);
    tree.node_start.reserve(node_room);
    tree.bounds.reserve(node_room);
    tree.by_x_sorted.reserve(node_room);
    tree.by_x_axis.reserve(node_room);
    tree.stack.reserve(node_room);  // a walk never holds more nodes than there are
    if (tree.buckets.size() < bodies / 2 + 1) tree.buckets.resize(bodies / 2 + 1);
    if (tree.bucket_next.size() < bodies) tree.bucket_next.resize(bodies);
    TreeNode root;
    root.centre = world.centre();
    root.half_size = std::max(world.w, world.h) * 0.5f + 8.0f;
    tree.nodes.push_back(root);
    for (std::size_t b = 0; b < tree.body_position.size(); ++b) insert(tree, static_cast<std::int32_t>(b));
}

// =============================================================================
// Tree index
// =============================================================================

// Marks, in tree order, every body that has an exact copy (same position
// and mass) of smaller index: whatever pair it makes in the residual-torque
// search, the copy makes at the same cost and wins the tie (or the pair is
// coincident). Copies share a bucket, since equal positions never separate;
// piles poured onto one point hold thousands of them.
//
// The same pass sorts every bucket's run along one axis into `by_x` (bodies
// with a NaN coordinate or mass after the `sorted` first ones), so that the
// search can look at a bucket's bodies near a given coordinate only.
void mark_copies(GravityTree& tree) {
    tree.copy.assign(tree.order.size(), 0);
    tree.by_x.resize(tree.order.size());
    tree.by_x_sorted.resize(tree.nodes.size());
    tree.by_x_axis.resize(tree.nodes.size());
    for (std::size_t k = 0; k < tree.nodes.size(); ++k) {
        if (tree.nodes[k].bucket < 0) continue;
        const auto start = static_cast<std::size_t>(tree.node_start[k]);
        const auto count = static_cast<std::size_t>(tree.node_count[k]);
        std::int32_t* const run = tree.by_x.data() + start;
        std::size_t sorted = 0;
        std::size_t tail = count;
        for (std::size_t a = start; a < start + count; ++a) {
            const bool comparable = !std::isnan(tree.order_x[a]) && !std::isnan(tree.order_y[a]) && !std::isnan(tree.order_m[a]);
            run[comparable ? sorted++ : --tail] = static_cast<std::int32_t>(a);
        }
        tree.by_x_sorted[k] = static_cast<std::int32_t>(sorted);
        // Along the longer side of the bodies' box: a pile against a wall
        // shares one x (or y), which would make every body a neighbour.
        const NodeBounds& box = tree.bounds[k];
        const bool along_x = box.hi.x - box.lo.x >= box.hi.y - box.lo.y;
        tree.by_x_axis[k] = along_x ? 0 : 1;
        const std::vector<float>& first = along_x ? tree.order_x : tree.order_y;
        const std::vector<float>& second = along_x ? tree.order_y : tree.order_x;
        auto key = [&](std::int32_t a) {
            const auto u = static_cast<std::size_t>(a);
            return std::tuple(first[u], second[u], tree.order_m[u], tree.order[u]);
        };
        std::sort(run, run + sorted, [&](std::int32_t x, std::int32_t y) { return key(x) < key(y); });
        for (std::size_t r = 1; r < sorted; ++r) {
            const auto prev = static_cast<std::size_t>(run[r - 1]);
            const auto cur = static_cast<std::size_t>(run[r]);
            if (tree.order_x[prev] == tree.order_x[cur] && tree.order_y[prev] == tree.order_y[cur] &&
                tree.order_m[prev] == tree.order_m[cur]) {
                tree.copy[cur] = 1;
            }
        }
    }
}

// Depth-first order of the bodies, so that every node's bodies form one run
// of `order`; counts, bounds and the walk groups of every node.
void index_tree(GravityTree& tree) {
    const std::size_t n = tree.nodes.size();
    tree.node_count.resize(n);
    tree.node_start.resize(n);
    tree.bounds.resize(n);
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (std::size_t k = n; k-- > 0;) {  // children always follow their parent
        const TreeNode& node = tree.nodes[k];
        NodeBounds b{{inf, inf}, {-inf, -inf}, -inf};
        std::int32_t count = 0;
        auto take_body = [&](std::int32_t j) {
            const Vec2 p = tree.body_position[static_cast<std::size_t>(j)];
            b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y)};
            b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y)};
            b.max_mass = std::max(b.max_mass, tree.body_mass[static_cast<std::size_t>(j)]);
            ++count;
        };
        if (node.children[0] >= 0) {
            for (std::int32_t c : node.children) {
                const NodeBounds& cb = tree.bounds[static_cast<std::size_t>(c)];
                b.lo = {std::min(b.lo.x, cb.lo.x), std::min(b.lo.y, cb.lo.y)};
                b.hi = {std::max(b.hi.x, cb.hi.x), std::max(b.hi.y, cb.hi.y)};
                b.max_mass = std::max(b.max_mass, cb.max_mass);
                count += tree.node_count[static_cast<std::size_t>(c)];
            }
        } else if (node.body >= 0) {
            take_body(node.body);
        } else if (node.bucket >= 0) {
            tree.for_each_member(node.bucket, take_body);
        }
        tree.node_count[k] = count;
        tree.bounds[k] = b;
    }

    tree.order.clear();
    tree.groups.clear();
    std::vector<std::int32_t>& stack = tree.stack;
    stack.clear();
    stack.push_back(0);
    // A group starts at the highest node with at most kGroupSize bodies (or
    // at a leaf, whose bucket may hold more); `open_group` tracks it.
    std::int32_t open_group = -1;
    std::int32_t group_end = 0;
    while (!stack.empty()) {
        const std::int32_t index = stack.back();
        stack.pop_back();
        const auto k = static_cast<std::size_t>(index);
        const TreeNode& node = tree.nodes[k];
        const auto start = static_cast<std::int32_t>(tree.order.size());
        tree.node_start[k] = start;
        if (open_group >= 0 && start >= group_end) open_group = -1;
        if (open_group < 0 && tree.node_count[k] > 0 &&
            (tree.node_count[k] <= kGroupSize || node.children[0] < 0)) {
            open_group = index;
            group_end = start + tree.node_count[k];
            tree.groups.push_back({index, start, group_end});
        }
        if (node.children[0] >= 0) {
            for (int c = 3; c >= 0; --c) stack.push_back(node.children[c]);
        } else if (node.body >= 0) {
            tree.order.push_back(node.body);
        } else if (node.bucket >= 0) {
            tree.for_each_member(node.bucket, [&](std::int32_t j) { tree.order.push_back(j); });
        }
    }

    const std::size_t bodies = tree.order.size();
    tree.order_x.resize(bodies);
    tree.order_y.resize(bodies);
    tree.order_m.resize(bodies);
    for (std::size_t k = 0; k < bodies; ++k) {
        const auto b = static_cast<std::size_t>(tree.order[k]);
        tree.order_x[k] = tree.body_position[b].x;
        tree.order_y[k] = tree.body_position[b].y;
        tree.order_m[k] = tree.body_mass[b];
    }
    mark_copies(tree);
}

float box_gap_squared(const NodeBounds& a, const NodeBounds& b) {
    const float dx = std::max({a.lo.x - b.hi.x, 0.0f, b.lo.x - a.hi.x});
    const float dy = std::max({a.lo.y - b.hi.y, 0.0f, b.lo.y - a.hi.y});
    return dx * dx + dy * dy;
}

// =============================================================================
// Accelerations
// =============================================================================
//
// Bodies are walked in groups: the bodies below one small node share a
// single tree walk. A node is summarised by its centre of mass only when the
// opening test passes for the nearest point of the group's bounding box, so
// it passes for every member too; a small node that must be opened adds its
// bodies one by one. The result is never coarser than a walk per body. Each
// member then sums the shared list in a vector loop; a body's own entry adds
// nothing (zero displacement).

// Lists the pulls acting on the bodies inside `box`; returns their number.
// The list arrays hold one entry per node and body (sized by the caller),
// more than any walk can add.
std::size_t gather_pulls(const GravityTree& tree, GravityTree::PullList& list, const NodeBounds& box,
                         std::int32_t skip = -1) {
    float* xs = list.x.data();
    float* ys = list.y.data();
    float* ms = list.m.data();
    std::size_t n = 0;
    auto add_run = [&](std::size_t start, std::size_t count) {
        std::copy_n(tree.order_x.data() + start, count, xs + n);
        std::copy_n(tree.order_y.data() + start, count, ys + n);
        std::copy_n(tree.order_m.data() + start, count, ms + n);
        n += count;
    };
    const float theta2 = tree.theta * tree.theta;
    constexpr float kMin2 = kMinOpeningDistance * kMinOpeningDistance;
    std::vector<std::int32_t>& stack = list.stack;
    stack.clear();
    stack.push_back(0);
    while (!stack.empty()) {
        const auto k = static_cast<std::size_t>(stack.back());
        stack.pop_back();
        const TreeNode& node = tree.nodes[k];
        if (!(node.mass > 0.0f) || static_cast<std::int32_t>(k) == skip) continue;
        const auto count = static_cast<std::size_t>(tree.node_count[k]);
        const auto start = static_cast<std::size_t>(tree.node_start[k]);
        if (node.children[0] < 0) {
            add_run(start, count);
            continue;
        }
        const float h = node.half_size;
        // A member may lie inside the node's square: then it is always opened.
        const bool overlaps = box.lo.x <= node.centre.x + h && box.hi.x >= node.centre.x - h &&
                              box.lo.y <= node.centre.y + h && box.hi.y >= node.centre.y - h;
        if (!overlaps) {
            // 2h / max(D, 8) < theta, squared; D from the centre of mass to
            // the nearest point of the box.
            const Vec2 com = node.centre_of_mass;
            const float dx = std::max({box.lo.x - com.x, 0.0f, com.x - box.hi.x});
            const float dy = std::max({box.lo.y - com.y, 0.0f, com.y - box.hi.y});
            if (4.0f * h * h < theta2 * std::max(dx * dx + dy * dy, kMin2)) {
                xs[n] = com.x;
                ys[n] = com.y;
                ms[n] = node.mass;
                ++n;
                continue;
            }
        }
        if (count <= static_cast<std::size_t>(kDirectRun)) {
            add_run(start, count);
            continue;
        }
        for (int c = 3; c >= 0; --c) stack.push_back(node.children[c]);
    }
    return n;
}

// Sum of m d / (|d|^2 + 64)^1.5 over the first n list entries, d = source - p.
Vec2 sum_pulls(const GravityTree::PullList& list, std::size_t n, Vec2 p) {
    const float* xs = list.x.data();
    const float* ys = list.y.data();
    const float* ms = list.m.data();
    float ax = 0.0f;
    float ay = 0.0f;
    std::size_t k = 0;
#if defined(__SSE2__)
    // Four sources at a time, each term computed as the scalar loop below
    // does it: square root and division are exactly rounded in SSE too, so
    // the result is the same on every processor (the reciprocal square
    // root estimate is not).
    const __m128 px = _mm_set1_ps(p.x);
    const __m128 py = _mm_set1_ps(p.y);
    const __m128 soft = _mm_set1_ps(kSoftening);
    __m128 sx = _mm_setzero_ps();
    __m128 sy = _mm_setzero_ps();
    for (; k + 4 <= n; k += 4) {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(xs + k), px);
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(ys + k), py);
        const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), soft);
        const __m128 w = _mm_div_ps(_mm_loadu_ps(ms + k), _mm_mul_ps(s, _mm_sqrt_ps(s)));
        sx = _mm_add_ps(sx, _mm_mul_ps(w, dx));
        sy = _mm_add_ps(sy, _mm_mul_ps(w, dy));
    }
    alignas(16) float lanes_x[4];
    alignas(16) float lanes_y[4];
    _mm_store_ps(lanes_x, sx);
    _mm_store_ps(lanes_y, sy);
    ax = (lanes_x[0] + lanes_x[1]) + (lanes_x[2] + lanes_x[3]);
    ay = (lanes_y[0] + lanes_y[1]) + (lanes_y[2] + lanes_y[3]);
#endif
    for (; k < n; ++k) {
        const float dx = xs[k] - p.x;
        const float dy = ys[k] - p.y;
        const float s = dx * dx + dy * dy + kSoftening;
        const float w = ms[k] / (s * std::sqrt(s));
        ax += w * dx;
        ay += w * dy;
    }
    return {ax, ay};
}

// The accelerations of one group's bodies, from the pulls listed in `list`.
void accelerate_group(GravityTree& tree, const BodyGroup& group, GravityTree::PullList& list) {
    const TreeNode& leaf = tree.nodes[static_cast<std::size_t>(group.node)];
    if (leaf.bucket >= 0 && tree.buckets[static_cast<std::size_t>(leaf.bucket)].size > kExactBucket) {
        const std::size_t n = gather_pulls(tree, list, tree.bounds[static_cast<std::size_t>(group.node)], group.node);
        constexpr float kNear = 1.0f / 512.0f;  // (0 + 64)^-1.5
        for (std::int32_t k = group.begin; k < group.end; ++k) {
            const auto b = static_cast<std::size_t>(tree.order[static_cast<std::size_t>(k)]);
            const Vec2 p = tree.body_position[b];
            const Vec2 own = (leaf.centre_of_mass - p) * (leaf.mass * kNear);
            tree.body_accel[b] = (sum_pulls(list, n, p) + own) * tree.g;
        }
        return;
    }
    const std::size_t n = gather_pulls(tree, list, tree.bounds[static_cast<std::size_t>(group.node)]);
    // Bodies piled onto one point (a bucket) share one sum: the same list
    // and the same position give the same result.
    Vec2 last_position{std::numeric_limits<float>::quiet_NaN(), 0.0f};
    Vec2 last_accel;
    for (std::int32_t k = group.begin; k < group.end; ++k) {
        const auto b = static_cast<std::size_t>(tree.order[static_cast<std::size_t>(k)]);
        const Vec2 p = tree.body_position[b];
        if (!(p == last_position)) {
            last_accel = sum_pulls(list, n, p) * tree.g;
            last_position = p;
        }
        tree.body_accel[b] = last_accel;
    }
}

// Groups are summed on the workers: each writes only its own bodies'
// accelerations, from a list that depends on the group alone, so the
// result is the same on any number of threads.
void compute_accelerations(GravityTree& tree, const Workers& workers) {
    // Room by the node array's capacity, which the tree's size settles to,
    // so that steady steps allocate nothing.
    const std::size_t node_room = tree.nodes.capacity();
    const std::size_t room = tree.nodes.size() + tree.order.size();
    if (tree.lists.size() < workers.lanes()) tree.lists.resize(workers.lanes());
    // Only the lanes of this pool (a smaller pool leaves the others unused).
    for (GravityTree::PullList& list : std::span(tree.lists).first(workers.lanes())) {
        for (std::vector<float>* v : {&list.x, &list.y, &list.m}) {
            v->reserve(node_room + tree.order.size());
            v->resize(room);
        }
        list.stack.reserve(node_room);  // a walk never holds more nodes than there are
    }
    constexpr std::size_t kPiecesPerLane = 8;  // groups differ in cost: small pieces even the lanes out
    workers.run_ranges(tree.groups.size(), std::size_t{workers.lanes()} * kPiecesPerLane,
                       [&](std::size_t begin, std::size_t end, std::size_t, unsigned lane) {
                           for (std::size_t g = begin; g < end; ++g) accelerate_group(tree, tree.groups[g], tree.lists[lane]);
                       });
}

// =============================================================================
// Cleaning
// =============================================================================

struct Frame {
    double total_mass = 0.0;
    Vec2 centre;        // mass-weighted centre c
    double inertia = 0.0;  // I = sum m |p - c|^2
};

Frame mass_frame(const GravityTree& tree) {
    Frame f;
    double cx = 0.0;
    double cy = 0.0;
    const std::size_t n = tree.body_position.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double m = tree.body_mass[i];
        f.total_mass += m;
        cx += m * tree.body_position[i].x;
        cy += m * tree.body_position[i].y;
    }
    if (f.total_mass <= kTiny) return f;
    cx /= f.total_mass;
    cy /= f.total_mass;
    f.centre = {static_cast<float>(cx), static_cast<float>(cy)};
    for (std::size_t i = 0; i < n; ++i) {
        const double rx = tree.body_position[i].x - cx;
        const double ry = tree.body_position[i].y - cy;
        f.inertia += tree.body_mass[i] * (rx * rx + ry * ry);
    }
    return f;
}

double net_torque(const GravityTree& tree, const Frame& f) {
    double torque = 0.0;
    for (std::size_t i = 0; i < tree.body_position.size(); ++i) {
        const Vec2 r = tree.body_position[i] - f.centre;
        const Vec2 a = tree.body_accel[i];
        torque += static_cast<double>(tree.body_mass[i]) * (static_cast<double>(r.x) * a.y - static_cast<double>(r.y) * a.x);
    }
    return torque;
}

void remove_mean(GravityTree& tree, const Frame& f) {
    double sx = 0.0;
    double sy = 0.0;
    for (std::size_t i = 0; i < tree.body_accel.size(); ++i) {
        sx += static_cast<double>(tree.body_mass[i]) * tree.body_accel[i].x;
        sy += static_cast<double>(tree.body_mass[i]) * tree.body_accel[i].y;
    }
    const Vec2 mean{static_cast<float>(sx / f.total_mass), static_cast<float>(sy / f.total_mass)};
    for (Vec2& a : tree.body_accel) a -= mean;
}

void remove_spin(GravityTree& tree, const Frame& f) {
    if (f.inertia <= kTiny) return;
    const auto alpha = static_cast<float>(net_torque(tree, f) / f.inertia);
    for (std::size_t i = 0; i < tree.body_accel.size(); ++i) {
        const Vec2 r = tree.body_position[i] - f.centre;
        tree.body_accel[i] -= Vec2{-r.y, r.x} * alpha;
    }
}

void limit_accelerations(GravityTree& tree) {
    float largest = 0.0f;
    for (const Vec2& a : tree.body_accel) largest = std::max(largest, a.length());
    if (largest > kMaxAcceleration) {
        const float scale = kMaxAcceleration / largest;
        for (Vec2& a : tree.body_accel) a *= scale;
    }
}

// The residual torque goes to the pair with the largest
// 1 / (|p_i - p_j| x min(m_i, m_j)), the earliest (i, j) on ties.
struct PairChoice {
    float cost = std::numeric_limits<float>::infinity();  // |p_i - p_j| x min(m_i, m_j)
    std::int32_t i = -1;                                   // i < j, body indices
    std::int32_t j = -1;
    bool better_than(const PairChoice& o) const {
        if (cost != o.cost) return cost < o.cost;
        return i != o.i ? i < o.i : j < o.j;
    }
};

void offer_pair(const GravityTree& tree, std::int32_t i, std::int32_t j, PairChoice& best) {
    if (j == i) return;
    const float d2 = (tree.body_position[static_cast<std::size_t>(j)] - tree.body_position[static_cast<std::size_t>(i)])
                         .length_squared();
    if (!(d2 > kCoincident)) return;
    const float m = std::min(tree.body_mass[static_cast<std::size_t>(i)], tree.body_mass[static_cast<std::size_t>(j)]);
    const PairChoice c{std::sqrt(d2) * m, std::min(i, j), std::max(i, j)};
    if (c.better_than(best)) best = c;
}

// The pairs of the group's bodies with the bodies of bucket leaf `k`. A
// partner farther than best / lightest costs more than the best pair so
// far; in the bucket's axis order only those within that distance along
// the axis are looked at (a pile poured onto one point fills a bucket with
// thousands of bodies).
void search_bucket(const GravityTree& tree, const BodyGroup& group, std::size_t k, float lightest, PairChoice& best) {
    const auto start = static_cast<std::size_t>(tree.node_start[k]);
    const auto count = static_cast<std::size_t>(tree.node_count[k]);
    const std::int32_t* const run = tree.by_x.data() + start;
    const auto sorted = static_cast<std::size_t>(tree.by_x_sorted[k]);
    const std::vector<float>& axis = tree.by_x_axis[k] == 0 ? tree.order_x : tree.order_y;
    for (std::int32_t a = group.begin; a < group.end; ++a) {
        const auto ua = static_cast<std::size_t>(a);
        if (tree.copy[ua]) continue;
        // A NaN coordinate makes every distance NaN: no pair to offer.
        if (std::isnan(tree.order_x[ua]) || std::isnan(tree.order_y[ua])) continue;
        const float xa = axis[ua];
        const std::int32_t i = tree.order[ua];
        const float mi = tree.order_m[ua];
        auto consider = [&](std::int32_t c) {
            const auto uc = static_cast<std::size_t>(c);
            if (!tree.copy[uc] && tree.order_m[uc] >= mi) offer_pair(tree, i, tree.order[uc], best);
        };
        // The margin keeps pairs whose rounded cost could still tie.
        const float reach = best.cost / lightest * 1.0001f;
        const std::int32_t* q = run;
        if (reach < std::numeric_limits<float>::infinity()) {
            q = std::lower_bound(run, run + sorted, xa - reach,
                                 [&](std::int32_t c, float x) { return axis[static_cast<std::size_t>(c)] < x; });
        }
        for (; q < run + sorted; ++q) {
            if (axis[static_cast<std::size_t>(*q)] > xa + best.cost / lightest * 1.0001f) break;
            consider(*q);
        }
        for (std::size_t r = sorted; r < count; ++r) consider(run[r]);
    }
}

// Every pair is met from the group of its lighter member i (either member
// when equal): its cost is then m_i x distance, so only partners within
// best / m_i count and nodes without a body as heavy are skipped.
void search_group_pairs(GravityTree& tree, const BodyGroup& group, PairChoice& best) {
    const NodeBounds& box = tree.bounds[static_cast<std::size_t>(group.node)];
    float lightest = std::numeric_limits<float>::infinity();
    for (std::int32_t k = group.begin; k < group.end; ++k) lightest = std::min(lightest, tree.order_m[static_cast<std::size_t>(k)]);
    std::vector<std::int32_t>& stack = tree.stack;
    stack.clear();
    stack.push_back(0);
    while (!stack.empty()) {
        const auto k = static_cast<std::size_t>(stack.back());
        stack.pop_back();
        const NodeBounds& b = tree.bounds[k];
        if (b.max_mass < lightest) continue;
        const float reach = best.cost / lightest;
        if (box_gap_squared(box, b) > reach * reach) continue;
        const TreeNode& node = tree.nodes[k];
        const auto count = tree.node_count[k];
        if (node.children[0] >= 0 && count > kDirectRun) {
            for (int c = 3; c >= 0; --c) stack.push_back(node.children[c]);
            continue;
        }
        const std::int32_t start = tree.node_start[k];
        if (node.bucket >= 0) {
            search_bucket(tree, group, k, lightest, best);
            continue;
        }
        for (std::int32_t a = group.begin; a < group.end; ++a) {
            if (tree.copy[static_cast<std::size_t>(a)]) continue;
            const std::int32_t i = tree.order[static_cast<std::size_t>(a)];
            const float mi = tree.order_m[static_cast<std::size_t>(a)];
            for (std::int32_t c = start; c < start + count; ++c) {
                if (tree.copy[static_cast<std::size_t>(c)]) continue;
                if (tree.order_m[static_cast<std::size_t>(c)] >= mi) offer_pair(tree, i, tree.order[static_cast<std::size_t>(c)], best);
            }
        }
    }
}

PairChoice torque_pair(GravityTree& tree) {
    PairChoice best;
    // Neighbours in tree order are close in space: a good first bound.
    for (std::size_t k = 1; k < tree.order.size(); ++k) offer_pair(tree, tree.order[k - 1], tree.order[k], best);
    for (const BodyGroup& group : tree.groups) search_group_pairs(tree, group, best);
    return best;
}

void fix_residual_torque(GravityTree& tree, const Frame& f) {
    const double torque = net_torque(tree, f);
    const PairChoice pair = torque_pair(tree);
    if (pair.i < 0) return;
    const auto i = static_cast<std::size_t>(pair.i);
    const auto j = static_cast<std::size_t>(pair.j);
    const Vec2 r = tree.body_position[i] - tree.body_position[j];
    const float mi = tree.body_mass[i];
    const float mj = tree.body_mass[j];
    const auto k = static_cast<float>(-torque / (static_cast<double>(r.length_squared()) * mi));
    const Vec2 turn = Vec2{-r.y, r.x} * k;
    tree.body_accel[i] += turn;
    tree.body_accel[j] -= turn * (mi / mj);
}

void clean(GravityTree& tree) {
    const Frame f = mass_frame(tree);
    if (f.total_mass <= kTiny) return;
    remove_mean(tree, f);
    remove_spin(tree, f);
    remove_spin(tree, f);
    limit_accelerations(tree);
    remove_spin(tree, f);
    remove_spin(tree, f);
    fix_residual_torque(tree, f);
}

// =============================================================================
// Bonded groups
// =============================================================================

std::int32_t find_root(std::vector<std::int32_t>& parent, std::int32_t x) {
    while (parent[static_cast<std::size_t>(x)] != x) {
        std::int32_t& px = parent[static_cast<std::size_t>(x)];
        px = parent[static_cast<std::size_t>(px)];  // path halving
        x = px;
    }
    return x;
}

// Bonded rigid pieces accelerate as one: every member takes its group's
// mass-weighted mean acceleration.
void share_within_bonded_groups(std::span<const Particle> particles, const BondTable& bonds, const IdentityMap& map,
                                GravityTree& tree) {
    const auto n = static_cast<std::int32_t>(particles.size());
    std::vector<std::int32_t>& parent = tree.group_parent;
    parent.resize(particles.size());
    for (std::int32_t i = 0; i < n; ++i) parent[static_cast<std::size_t>(i)] = i;
    bool any_union = false;
    for (std::int32_t i = 0; i < n; ++i) {
        const Particle& p = particles[static_cast<std::size_t>(i)];
        if (p.state != MatterState::Solid || !traits(p.element).rigid) continue;
        for (const Bond& bond : bonds.of(p)) {
            if (bond.partner_id == 0) continue;
            const auto it = map.find(bond.partner_id);
            if (it == map.end() || it->second >= particles.size()) continue;
            const auto j = static_cast<std::int32_t>(it->second);
            if (!is_bondable_pair(p, particles[static_cast<std::size_t>(j)])) continue;
            const std::int32_t ri = find_root(parent, i);
            const std::int32_t rj = find_root(parent, j);
            if (ri != rj) {
                parent[static_cast<std::size_t>(std::max(ri, rj))] = std::min(ri, rj);
                any_union = true;
            }
        }
    }
    if (!any_union) return;

    tree.group_sum.assign(particles.size(), Vec2{});
    tree.group_mass.assign(particles.size(), 0.0f);
    tree.group_size.assign(particles.size(), 0);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t b = tree.particle_to_body[static_cast<std::size_t>(i)];
        if (b < 0) continue;
        const auto root = static_cast<std::size_t>(find_root(parent, i));
        const float m = tree.body_mass[static_cast<std::size_t>(b)];
        tree.group_sum[root] += tree.body_accel[static_cast<std::size_t>(b)] * m;
        tree.group_mass[root] += m;
        ++tree.group_size[root];
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t b = tree.particle_to_body[static_cast<std::size_t>(i)];
        if (b < 0) continue;
        const auto root = static_cast<std::size_t>(find_root(parent, i));
        if (tree.group_size[root] < 2 || !(tree.group_mass[root] > 0.0f)) continue;
        tree.body_accel[static_cast<std::size_t>(b)] = tree.group_sum[root] / tree.group_mass[root];
    }
}

bool any_rigid_bond(std::span<const Particle> particles, const BondTable& bonds) {
    if (bonds.size() == 0) return false;
    return std::any_of(particles.begin(), particles.end(), [&](const Particle& p) {
        return p.state == MatterState::Solid && traits(p.element).rigid && bonds.has_bond(p);
    });
}

}  // namespace

// =============================================================================
// Entry point
// =============================================================================

void compute_particle_gravity(std::span<Particle> particles, const Rect& world, float dt, std::uint32_t level,
                              std::uint32_t solver_quality, const BondedGroups& bonded, GravityTree& tree,
                              const Workers& workers) {
    const bool on = level >= 1 && level < kGravitationalConstant.size();
    if (!on || particles.size() < 2 || !(dt > 0.0f)) {
        for (Particle& p : particles) p.particle_gravity_accel = {};
        return;
    }
    tree.g = std::max(kGravitationalConstant[level], kFloor);
    tree.theta = std::max(solver_quality < kOpeningThreshold.size() ? kOpeningThreshold[solver_quality] : 0.65f,
                          kFloor);

    // Bodies: everything but the fast particles, with the mass floor.
    tree.body_position.clear();
    tree.body_mass.clear();
    tree.body_particle.clear();
    tree.particle_to_body.resize(particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const Particle& p = particles[i];
        if (traits(p.element).fast) {
            tree.particle_to_body[i] = -1;
            continue;
        }
        tree.particle_to_body[i] = static_cast<std::int32_t>(tree.body_position.size());
        tree.body_position.push_back(p.position);
        tree.body_mass.push_back(std::fmax(p.gravity_mass, kMinBodyMass));
        tree.body_particle.push_back(static_cast<std::int32_t>(i));
    }

    const std::size_t bodies = tree.body_position.size();
    tree.body_accel.resize(bodies);
    if (bodies > 0) {
        build_tree(tree, world);
        index_tree(tree);
        compute_accelerations(tree, workers);
        clean(tree);
        for (std::size_t b = 0; b < bodies; ++b) {
            tree.body_accel[b] *= particles[static_cast<std::size_t>(tree.body_particle[b])].gravity_scale;
        }
        if (bonded.map != nullptr && bonded.bonds != nullptr && any_rigid_bond(particles, *bonded.bonds)) {
            share_within_bonded_groups(particles, *bonded.bonds, *bonded.map, tree);
        }
    }

    tree.particle_accel.resize(particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const std::int32_t b = tree.particle_to_body[i];
        tree.particle_accel[i] = b >= 0 ? tree.body_accel[static_cast<std::size_t>(b)] : Vec2{};
        particles[i].particle_gravity_accel = tree.particle_accel[i];
    }
}

}  // namespace graincove
