#pragma once
// The contact solver: contact distances and the position-based resolution
// of one pair, plus the contact pass that offers the grid's pairs to it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/grid.h"
#include "core/particle.h"
#include "core/rect.h"

namespace graincove {

/// What every pair pass of one substep shares.
struct PairContext {
    Rect world;               ///< also the wrap periods
    float restitution = 0.0f; ///< 1 under Wall + perfect elasticity, else 0
    bool wrap = false;        ///< border is Wraparound: minimum-image distances
    bool elastic() const { return restitution == 1.0f; }
};

/// Radius scaled by the element/state factor.
float effective_radius(const Particle& p);
/// Distance the pair keeps apart, canvas units.
float contact_distance(const Particle& a, const Particle& b);
/// Same rigid element, both Solid.
bool is_bondable_pair(const Particle& a, const Particle& b);
/// Displacement b - a, minimum image under wrap.
Vec2 pair_displacement(const Particle& a, const Particle& b, const PairContext& ctx);
/// Deterministic, antisymmetric direction for two particles at one point.
Vec2 coincident_direction(std::uint64_t id_a, std::uint64_t id_b);
/// 1 / max(mass, 0.01); NaN counts as 0.01.
float inverse_mass(float mass);

/// Resolves one pair; returns its overlap ratio (0 when nothing was done).
float resolve_pair(std::span<Particle> particles, std::size_t i, std::size_t j, const PairContext& ctx);

/// One sweep of the grid (built for `particles`) through `resolve_pair`;
/// returns the largest overlap ratio.
float contact_pass(std::span<Particle> particles, const SpatialGrid& grid, const PairContext& ctx);

}  // namespace graincove
