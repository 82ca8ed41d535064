// Particle gravity, the "fields" stage: mutual attraction of all particles
// through a Barnes-Hut quadtree, cleaned of net force and net torque so a
// free cloud neither drifts nor spins up by itself.
//
// Sections: settings tables · tree build · accelerations · cleaning ·
// bonded groups · entry point.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/settings.h"
#include "physics/elements.h"
#include "simulation_loop/element_traits.h"
#include "simulation_loop/gravity.h"
#include "solver/contact.h"

namespace graincove {

namespace {

// =============================================================================
// Settings tables
// =============================================================================

constexpr std::array<float, 6> kGravitationalConstant{0.0f, 500.0f, 1000.0f, 5000.0f, 10000.0f, 15000.0f};
// Opening threshold by solver quality: Low, Mid, High, XHigh, XLow.
constexpr std::array<float, 5> kOpeningThreshold{0.88f, 0.65f, 0.46f, 0.30f, 1.2f};

// Lower limit applied to G and to the opening threshold in the entry point, so neither can reach
// zero or go negative.
constexpr float kFloor = 1.1920929e-7f;
constexpr float kSoftening = 64.0f;         // added to every squared distance (length 8)
// The opening test divides by at least this distance, so a centre of mass very close to the body
// cannot make the ratio blow up.
constexpr float kMinOpeningDistance = 8.0f;
constexpr float kMinHalfSize = 0.25f;       // leaves stop splitting here
constexpr float kCoincident = 1e-6f;        // squared distance
// Cap on the longest body acceleration. When it is exceeded, every body is scaled by the same
// factor.
constexpr float kMaxAcceleration = 2000.0f;
// Bodies never weigh less than this, so a zero gravity_mass still takes part with a positive
// weight.
constexpr float kMinBodyMass = 0.001f;
constexpr double kTiny = 1e-6;

// =============================================================================
// Tree build
// =============================================================================

int quadrant(Vec2 p, Vec2 centre) { return (p.x >= centre.x ? 1 : 0) + (p.y >= centre.y ? 2 : 0); }

// Running mass-weighted mean. For example, a node holding mass 2 at (0,0) that gains 2 at (4,0)
// ends with mass 4 centred at (2,0). An empty node simply takes p.
void add_mass(TreeNode& node, Vec2 p, float m) {
    const float total = node.mass + m;
    node.centre_of_mass = total > 0.0f ? (node.centre_of_mass * node.mass + p * m) / total : p;
    node.mass = total;
}

// Appends four empty children (no mass, no body) at the end of the array, so children always sit
// after their parent. Callers must add the mass of whatever they move down.
void split(GravityTree& tree, std::int32_t index) {
    const auto first = static_cast<std::int32_t>(tree.nodes.size());
    // The parent is copied by value because the push_backs below may reallocate `nodes`.
    const TreeNode parent = tree.nodes[static_cast<std::size_t>(index)];
    const float h = parent.half_size * 0.5f;
    const Vec2 offsets[4] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
    for (const Vec2& offset : offsets) {
        TreeNode child;
        child.centre = parent.centre + offset;
        child.half_size = h;
        tree.nodes.push_back(child);
    }
    // The reference is taken again after the push_backs, since any earlier reference may dangle.
    TreeNode& node = tree.nodes[static_cast<std::size_t>(index)];
    for (int k = 0; k < 4; ++k) node.children[k] = first + k;
}

// Reuses a bucket left over from an earlier step, keeping its capacity, before growing the list.
std::int32_t new_bucket(GravityTree& tree) {
    if (tree.bucket_count == tree.buckets.size()) tree.buckets.emplace_back();
    std::vector<std::int32_t>& bucket = tree.buckets[tree.bucket_count];
    bucket.clear();
    return static_cast<std::int32_t>(tree.bucket_count++);
}

// Moves the bucket of leaf `index` into the child holding its members (they
// all sit within the coincidence distance of the first one).
void push_bucket_down(GravityTree& tree, std::int32_t index, Vec2 centre) {
    const std::int32_t bucket = tree.nodes[static_cast<std::size_t>(index)].bucket;
    const std::vector<std::int32_t>& members = tree.buckets[static_cast<std::size_t>(bucket)];
    const Vec2 at = tree.body_position[static_cast<std::size_t>(members.front())];
    // Split only grows `nodes`, so `members` stays valid. Node references do not, hence the fresh
    // lookup below.
    split(tree, index);
    TreeNode& node = tree.nodes[static_cast<std::size_t>(index)];
    node.bucket = -1;
    TreeNode& child = tree.nodes[static_cast<std::size_t>(node.children[quadrant(at, centre)])];
    for (std::int32_t j : members) {
        add_mass(child, tree.body_position[static_cast<std::size_t>(j)], tree.body_mass[static_cast<std::size_t>(j)]);
    }
    child.bucket = bucket;
}

// Walks down from the root and adds the body's mass to every node it passes, before deciding what
// to do at that node. Ends at an empty leaf, in a bucket, or after splitting an occupied leaf
// until the bodies separate.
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
            const std::vector<std::int32_t>& members = tree.buckets[static_cast<std::size_t>(node.bucket)];
            const Vec2 at = tree.body_position[static_cast<std::size_t>(members.front())];
            // A body counts as separable when the node can still shrink and the body lies farther
            // than the coincidence distance from the bucket's first member.
            if (node.half_size > kMinHalfSize && (at - p).length_squared() > kCoincident) {
                const Vec2 centre = node.centre;
                push_bucket_down(tree, index, centre);
                // The body continues into its own quadrant. If that is the bucket's child, the
                // next pass splits again.
                index = tree.nodes[static_cast<std::size_t>(index)].children[quadrant(p, centre)];
                continue;
            }
            tree.buckets[static_cast<std::size_t>(node.bucket)].push_back(b);
            return;
        }
        const std::int32_t c = node.body;
        const Vec2 pc = tree.body_position[static_cast<std::size_t>(c)];
        // An occupied single-body leaf is split only under the same separability test. Otherwise
        // both bodies share a new bucket below.
        if (node.half_size > kMinHalfSize && (pc - p).length_squared() > kCoincident) {
            node.body = -1;
            const Vec2 centre = node.centre;
            split(tree, index);  // invalidates `node`
            // The old body moves into its child along with its mass, because the new children
            // start empty.
            TreeNode& child = tree.nodes[static_cast<std::size_t>(tree.nodes[static_cast<std::size_t>(index)]
                                                                       .children[quadrant(pc, centre)])];
            add_mass(child, pc, tree.body_mass[static_cast<std::size_t>(c)]);
            child.body = c;
            // The new body keeps descending. If both bodies fall in the same quadrant, the loop
            // splits again until they part or the minimum half size is reached.
            index = tree.nodes[static_cast<std::size_t>(index)].children[quadrant(p, centre)];
            continue;
        }
        node.body = -1;
        const std::int32_t bucket = new_bucket(tree);
        tree.nodes[static_cast<std::size_t>(index)].bucket = bucket;
        tree.buckets[static_cast<std::size_t>(bucket)].push_back(c);
        tree.buckets[static_cast<std::size_t>(bucket)].push_back(b);
        return;
    }
}

