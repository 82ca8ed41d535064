#pragma once
// The world borders: Void lets particles go (the step removes them), Wrap
// moves them to the opposite edge, Wall clamps them inside and reflects or
// kills the normal velocity.

#include <cstdint>
#include <span>

#include "core/particle.h"
#include "core/rect.h"
#include "core/settings.h"
#include "physics/removal.h"

namespace graincove {

/// The border as one step applies it: its world, its mode (BorderMode) and
/// whether walls reflect (Wall with perfect elasticity).
struct BorderOperation {
    Rect world;
    std::uint32_t mode = kBorderVoid;
    bool bounce = false;
};

/// Border operation on one particle: Void does nothing, Wraparound wraps,
/// Wall clamps (reflecting with `bounce`). Non-finite positions are left
/// alone.
void apply_border(Particle& p, const Rect& world, std::uint32_t mode, bool bounce);
inline void apply_border(Particle& p, const BorderOperation& op) { apply_border(p, op.world, op.mode, op.bounce); }

/// `apply_border` for every particle, tallying on the way (an unknown tally
/// under Void, where the pass reads nothing).
ParticleTally border_pass(std::span<Particle> particles, const BorderOperation& op);

/// The border operation as a grid build's per-particle hook: the border
/// pass that precedes a build then shares its walk. The hook points at `op`.
ParticleHook border_hook(const BorderOperation& op);

}  // namespace graincove
