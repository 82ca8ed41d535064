#pragma once
// The values a step derives once from its arguments and the settings, and
// the "integrate" stage, which joins physics and chemistry per particle.
// Every other stage lives in the floor that owns it (physics, solver,
// chemistry); the step hands each what it needs from here.

#include <cstdint>
#include <span>
#include <vector>

#include "core/bond_table.h"
#include "core/particle.h"
#include "core/workers.h"
#include "core/rect.h"
#include "physics/blocked_velocity.h"
#include "physics/border.h"
#include "physics/removal.h"
#include "solver/body.h"
#include "simulation/step.h"
#include "solver/interactions.h"
#include "solver/pair_math.h"

namespace graincove {

/// Values derived at the start of a step, shared by its stages. Nothing a
/// stage needs from the settings is read anywhere else.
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
    BorderOperation border;         ///< world, border mode, walls reflect
    std::uint32_t gravity_mode = 0;
    float ambient_temperature = 22.0f;
    bool density_drag = false;
    std::uint32_t particle_gravity = 0;  ///< "Particle Gravity: " level
    std::uint32_t solver_quality = 1;    ///< picks particle gravity's opening threshold
    float bond_factor = 0.342f;          ///< structure and bond stiffness of "Solid Bonds: "
    InteractionOptions interactions;     ///< cohesion setting and the pair chemistry
    std::uint32_t pressure_temp = 2;
    bool pressure_prevention = false;
    bool density_swap = true;            ///< some gravity acts
    /// Keys the random draws of the integrate walk (`particle_draw_key`),
    /// which runs on several threads.
    std::uint64_t draw_seed = 0;
};

/// The counts of a step: rigid-solid scenes get at least 2 substeps (1 from
/// 4000 particles on), 2 contact and 2 relax iterations. `substeps` is
/// clamped to [1, 64] and the iteration counts to at most 64.
QualityTriple effective_quality(QualityTriple quality, bool has_rigid_solid, std::size_t particle_count);

/// "integrate": temperature and state, single-particle reactions, motion and
/// borders of every particle for one substep.
/// Particles that leave Solid lose their slots in `bonds`.
void integrate_stage(std::span<Particle> particles, BondTable& bonds, const StepParams& params,
                     const Workers& workers = Workers::serial());
/// The substep's opening walk: `integrate_stage`, then each particle's body
/// into `bodies` and where it began into `start` (the passes in a row, in
/// one walk).
void integrate_and_load(std::span<Particle> particles, BondTable& bonds, const StepParams& params,
                        std::vector<Body>& bodies, std::vector<SubstepStart>& start,
                        const Workers& workers = Workers::serial());
/// The substep's closing walk: the border operation, the blocked-velocity
/// drop and the grains' hold (from `start`) on every body, then `store_body`
/// into `particles`;
/// returns what `border_and_drop_pass` would tally.
ParticleTally finish_substep(std::span<Body> bodies, std::span<Particle> particles, std::span<const SubstepStart> start,
                             const StepParams& params, const Workers& workers = Workers::serial());

}  // namespace graincove