void build_tree(GravityTree& tree, const Rect& world) {
    tree.nodes.clear();
    tree.bucket_count = 0;
    // Reserves about three nodes per body as an estimate; more nodes can still be appended.
    tree.nodes.reserve(3 * tree.body_position.size());
    TreeNode root;
    root.centre = world.centre();
    // The root square covers the larger world side with an 8-unit margin. For example, an 800 x
    // 600 world gives a half size of 408 around the world centre.
    root.half_size = std::max(world.w, world.h) * 0.5f + 8.0f;
    tree.nodes.push_back(root);
    for (std::size_t b = 0; b < tree.body_position.size(); ++b) insert(tree, static_cast<std::int32_t>(b));
}

// =============================================================================
// Accelerations
// =============================================================================

// Softened pull of mass `m` at displacement `d`, without G.
inline Vec2 pull(Vec2 d, float m) {
    // Computes m d / (|d|^2 + 64)^1.5. For example, d = (6,0) and m = 1 give s = 100, s3 = 1000
    // and a pull of (0.006, 0). At d = 0 the pull is the zero vector, so a body inside its own
    // bucket adds nothing.
    const float s = d.length_squared() + kSoftening;
    const float s3 = s * std::sqrt(s);
    return s3 > kTiny ? d * (m / s3) : Vec2{};
}

