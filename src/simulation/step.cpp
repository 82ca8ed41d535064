// One simulation step: nine timed stages over the whole Simulation. The
// stage bodies live in the files that own them; this file fixes their order.
//
// Every pass over the particle array is memory bound (a 128-byte record per
// particle; the substeps walk 64-byte bodies instead), so passes that can
// share a walk do: the bookkeeping scan also finds the rigid solids, the
// decay scan counts photons and bonds, and each border pass tallies what the
// post stage must remove.
#include "simulation/step.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>

#include "chemistry/chemistry.h"
#include "chemistry/reaction_engine.h"
#include "core/settings.h"
#include "elements/element.h"
#include "elements/traits.h"
#include "physics/blocked_velocity.h"
#include "physics/decay.h"
#include "physics/particle_gravity.h"
#include "physics/pressure.h"
#include "physics/removal.h"
#include "simulation/stages.h"
#include "solver/bonds.h"
#include "solver/contact.h"
#include "solver/density_swap.h"
#include "solver/interactions.h"

namespace graincove {

namespace {

// The one pool of the step: made once (or again when the thread count is
// set), its threads parked between jobs.
std::unique_ptr<Workers>& pool() {
    static std::unique_ptr<Workers> workers;
    return workers;
}

constexpr std::uint64_t kMaxCount = 64;
// Particles drift away from their neighbours in the array as they move, and
// the sweeps then fetch them from all over memory (with two workers, from
// each other's caches too). Once every so many grid builds (every 5 to 15
// steps) the array is put back in cell order. The build count decides, which
// scene files keep, so a loaded scene reorders when the saved one would have.
constexpr std::uint64_t kReorderBuilds = 64;
// The pressure stage repeats contact passes while pairs overlap this much.
constexpr float kHardOverlap = 0.08f;

// Adds the time since the last lap to a stage timer. Reads no clock at all
// when timing is off.
class StageClock {
public:
    StageClock() : on_(runtime().stage_timing_flag) {
        if (on_) last_ = Clock::now();
    }
    void lap(Stage stage) {
        if (!on_) return;
        const Clock::time_point now = Clock::now();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
        runtime().stage_timers[stage].fetch_add(static_cast<std::uint64_t>(std::max<std::int64_t>(ns, 0)));
        last_ = now;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool on_;
    Clock::time_point last_;
};

// Each stage alternates the direction of its sweeps (solver/pair_math.h:
// SweepDirection), and the direction a stage starts a step with alternates
// from step to step, so no sweep order prevails. The step's parity is read
// from the grid's build count, which scene files keep: every step advances
// it by an odd number (`close_step`).
class SweepSchedule {
public:
    explicit SweepSchedule(const SpatialGrid& grid) : start_(grid.generation()) {
        next_.fill(start_ % 2 == 0 ? SweepDirection::Forward : SweepDirection::Mirrored);
    }
    /// The direction of the stage's next sweep.
    SweepDirection take(Stage stage) { return take(stage, 1); }
    /// The direction of the first of the stage's next `sweeps` sweeps (which
    /// alternate from there).
    SweepDirection take(Stage stage, std::uint64_t sweeps) {
        const SweepDirection d = next_[stage];
        if (sweeps % 2 != 0) next_[stage] = opposite(d);
        return d;
    }
    /// The grid's build count when the step began.
    std::uint64_t first_build() const { return start_; }
    /// Makes the step's builds an odd number, so the next step starts with
    /// the other direction.
    void close_step(SpatialGrid& grid) const {
        if ((grid.generation() - start_) % 2 == 0) grid.skip_build();
    }

private:
    std::uint64_t start_;
    std::array<SweepDirection, kStageCount> next_{};
};

PairContext directed(PairContext ctx, SweepDirection direction) {
    ctx.direction = direction;
    return ctx;
}

struct SceneScan {
    std::size_t rigid_solids = 0;
    bool has_unbonded_rigid_solid = false;
    bool has_rigid_solid_without_entry = false;  ///< of the bond table
    bool has_rigid_solid() const { return rigid_solids != 0; }
};

// The counts of step 1 and the bookkeeping of "prep" in one pass. With
// particle gravity off the same pass clears `particle_gravity_accel`, which
// is all the fields stage would do.
SceneScan scan_and_bookkeep(std::span<Particle> particles, const BondTable& bonds, bool clear_particle_gravity,
                            const Workers& workers) {
    std::array<SceneScan, kMaxLanes> lanes{};
    workers.run_blocks(particles.size(), [&](std::size_t begin, std::size_t end, unsigned lane) {
        SceneScan scan;  // added to the lane's after the block, not per particle
        for (std::size_t i = begin; i < end; ++i) {
            prefetch_ahead(particles, i);
            Particle& p = particles[i];
            p.impact_stress = 0.0f;
            if (p.cooldown != 0) --p.cooldown;
            if (p.age != 0xFFFFFFFFu) ++p.age;
            if (clear_particle_gravity) p.particle_gravity_accel = {};
            if (is_rigid_solid(p)) {
                ++scan.rigid_solids;
                if (!scan.has_unbonded_rigid_solid && !bonds.has_bond(p)) scan.has_unbonded_rigid_solid = true;
                if (!bonds.has_entry(p)) scan.has_rigid_solid_without_entry = true;
            }
        }
        lanes[lane].rigid_solids += scan.rigid_solids;
        lanes[lane].has_unbonded_rigid_solid |= scan.has_unbonded_rigid_solid;
        lanes[lane].has_rigid_solid_without_entry |= scan.has_rigid_solid_without_entry;
    });
    SceneScan scan;
    for (const SceneScan& lane : std::span(lanes).first(workers.lanes())) {
        scan.rigid_solids += lane.rigid_solids;
        scan.has_unbonded_rigid_solid |= lane.has_unbonded_rigid_solid;
        scan.has_rigid_solid_without_entry |= lane.has_rigid_solid_without_entry;
    }
    return scan;
}

StepParams derive_params(const Simulation& sim, const SimSettings& s, float dt, QualityTriple quality,
                         bool has_rigid_solid) {
    StepParams params;
    params.dt = std::isfinite(dt) ? dt : 0.0f;
    params.decay_dt = std::max(params.dt, 0.0f);
    params.raw = {std::clamp<std::uint64_t>(quality.substeps, 1, kMaxCount),
                  std::min(quality.contact_iterations, kMaxCount), std::min(quality.relax_iterations, kMaxCount)};
    params.effective = effective_quality(params.raw, has_rigid_solid, sim.particles.size());
    params.has_rigid_solid = has_rigid_solid;
    params.substep_dt = params.dt / static_cast<float>(params.effective.substeps);
    params.relax_weight = 1.0f / static_cast<float>(std::max<std::uint64_t>(params.effective.relax_iterations, 1));
    params.radial_centre = sim.world.centre();
    params.border = border_for(s, sim.world);
    params.pair = {sim.world, params.border.bounce ? 1.0f : 0.0f, s.border_mode == kBorderWrap};
    params.gravity_mode = s.gravity_mode;
    params.ambient_temperature = s.ambient_temperature;
    params.density_drag = s.density_drag;
    params.particle_gravity = s.particle_gravity;
    params.solver_quality = s.solver_quality;
    params.bond_factor = s.solid_bonds < kSolidBondFactors.size() ? kSolidBondFactors[s.solid_bonds]
                                                                 : kSolidBondFactors[2];
    params.interactions = interaction_options(s);
    params.pressure_temp = s.pressure_temp;
    params.pressure_prevention = s.pressure_prevention;
    params.density_swap = !(s.gravity_mode == kGravityZero && s.particle_gravity == 0);
    return params;
}

bool particle_gravity_on(const SimSettings& s, float dt) { return s.particle_gravity != 0 && dt > 0.0f; }

ChemistryScene chemistry_scene(Simulation& sim, const StepParams& params) {
    return {sim.particles, sim.grid, sim.chemistry, params.border};
}

void prep_stage(Simulation& sim, const StepParams& params, const SceneScan& scan, SweepSchedule& sweeps,
                const Workers& workers) {
    if (!scan.has_unbonded_rigid_solid) return;
    // Bonding on the workers writes only into entries the particles hold:
    // the table grows here, in array order, before it.
    if (scan.has_rigid_solid_without_entry) give_bond_entries(sim.particles, sim.bonds);
    bonding_pass(sim.particles, sim.bonds, sim.grid, directed(params.pair, sweeps.take(kStagePrep)), workers);
}

// Returns whether some rigid particle holds a bond.
bool reactions_stage(Simulation& sim, const StepParams& params) {
    const ParticleTally tally = decay_stage(sim.particles, sim.bonds, sim.step.spawn_list, params.decay_dt, params.border);
    if (tally.live_photons > kMaxPhotons) cap_photons(sim.particles, &sim.bonds, kMaxPhotons, tally.live_photons, false);
    chemistry_reactions_stage(chemistry_scene(sim, params));
    // Chemistry converts and removes but never bonds, so the decay scan's
    // answer still holds.
    sim.identity_map_valid = tally.any_rigid_bond;
    if (tally.any_rigid_bond) {
        build_identity_map(sim.particles, sim.identity_map);
        validate_bonds(sim.particles, sim.bonds, sim.identity_map);
    }
    return tally.any_rigid_bond;
}

void fields_stage(Simulation& sim, const StepParams& params, const Workers& workers) {
    if (!(params.particle_gravity != 0 && params.dt > 0.0f)) return;  // cleared by the bookkeeping scan
    const BondedGroups bonded = sim.identity_map_valid ? BondedGroups{&sim.bonds, &sim.identity_map} : BondedGroups{};
    compute_particle_gravity(sim.particles, sim.world, params.dt, params.particle_gravity, params.solver_quality, bonded,
                             sim.gravity_tree, workers);
}

// Within the substep the passes work on the bodies (solver/body.h): the
// integrate walk loads them, the walk that ends the substep stores them.

// `apply_border_all` on the workers: each body on its own.
void apply_border_on(std::span<Body> bodies, const BorderOperation& border, const Workers& workers) {
    workers.run_blocks(bodies.size(), [&](std::size_t begin, std::size_t end, unsigned) {
        apply_border_all(bodies.subspan(begin, end - begin), border);
    });
}

void relax_stage(Simulation& sim, const StepParams& params, SweepSchedule& sweeps, const Workers& workers) {
    for (std::uint64_t k = 0; k < params.effective.relax_iterations; ++k) {
        relax_pass(sim.step.bodies, sim.grid, directed(params.pair, sweeps.take(kStageRelax)), params.relax_weight,
                   workers);
    }
    if (params.effective.relax_iterations > 0) apply_border_on(sim.step.bodies, params.border, workers);
}

// With `ends_substep` (no rigid solid, so no structure stage) the stage
// closes the substep; otherwise the tally returned is unknown.
ParticleTally pressure_stage(Simulation& sim, const StepParams& params, bool ends_substep, SweepSchedule& sweeps,
                             const Workers& workers) {
    std::vector<Body>& bodies = sim.step.bodies;
    const bool wrap = params.pair.wrap;
    sim.grid.build(bodies, sim.world, wrap, workers);
    const float worst = contact_pass(bodies, sim.particles, sim.bonds, sim.grid,
                                     directed(params.pair, sweeps.take(kStagePressure)), workers);
    const std::size_t n = bodies.size();
    int extra = 0;
    if (worst >= kHardOverlap && n < 8000) {
        extra = n >= 4000 ? 1 : std::min(static_cast<int>(std::ceil(worst / kHardOverlap)), 5);
    }
    for (int k = 0; k < extra; ++k) {
        sim.grid.build(bodies, sim.world, wrap, workers);
        contact_pass(bodies, sim.particles, sim.bonds, sim.grid, directed(params.pair, sweeps.take(kStagePressure)),
                     workers);
    }
    if (ends_substep) return finish_substep(bodies, sim.particles, sim.step.substep_start, params, workers);
    return ParticleTally{.known = false};
}

ParticleTally structure_stage(Simulation& sim, const StepParams& params, SweepSchedule& sweeps,
                              const Workers& workers) {
    std::vector<Body>& bodies = sim.step.bodies;
    apply_border_on(bodies, params.border, workers);
    structure_pass(bodies, sim.grid, directed(params.pair, sweeps.take(kStageStructure)), params.bond_factor,
                   workers);
    if (sim.identity_map_valid) bond_pass(bodies, sim.particles, sim.bonds, sim.identity_map, params.pair, params.bond_factor);
    return finish_substep(bodies, sim.particles, sim.step.substep_start, params, workers);
}

// `tally`: what the last border pass of the substeps saw (possibly unknown).
// `bonds`: some rigid particle held a bond after the reactions stage.
void post_stage(Simulation& sim, const StepParams& params, ParticleTally tally, bool bonds, const Workers& workers) {
    // The identity map of the reactions stage holds while no particle left
    // the array: particles appended since hold no bond and are named by none.
    std::size_t removed = 0;
    if (!tally.known || tally.any_expired) removed += remove_expired(sim.particles, &sim.bonds);
    // A known tally of the last border pass still holds: nothing ran since,
    // and the removal took out only expired particles (no live photon).
    if (tally.known) {
        tally.any_expired = false;
    } else {
        tally = tally_particles(sim.particles);
    }
    if (tally.any_expired || tally.live_photons > kMaxPhotons) {
        removed += cap_photons(sim.particles, &sim.bonds, kMaxPhotons, tally.live_photons, true);
    }
    if (params.density_swap) {
        density_swap_pass(sim.particles, sim.grid, params.pair, params.gravity_mode, params.radial_centre,
                          sim.step.density_swap, workers);
    }
    const bool void_border = params.border.mode == kBorderVoid;
    const CompactionScan scan = pressure_effects_and_scan(sim.particles, params.dt, params.pressure_temp,
                                                          params.pressure_prevention, void_border, sim.world, workers);
    // Spawning appends products and empties carried slots, nothing else:
    // the scan holds while the array kept its length.
    const std::size_t before_spawning = sim.particles.size();
    if (scan.pending_products) spawn_pending_products(chemistry_scene(sim, params));
    removed += final_compaction(sim.particles, &sim.bonds, kMaxPhotons, void_border, sim.world,
                                sim.particles.size() == before_spawning ? &scan : nullptr);
    // Melting, conversion and removal since the reactions stage leave slots
    // naming a partner that is gone or no longer bondable (one-sided after a
    // melt); every step ends with sound, mirrored bonds.
    if (bonds) {
        if (removed > 0) build_identity_map(sim.particles, sim.identity_map);
        validate_bonds(sim.particles, sim.bonds, sim.identity_map);
    }
    sim.identity_map_valid = false;  // the next step builds its own
}

}  // namespace

void set_step_threads(unsigned threads) { pool() = std::make_unique<Workers>(threads); }

const Workers& step_workers() {
    if (!pool()) pool() = std::make_unique<Workers>(hardware_lanes());
    return *pool();
}

QualityTriple effective_quality(QualityTriple q, bool has_rigid_solid, std::size_t particle_count) {
    q.substeps = std::clamp<std::uint64_t>(q.substeps, 1, kMaxCount);
    q.contact_iterations = std::min(q.contact_iterations, kMaxCount);
    q.relax_iterations = std::min(q.relax_iterations, kMaxCount);
    if (has_rigid_solid) {
        q.substeps = std::max<std::uint64_t>(q.substeps, particle_count < 4000 ? 2 : 1);
        q.contact_iterations = std::max<std::uint64_t>(q.contact_iterations, 2);
        q.relax_iterations = std::max<std::uint64_t>(q.relax_iterations, 2);
    }
    return q;
}

void step(Simulation& sim, float dt, QualityTriple quality) {
    StageClock clock;
    const Workers& workers = step_workers();
    // The one read of the settings: every stage takes what it needs from here.
    const SimSettings& s = settings();
    const SceneScan scan = scan_and_bookkeep(sim.particles, sim.bonds, !particle_gravity_on(s, dt), workers);
    const StepParams params = derive_params(sim, s, dt, quality, scan.has_rigid_solid());
    // Every rigid solid is given an entry before bonding; room for all of
    // them up front keeps the table from reallocating, step after step.
    sim.bonds.make_room(scan.rigid_solids);
    SweepSchedule sweeps(sim.grid);
    prep_stage(sim, params, scan, sweeps, workers);
    clock.lap(kStagePrep);
    const bool bonds = reactions_stage(sim, params);
    clock.lap(kStageReactions);
    fields_stage(sim, params, workers);
    clock.lap(kStageFields);

    ParticleTally tally{.known = false};
    for (std::uint64_t substep = 0; substep < params.effective.substeps; ++substep) {
        // Each substep's draws get their own key: the grid's build count.
        StepParams substep_params = params;
        substep_params.draw_seed = sim.grid.generation();
        integrate_and_load(sim.particles, sim.bonds, substep_params, sim.step.bodies, sim.step.substep_start, workers);
        clock.lap(kStageIntegrate);
        const std::uint64_t iterations = params.effective.contact_iterations;
        interaction_pass(sim.step.bodies, sim.particles, sim.grid,
                         directed(params.pair, sweeps.take(kStageContacts, iterations)), params.substep_dt, iterations,
                         params.interactions, workers);
        clock.lap(kStageContacts);
        relax_stage(sim, params, sweeps, workers);
        clock.lap(kStageRelax);
        tally = pressure_stage(sim, params, !params.has_rigid_solid, sweeps, workers);
        clock.lap(kStagePressure);
        if (params.has_rigid_solid) tally = structure_stage(sim, params, sweeps, workers);
        clock.lap(kStageStructure);
    }

    post_stage(sim, params, tally, bonds, workers);
    sweeps.close_step(sim.grid);
    if (sweeps.first_build() / kReorderBuilds != sim.grid.generation() / kReorderBuilds) {
        sim.grid.put_in_cell_order(sim.particles, params.pair.world, params.pair.wrap, sim.step.cell_order, workers);
    }
    clock.lap(kStagePost);
}

}  // namespace graincove
