// libFuzzer target: garbage particle records beside sound ones, then a few
// steps. What the store and the step promise for such input:
// - `Simulation::add` repairs every field of a foreign record into its
//   domain (NaN and infinities replaced, values clamped) or refuses a record
//   without a valid element or a usable position (core/repair.h);
// - from there on every step leaves a simulation that `validate` accepts:
//   nothing non-finite, temperatures in range, unique identities, sound
//   bonds, counts within the limits, borders respected.
// The target aborts with the first violation.
//
// Input: a settings header, then records until the data runs out.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "controls/layout.h"
#include "core/create.h"
#include "core/random.h"
#include "core/repair.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/quality.h"
#include "simulation/simulation.h"

using namespace graincove;

namespace {

constexpr std::size_t kMaxRecords = 96;

// Mostly ordinary values, often the ones that break arithmetic.
float any_float(FuzzedDataProvider& in, float lo, float hi) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return in.ConsumeBool() ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        case 2: return in.ConsumeBool() ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
        case 3: return in.ConsumeBool() ? std::numeric_limits<float>::denorm_min() : -0.0f;
        case 4: {
            const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        default: return in.ConsumeFloatingPointInRange<float>(lo, hi);
    }
}

void set_up(FuzzedDataProvider& in) {
    SimSettings& s = settings();
    const auto& canvas = kCanvasResolutions[in.ConsumeIntegralInRange<std::size_t>(0, kCanvasResolutions.size() - 1)];
    s.canvas_width = canvas.width;
    s.canvas_height = canvas.height;
    s.border_mode = in.ConsumeIntegralInRange<std::uint32_t>(0, 2);
    s.gravity_mode = in.ConsumeIntegralInRange<std::uint32_t>(0, 3);
    s.particle_gravity = in.ConsumeIntegralInRange<std::uint32_t>(0, 5);
    s.solver_quality = in.ConsumeIntegralInRange<std::uint32_t>(0, 4);
    s.solid_bonds = in.ConsumeIntegralInRange<std::uint32_t>(0, 4);
    s.pressure_temp = in.ConsumeIntegralInRange<std::uint32_t>(0, 4);
    s.ambient_temperature = kAmbientTemperatures[in.ConsumeIntegralInRange<std::size_t>(0, 6)];
    s.perfect_elasticity = in.ConsumeBool();
    s.density_drag = in.ConsumeBool();
    s.pressure_prevention = in.ConsumeBool();
}

struct Record {
    Particle particle;
    BondSlots slots{};  ///< what a file would bring beside the record
};