// Depth-first walk using the shared `stack`. Leaves are summed exactly, and far nodes are replaced
// by their centre of mass. Empty nodes, and NaN masses, are skipped by the mass test.
Vec2 body_acceleration(GravityTree& tree, std::int32_t i) {
    const Vec2 p = tree.body_position[static_cast<std::size_t>(i)];
    const float theta = tree.theta;
    Vec2 a;
    std::vector<std::int32_t>& stack = tree.stack;
    stack.clear();
    stack.push_back(0);
    while (!stack.empty()) {
        const TreeNode& node = tree.nodes[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        if (!(node.mass > 0.0f)) continue;
        if (node.children[0] < 0) {
            if (node.body >= 0) {
                if (node.body != i) {
                    const auto j = static_cast<std::size_t>(node.body);
                    a += pull(tree.body_position[j] - p, tree.body_mass[j]);
                }
            } else if (node.bucket >= 0) {
                for (std::int32_t j : tree.buckets[static_cast<std::size_t>(node.bucket)]) {
                    const auto k = static_cast<std::size_t>(j);
                    a += pull(tree.body_position[k] - p, tree.body_mass[k]);
                }
            }
            continue;
        }
        const float h = node.half_size;
        // A node whose square contains the body is always opened, so the body's own mass is not
        // lumped into a far-field term through that node.
        const bool inside = std::fabs(p.x - node.centre.x) <= h && std::fabs(p.y - node.centre.y) <= h;
        if (!inside) {
            const Vec2 d = node.centre_of_mass - p;
            const float distance = d.length();
            // Opening test. With theta 0.65 and h = 10, the node is approximated only when its
            // centre of mass lies more than about 30.8 units away.
            if (2.0f * h / std::max(distance, kMinOpeningDistance) < theta) {
                a += pull(d, node.mass);
                continue;
            }
        }
        // Children are pushed 3 to 0, so child 0 is visited first and the summation order is
        // fixed.
        for (int k = 3; k >= 0; --k) stack.push_back(node.children[k]);
    }
    // G is applied once to the summed pull.
    return a * tree.g;
}

// =============================================================================
// Cleaning
// =============================================================================

struct Frame {
    double total_mass = 0.0;
    Vec2 centre;        // mass-weighted centre c
    double inertia = 0.0;  // I = sum m |p - c|^2
};

// Sums are taken in double. For a mass of kTiny or less, the frame keeps a zero centre and zero
// inertia.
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

// Sums the z component of m (r x a) about the frame's centre of mass.
double net_torque(const GravityTree& tree, const Frame& f) {
    double torque = 0.0;
    for (std::size_t i = 0; i < tree.body_position.size(); ++i) {
        const Vec2 r = tree.body_position[i] - f.centre;
        const Vec2 a = tree.body_accel[i];
        torque += static_cast<double>(tree.body_mass[i]) * (static_cast<double>(r.x) * a.y - static_cast<double>(r.y) * a.x);
    }
    return torque;
}

// Subtracts the mass-weighted mean acceleration from every body, so that the sum of m a becomes
// zero. The caller guarantees total_mass > kTiny.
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

// Subtracting alpha perp(r) changes the torque by alpha times the sum of m |r|^2, which is alpha
// I, cancelling it. The net force is untouched, because the sum of m perp(r) is zero about the
// centre of mass.
void remove_spin(GravityTree& tree, const Frame& f) {
    if (f.inertia <= kTiny) return;
    const auto alpha = static_cast<float>(net_torque(tree, f) / f.inertia);
    for (std::size_t i = 0; i < tree.body_accel.size(); ++i) {
        const Vec2 r = tree.body_position[i] - f.centre;
        tree.body_accel[i] -= Vec2{-r.y, r.x} * alpha;
    }
}

// Scaling all bodies uniformly keeps the net force and torque proportional. For example, a largest
// length of 4000 gives a scale of 0.5 for everyone.
void limit_accelerations(GravityTree& tree) {
    float largest = 0.0f;
    for (const Vec2& a : tree.body_accel) largest = std::max(largest, a.length());
    if (largest > kMaxAcceleration) {
        const float scale = kMaxAcceleration / largest;
        for (Vec2& a : tree.body_accel) a *= scale;
    }
}

// Bottom-up bounds and lightest mass of every node (children always follow
// their parent in the node array).
void compute_bounds(GravityTree& tree) {
    // Nodes are visited from last to first, so each node's children are already done when the node
    // is reached. An empty node keeps inverted infinite bounds and infinite min_mass.
    const std::size_t n = tree.nodes.size();
    tree.bounds.resize(n);
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (std::size_t k = n; k-- > 0;) {
        const TreeNode& node = tree.nodes[k];
        NodeBounds b{{inf, inf}, {-inf, -inf}, inf};
        auto take_body = [&](std::int32_t j) {
            const Vec2 p = tree.body_position[static_cast<std::size_t>(j)];
            b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y)};
            b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y)};
            b.min_mass = std::min(b.min_mass, tree.body_mass[static_cast<std::size_t>(j)]);
        };
        if (node.children[0] >= 0) {
            for (std::int32_t c : node.children) {
                const NodeBounds& cb = tree.bounds[static_cast<std::size_t>(c)];
                b.lo = {std::min(b.lo.x, cb.lo.x), std::min(b.lo.y, cb.lo.y)};
                b.hi = {std::max(b.hi.x, cb.hi.x), std::max(b.hi.y, cb.hi.y)};
                b.min_mass = std::min(b.min_mass, cb.min_mass);
            }
        } else if (node.body >= 0) {
            take_body(node.body);
        } else if (node.bucket >= 0) {
            for (std::int32_t j : tree.buckets[static_cast<std::size_t>(node.bucket)]) take_body(j);
        }
        tree.bounds[k] = b;
    }
}

