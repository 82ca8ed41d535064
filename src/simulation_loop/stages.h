#pragma once
// The stage functions the step runs, one concern per file (integrate.cpp,
// decay.cpp, removal.cpp, density_swap.cpp, pressure.cpp), and the values
// the step derives once per call and hands to them.

#include <cstdint>
#include <span>
#include <vector>

#include "core/grid.h"
#include "core/particle.h"
#include "core/rect.h"
#include "simulation_loop/step.h"
#include "solver/contact.h"

namespace graincove {

/// Values derived at the start of a step, shared by its stages.
struct StepParams {
    float dt = 0.0f;                ///< frame time, seconds (0 when not finite)
    float decay_dt = 0.0f;          ///< max(dt, 0)
    float substep_dt = 0.0f;        ///< dt / effective substeps
    float relax_weight = 1.0f;      ///< 1 / max(effective relax iterations, 1)
    QualityTriple raw;              ///< as handed in (after the safety clamp)
    QualityTriple effective;        ///< raised for scenes with rigid solids
    bool has_rigid_solid = false;   ///< some rigid element is Solid
    Vec2 radial_centre;             ///< world centre
    PairContext pair;               ///< world, restitution, wrap flag
    std::uint32_t border_op = 0;    ///< 0 none, 1 wrap, 2 wall
    bool bounce = false;            ///< walls reflect
    std::uint32_t gravity_mode = 0;
    float ambient_temperature = 22.0f;
    bool density_drag = false;
};

/// The counts of a step: rigid-solid scenes get at least 2 substeps (1 from
/// 4000 particles on), 2 contact and 2 relax iterations. `substeps` is
/// clamped to [1, 64] and the iteration counts to at most 64.
QualityTriple effective_quality(QualityTriple quality, bool has_rigid_solid, std::size_t particle_count);

/// "integrate": temperature and state, single-particle reactions, motion and
/// borders of every particle for one substep.
void integrate_stage(std::span<Particle> particles, const StepParams& params);
/// `integrate_stage` followed by `record_positions` into `end_positions`, as
/// the hook of the next grid build (the interaction pass's): each particle
/// is integrated just before the build reads it, which is the stage's result
/// in one walk less. Lives as long as the build.
class IntegrateHook {
public:
    IntegrateHook(std::span<Particle> particles, const StepParams& params, std::vector<Vec2>& end_positions);
    ParticleHook hook() const;

private:
    const StepParams* params_;
    Particle* first_;
    Vec2* recorded_;
};

/// Copies every position (the state after "integrate" of a substep).
void record_positions(std::span<const Particle> particles, std::vector<Vec2>& positions);
/// Removes the velocity that opposes the correction each position received
/// since `start` (at most correction / substep time); see blocked_velocity.cpp.
void drop_blocked_velocity(std::span<Particle> particles, std::span<const Vec2> start, const StepParams& params);

/// What a pass over the array learned on the way, so that later stages can
/// skip a pass of their own (every pass over 100k particles costs ~0.7 ms).
struct ParticleTally {
    std::size_t live_photons = 0;   ///< photons not expired
    bool any_expired = false;
    bool any_rigid_bond = false;    ///< a rigid particle holds a bond
    bool known = true;              ///< false: the pass that made it did not look
};

/// Decay of "Uranium", "Plutonium", "Neutron" and lifetimes of "Photon";
/// emitted particles pass the border and are appended after the scan.
/// Returns the tally of the array after the appends.
ParticleTally decay_stage(std::vector<Particle>& particles, std::vector<Particle>& spawn_list, const StepParams& params);

/// Counts live photons and expired particles.
ParticleTally tally_particles(std::span<const Particle> particles);

/// `apply_border` for every particle, tallying on the way (an unknown tally
/// under Void, where the pass reads nothing).
ParticleTally border_pass(std::span<Particle> particles, const Rect& world, std::uint32_t mode, bool bounce);
/// The border operation of `border_pass`, without the tally, for a grid
/// build to apply to each particle just before reading it: the border pass
/// that precedes a build then shares its walk. The hook points at `op`.
struct BorderOperation {
    Rect world;
    std::uint32_t mode = 0;
    bool bounce = false;
};
ParticleHook border_hook(const BorderOperation& op);
/// `border_pass` (with the step's border mode) followed by
/// `drop_blocked_velocity`, in one walk over the array: both act on each
/// particle alone, so the result is that of the two passes in a row.
ParticleTally border_and_drop_pass(std::span<Particle> particles, std::span<const Vec2> start,
                                   const StepParams& params);

/// Order-preserving removal of expired particles.
void remove_expired(std::vector<Particle>& particles);
/// Keeps at most `limit` live photons (`live_photons` of them exist),
/// removing the earliest in array order; with `drop_expired` expired
/// particles go in the same compaction.
void cap_photons(std::vector<Particle>& particles, std::size_t limit, std::size_t live_photons, bool drop_expired);
/// The end of the step: expired particles, photons beyond `limit` (earliest
/// first, counted before the world test) and, when `void_border`, particles
/// whose centre lies outside `world` (edges inclusive) go, in one compaction.
/// Reads the array once and compacts only when something goes.
/// What the compaction's read of the array finds.
struct CompactionScan {
    std::size_t photons = 0;   ///< live photons
    bool any_removal = false;  ///< an expired particle, or one outside under Void
};
/// With `known`, the scan of an unchanged array made by an earlier walk
/// (`pressure_effects`) stands in for the read.
void final_compaction(std::vector<Particle>& particles, std::size_t limit, bool void_border, const Rect& world,
                      const CompactionScan* known = nullptr);

/// Heavier fluid-like particles sink through lighter ones along their local
/// gravity. Rebuilds the grid, then does nothing when every fluid-like
/// particle has the same mass. (The step skips it under zero gravity without
/// particle gravity.)
void density_swap_pass(std::span<Particle> particles, SpatialGrid& grid, const StepParams& params);

/// Once per step: `gravity_scale` relaxation (pressure prevention),
/// compression heating, `pressure` <- `impact_stress`, `impact_stress` <- 0.
void pressure_effects(std::span<Particle> particles, float dt, std::uint32_t pressure_temp, bool prevention);
/// `pressure_effects`, also making the read of `final_compaction` (which
/// looks at nothing the effects change) in the same walk.
CompactionScan pressure_effects_and_scan(std::span<Particle> particles, float dt, std::uint32_t pressure_temp,
                                         bool prevention, bool void_border, const Rect& world);

/// splitmix64 finaliser (wrapping 64-bit arithmetic).
constexpr std::uint64_t splitmix64_finalise(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace graincove
