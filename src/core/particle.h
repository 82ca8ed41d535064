#pragma once
// The particle record. All particles live by value in one contiguous array
// owned by the Simulation; an index is only valid within one pass, `id` is
// the stable identity (bonds refer to it).

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/vec2.h"
#include "elements/element.h"
#include "elements/traits.h"

namespace graincove {

/// One bond slot: partner identity (0 = empty) and the distance at which the
/// bond was made, canvas units.
struct Bond {
    std::uint64_t partner_id = 0;
    float rest_length = 0.0f;
};

inline constexpr int kBondSlots = 8;
inline constexpr int kCarriedSlots = 4;
/// `Particle::bond_entry` of a particle that never bonded.
inline constexpr std::uint32_t kNoBondEntry = 0xFFFFFFFFu;

// 128 bytes, cache-line aligned. The first 64 bytes hold what the solver's
// pair loops read and write; chemistry bookkeeping follows. The eight bond
// slots of a rigid solid live in the simulation's bond table (only rigid
// solids ever bond), named by `bond_entry`.
struct alignas(64) Particle {
    // -- hot: one cache line ------------------------------------------------
    Vec2 position;                 ///< centre, canvas units
    Vec2 velocity;                 ///< canvas units per second
    float radius = 4.0f;           ///< base radius, canvas units
    float mass = 0.0f;             ///< inertial mass for the current state
    float temperature = 0.0f;      ///< degrees Celsius
    float level_a = 0.0f;          ///< wetness (powders) / burn intensity (fire), 0..1
    std::uint64_t id = 0;          ///< unique, never 0
    float impact_stress = 0.0f;    ///< strongest contact stress of the current step
    float gravity_scale = 1.0f;    ///< factor in [-1, 1] on gravity
    Vec2 particle_gravity_accel;   ///< from particle gravity, rewritten every step
    std::uint32_t seed = 0;        ///< per-particle hash for visual/thermal jitter
    Element element = 0;
    MatterState state = MatterState::Solid;
    std::uint8_t expired = 0;      ///< 1 = removed at the end of the current step
    std::uint8_t flag_a = 0;       ///< passed its hot threshold (boiling run-up)

    // -- chemistry and timers -----------------------------------------------
    float pressure = 0.0f;         ///< impact_stress of the previous step
    float gravity_mass = 0.0f;     ///< mass used by particle gravity
    float level_b = 0.0f;          ///< corrosion progress, 0..1.05
    float decay_timer = 0.0f;      ///< seconds until a Neutron decays
    float life_timer = 0.0f;       ///< seconds a Photon still lives
    float reaction_timer = 0.0f;   ///< Stardust timer, seconds
    std::uint32_t bond_entry = kNoBondEntry;  ///< its bond slots in the BondTable (core/bond_table.h)
    std::uint32_t cooldown = 0;    ///< refractory steps left
    std::uint32_t age = 0;         ///< steps since creation or last reaction (saturating)
    std::array<Element, kCarriedSlots> carried{kNoElement, kNoElement, kNoElement, kNoElement};
    std::array<float, kCarriedSlots> carried_temperature{};
    std::uint16_t reaction_mark = 0;  ///< number of the last numbered reaction
    std::uint8_t flag_b = 0;       ///< raised by hot Stardust
    std::array<std::uint8_t, 5> tail{};  ///< chemistry payload, copied on conversion
};

static_assert(sizeof(Particle) == 128, "Particle layout: 64 hot bytes, 64 chemistry bytes");
static_assert(offsetof(Particle, pressure) == 64, "hot fields must fill exactly the first cache line");

/// Work a grid build (or any walk) does on each particle just before reading it, in array
/// order: a per-particle pass that must run right before a build (the
/// border operation) shares the build's walk instead of making its own.
struct ParticleHook {
    void (*apply)(const void* context, Particle& p) = nullptr;
    const void* context = nullptr;
};

/// What the reaction gate reads of a particle: it decides by kind and heat.
struct ParticleKind {
    Element element = 0;
    MatterState state = MatterState::Solid;
    float temperature = 0.0f;
};
template <class P>
ParticleKind kind_of(const P& p) {
    return {p.element, p.state, p.temperature};
}

/// Above this temperature a particle expands: its pair reach grows with the
/// heat, and a hot solid pushes its neighbours apart and no longer bounces.
inline constexpr float kExpansionThreshold = 50.0f;

// The predicates below take any particle record with `element` and
// `state` (whole particles, and the solver's bodies).
template <class P>
bool is_solid(const P& p) {
    return p.state == MatterState::Solid;
}
template <class P>
bool is_vapour(const P& p) {
    return p.state == MatterState::Vapour;
}
/// Rigid element in state Solid (the particles that bond).
template <class P>
bool is_rigid_solid(const P& p) {
    return is_solid(p) && traits(p.element).rigid;
}
/// Same rigid element, both Solid.
template <class P>
bool is_bondable_pair(const P& a, const P& b) {
    return a.element == b.element && is_solid(a) && is_solid(b) && traits(a.element).rigid;
}

/// Walks over the array read one 256-byte record per particle: at that
/// stride the hardware prefetcher stops at every page boundary, so a pass
/// asks for the line it reads (`offset` bytes into the record) of a
/// particle a few pages ahead itself.
inline constexpr std::size_t kPrefetchDistance = 48;
template <class ParticleArray>
inline void prefetch_ahead(const ParticleArray& particles, std::size_t i, std::size_t offset = 0) {
    if (i + kPrefetchDistance < particles.size()) {
        __builtin_prefetch(reinterpret_cast<const char*>(&particles[i + kPrefetchDistance]) + offset);
    }
}

}  // namespace graincove