struct PairChoice {
    // Among equal costs, the smaller i wins, then the smaller j, so the choice does not depend on
    // visit order.
    float cost = std::numeric_limits<float>::infinity();  // |p_i - p_j| x min(m_i, m_j)
    std::int32_t i = -1;                                   // i < j
    std::int32_t j = -1;
    bool better_than(const PairChoice& o) const {
        if (cost != o.cost) return cost < o.cost;
        return i != o.i ? i < o.i : j < o.j;
    }
};

// Returns zero for a point inside the box, otherwise the Euclidean gap to the box. For an empty
// node's inverted bounds, the result is infinite.
float box_distance(Vec2 p, const NodeBounds& b) {
    const float dx = std::max({b.lo.x - p.x, 0.0f, p.x - b.hi.x});
    const float dy = std::max({b.lo.y - p.y, 0.0f, p.y - b.hi.y});
    return std::sqrt(dx * dx + dy * dy);
}

// Improves `best` with the pairs of body i: a branch-and-bound walk that
// skips nodes whose nearest possible partner already costs more.
void search_pairs_of(GravityTree& tree, std::int32_t i, PairChoice& best) {
    // The lower bound uses the box distance times the lighter of mi and the node's lightest mass.
    // No pair below that node can cost less than this.
    const Vec2 p = tree.body_position[static_cast<std::size_t>(i)];
    const float mi = tree.body_mass[static_cast<std::size_t>(i)];
    auto offer = [&](std::int32_t j) {
        if (j == i) return;
        const float d2 = (tree.body_position[static_cast<std::size_t>(j)] - p).length_squared();
        // Coincident pairs are never offered, and neither are NaN distances, since the comparison
        // fails for them.
        if (!(d2 > kCoincident)) return;
        PairChoice c{std::sqrt(d2) * std::min(mi, tree.body_mass[static_cast<std::size_t>(j)]), std::min(i, j),
                     std::max(i, j)};
        if (c.better_than(best)) best = c;
    };
    auto lower_bound = [&](std::int32_t node) {
        const NodeBounds& b = tree.bounds[static_cast<std::size_t>(node)];
        return box_distance(p, b) * std::min(mi, b.min_mass);
    };
    std::vector<std::int32_t>& stack = tree.stack;
    stack.clear();
    stack.push_back(0);
    while (!stack.empty()) {
        const std::int32_t index = stack.back();
        stack.pop_back();
        // Pruning uses a strict `>`, so a node whose bound equals the best cost is still searched
        // and can win a tie on index.
        if (lower_bound(index) > best.cost) continue;
        const TreeNode& node = tree.nodes[static_cast<std::size_t>(index)];
        if (node.children[0] < 0) {
            if (node.body >= 0) {
                offer(node.body);
            } else if (node.bucket >= 0) {
                for (std::int32_t j : tree.buckets[static_cast<std::size_t>(node.bucket)]) offer(j);
            }
            continue;
        }
        // Nearest child last, so it is visited first.
        std::array<std::pair<float, std::int32_t>, 4> order;
        for (int k = 0; k < 4; ++k) order[k] = {lower_bound(node.children[k]), node.children[k]};
        // The list is sorted by descending bound, so the smallest bound is pushed last and popped
        // first.
        std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        for (const auto& [bound, child] : order) {
            if (bound <= best.cost) stack.push_back(child);
        }
    }
}