// A sound particle somewhere in a small patch of the world (so that the
// records meet), then overwritten field by field as the input says.
Record record(FuzzedDataProvider& in, const Rect& world, const std::vector<std::uint64_t>& ids) {
    Record r;
    const Vec2 patch{world.x + 0.5f * world.w, world.y + 0.5f * world.h};
    const auto element = static_cast<Element>(in.ConsumeIntegralInRange<int>(0, kElementCount - 1));
    Particle& p = r.particle;
    p = create_particle(element, patch.x + in.ConsumeFloatingPointInRange<float>(-60.0f, 60.0f),
                                 patch.y + in.ConsumeFloatingPointInRange<float>(-60.0f, 60.0f),
                                 in.ConsumeFloatingPointInRange<float>(kTemperatureFloor, kTemperatureCeiling));
    const std::uint32_t garbage = in.ConsumeIntegral<std::uint32_t>();
    auto spoil = [&](int bit, float& field, float lo, float hi) {
        if (garbage & (1u << bit)) field = any_float(in, lo, hi);
    };
    spoil(0, p.position.x, -1e8f, 1e8f);
    spoil(1, p.position.y, -1e8f, 1e8f);
    spoil(2, p.velocity.x, -1e7f, 1e7f);
    spoil(3, p.velocity.y, -1e7f, 1e7f);
    spoil(4, p.temperature, -1e4f, 1e4f);
    spoil(5, p.mass, -100.0f, 1e5f);
    spoil(6, p.gravity_mass, -100.0f, 1e5f);
    spoil(7, p.radius, -10.0f, 100.0f);
    spoil(8, p.gravity_scale, -10.0f, 10.0f);
    spoil(9, p.level_a, -2.0f, 2.0f);
    spoil(10, p.level_b, -2.0f, 2.0f);
    spoil(11, p.impact_stress, -10.0f, 100.0f);
    spoil(12, p.pressure, -10.0f, 100.0f);
    spoil(13, p.decay_timer, -10.0f, 400.0f);
    spoil(14, p.life_timer, -10.0f, 40.0f);
    spoil(15, p.reaction_timer, -10.0f, 10.0f);
    spoil(16, p.particle_gravity_accel.x, -1e6f, 1e6f);
    spoil(17, p.particle_gravity_accel.y, -1e6f, 1e6f);
    if (garbage & (1u << 18)) p.element = in.ConsumeIntegral<std::uint8_t>();
    if (garbage & (1u << 19)) p.state = static_cast<MatterState>(in.ConsumeIntegral<std::uint8_t>());
    if (garbage & (1u << 20)) {
        for (int k = 0; k < kCarriedSlots; ++k) {
            p.carried[k] = in.ConsumeIntegral<std::uint8_t>();
            p.carried_temperature[k] = any_float(in, -1e4f, 1e4f);
        }
    }
    if (garbage & (1u << 21)) {
        p.expired = in.ConsumeIntegral<std::uint8_t>();
        p.flag_a = in.ConsumeIntegral<std::uint8_t>();
        p.flag_b = in.ConsumeIntegral<std::uint8_t>();
        p.reaction_mark = in.ConsumeIntegral<std::uint16_t>();
        p.cooldown = in.ConsumeIntegral<std::uint32_t>();
        p.age = in.ConsumeIntegral<std::uint32_t>();
        in.ConsumeData(p.tail.data(), p.tail.size());
    }
    // Identities: 0 or one never issued; a record cannot name an identity
    // that another particle in the store already holds.
    if (garbage & (1u << 22)) p.id = in.ConsumeBool() ? 0 : (std::uint64_t{1} << 40) + in.ConsumeIntegral<std::uint32_t>();
    // A bond table entry of nowhere, and bond slots naming earlier records
    // (so that pairs can mirror) or arbitrary identities, with any rest length.
    if (garbage & (1u << 24)) p.bond_entry = in.ConsumeIntegral<std::uint32_t>();
    if (garbage & (1u << 23)) {
        for (Bond& b : r.slots) {
            if (!in.ConsumeBool()) continue;
            b.partner_id = (!ids.empty() && in.ConsumeBool())
                               ? ids[in.ConsumeIntegralInRange<std::size_t>(0, ids.size() - 1)]
                               : in.ConsumeIntegral<std::uint64_t>();
            b.rest_length = in.ConsumeBool() ? in.ConsumeFloatingPointInRange<float>(8.0f, 12.0f) : any_float(in, -20.0f, 20.0f);
        }
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    reset_process_state();
    reset_random();
    set_up(in);
    const int steps = in.ConsumeIntegralInRange<int>(1, 3);
    const Rect world = current_simulation_area();

    Simulation sim;
    sim.world = world;
    std::vector<std::uint64_t> ids;
    while (in.remaining_bytes() > 0 && ids.size() < kMaxRecords) {
        Record r = record(in, world, ids);
        if (!sim.add(r.particle)) continue;
        Particle& added = sim.particles.back();
        ids.push_back(added.id);
        // As a scene file's slots enter: checked, then given an entry.
        repair_bond_slots(added, r.slots);
        if (std::any_of(r.slots.begin(), r.slots.end(), [](const Bond& b) { return b.partner_id != 0; })) {
            sim.bonds.writable(added) = r.slots;
        }
    }
    for (int k = 0; k < steps; ++k) {
        choose_quality_and_step(sim, world, kStepDt);
        const std::string fault = validate(sim);
        if (!fault.empty()) {
            std::fprintf(stderr, "after step %d of %d: %s\n", k + 1, steps, fault.c_str());
            std::abort();
        }
    }
    return 0;
}