// The pair with the largest 1 / (|p_i - p_j| x min(m_i, m_j)); earliest (i, j)
// on ties. Starting from the lightest body gives a tight bound at once.
PairChoice torque_pair(GravityTree& tree) {
    // Rebuilds `bounds` from the current tree. Returns i = -1 when no two bodies lie farther apart
    // than the coincidence distance, for example with a single body.
    compute_bounds(tree);
    PairChoice best;
    const auto n = static_cast<std::int32_t>(tree.body_position.size());
    std::int32_t lightest = 0;
    for (std::int32_t i = 1; i < n; ++i) {
        if (tree.body_mass[static_cast<std::size_t>(i)] < tree.body_mass[static_cast<std::size_t>(lightest)]) lightest = i;
    }
    search_pairs_of(tree, lightest, best);
    for (std::int32_t i = 0; i < n; ++i) {
        if (i != lightest) search_pairs_of(tree, i, best);
    }
    return best;
}

// Adds a pair force of mi*turn on i and -mi*turn on j, so the net force is unchanged. The torque
// added is r x (mi*turn) = mi*k*|r|^2, and k is chosen to make this equal to -torque.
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

// Order of the cleaning passes: remove the drift, remove the spin twice (the second pass takes out
// what the first left to rounding), clip, remove the spin twice more, then cancel the remaining
// torque on one chosen pair.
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
    // Path halving: each visited entry is pointed at its grandparent while walking to the root.
    while (parent[static_cast<std::size_t>(x)] != x) {
        std::int32_t& px = parent[static_cast<std::size_t>(x)];
        px = parent[static_cast<std::size_t>(px)];  // path halving
        x = px;
    }
    return x;
}

// Bonded rigid pieces accelerate as one: every member takes its group's
// mass-weighted mean acceleration.
void share_within_bonded_groups(std::span<const Particle> particles, const IdentityMap& map, GravityTree& tree) {
    // Union-find runs over particle indices and starts only from rigid Solid particles. Partners
    // with id 0, missing from the map, out of range, or failing is_bondable_pair are skipped.
    // Merging under the smaller root keeps each root at its group's lowest index.
    const auto n = static_cast<std::int32_t>(particles.size());
    std::vector<std::int32_t>& parent = tree.group_parent;
    parent.resize(particles.size());
    for (std::int32_t i = 0; i < n; ++i) parent[static_cast<std::size_t>(i)] = i;
    bool any_union = false;
    for (std::int32_t i = 0; i < n; ++i) {
        const Particle& p = particles[static_cast<std::size_t>(i)];
        if (p.state != MatterState::Solid || !traits(p.element).rigid) continue;
        for (const Bond& bond : p.bonds) {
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
    // With no union, every acceleration stays as it was.
    if (!any_union) return;

    tree.group_sum.assign(particles.size(), Vec2{});
    tree.group_mass.assign(particles.size(), 0.0f);
    tree.group_size.assign(particles.size(), 0);
    // Only bodies count, because fast particles have no body. For example, bonded bodies of mass 1
    // with a = (2,0) and mass 3 with a = (0,4) sum to (2,12) over mass 4, so both get (0.5, 3).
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
        // Groups with fewer than two bodies keep their own accelerations.
        if (tree.group_size[root] < 2 || !(tree.group_mass[root] > 0.0f)) continue;
        tree.body_accel[static_cast<std::size_t>(b)] = tree.group_sum[root] / tree.group_mass[root];
    }
}

bool any_rigid_bond(std::span<const Particle> particles) {
    return std::any_of(particles.begin(), particles.end(), [](const Particle& p) {
        return p.state == MatterState::Solid && traits(p.element).rigid && p.has_bond();
    });
}

}  // namespace

// =============================================================================
// Entry point
// =============================================================================

void compute_particle_gravity(std::span<Particle> particles, const Rect& world, float dt, const IdentityMap* bonded,
                              GravityTree& tree) {
    const SimSettings& s = settings();
    // Particle gravity is on only for setting values 1 to 5. Zero and out-of-range values clear
    // every term, as do fewer than two particles and a dt that is not positive (including NaN).
    const bool on = s.particle_gravity >= 1 && s.particle_gravity < kGravitationalConstant.size();
    if (!on || particles.size() < 2 || !(dt > 0.0f)) {
        for (Particle& p : particles) p.particle_gravity_accel = {};
        return;
    }
    tree.g = std::max(kGravitationalConstant[s.particle_gravity], kFloor);
    // Solver quality values outside the table fall back to an opening threshold of 0.65.
    tree.theta = std::max(s.solver_quality < kOpeningThreshold.size() ? kOpeningThreshold[s.solver_quality] : 0.65f,
                          kFloor);

    // Bodies: everything but the fast particles, with the mass floor.
    tree.body_position.clear();
    tree.body_mass.clear();
    tree.body_particle.clear();
    tree.particle_to_body.resize(particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const Particle& p = particles[i];
        // Fast elements get no body. They neither pull on others nor receive a particle-gravity
        // acceleration.
        if (traits(p.element).fast) {
            tree.particle_to_body[i] = -1;
            continue;
        }
        tree.particle_to_body[i] = static_cast<std::int32_t>(tree.body_position.size());
        tree.body_position.push_back(p.position);
        // std::fmax also turns a NaN gravity_mass into the floor.
        tree.body_mass.push_back(std::fmax(p.gravity_mass, kMinBodyMass));
        tree.body_particle.push_back(static_cast<std::int32_t>(i));
    }

    const std::size_t bodies = tree.body_position.size();
    tree.body_accel.resize(bodies);
    if (bodies > 0) {
        build_tree(tree, world);
        for (std::size_t b = 0; b < bodies; ++b) tree.body_accel[b] = body_acceleration(tree, static_cast<std::int32_t>(b));
        // Cleaning runs on the unscaled pulls. Each particle's gravity_scale is applied to its own
        // body only afterwards.
        clean(tree);
        for (std::size_t b = 0; b < bodies; ++b) {
            tree.body_accel[b] *= particles[static_cast<std::size_t>(tree.body_particle[b])].gravity_scale;
        }
        // Grouping needs the identity map and at least one rigid Solid particle that holds a bond.
        if (bonded != nullptr && any_rigid_bond(particles)) share_within_bonded_groups(particles, *bonded, tree);
    }

    tree.particle_accel.resize(particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const std::int32_t b = tree.particle_to_body[i];
        // Particles without a body, the fast ones, receive zero.
        tree.particle_accel[i] = b >= 0 ? tree.body_accel[static_cast<std::size_t>(b)] : Vec2{};
        particles[i].particle_gravity_accel = tree.particle_accel[i];
    }
}

}  // namespace graincove
