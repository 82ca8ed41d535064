// libFuzzer target: the scene decoder on untrusted bytes. What it promises:
// - it never crashes; a refusal carries a message and leaves the process's
//   settings, identity counter and generator as they were;
// - installing an accepted scene puts its settings, counters and generator
//   in force, and it is sound at once: `validate` accepts the simulation
//   right after the install, before any step, and after every step;
// - an accepted scene encodes back to sections that decode to the same
//   particles (every field) and the same counters, generator and settings.
// The target aborts with the first broken promise.
//
// Input: byte 0 chooses how the rest is read. Even: the rest is a whole
// file, header and checksum as they stand (what a damaged file looks like).
// Odd: the rest is the sections, sealed with a correct header and checksum
// first, so that the fuzzer reaches the checks behind the checksum.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "controls/layout.h"
#include "core/random.h"
#include "core/settings.h"
#include "simulation/digest.h"
#include "simulation/quality.h"
#include "simulation/scene_file.h"
#include "simulation/simulation.h"

using namespace graincove;

namespace {

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    reset_process_state();
    reset_random();
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    const std::vector<std::uint8_t> file =
        (data[0] & 1) ? seal_scene_file(rest) : std::vector<std::uint8_t>(rest.begin(), rest.end());

    Simulation sim;
    const SceneGlobals before = current_scene_globals(sim);
    SceneDecode decoded = decode_scene_file(file);
    if (!decoded.ok()) {
        if (decoded.error.empty()) broken("refused without a message");
        if (current_scene_globals(sim) != before) broken("a refused scene changed the process: " + decoded.error);
        return 0;
    }
    if (current_scene_globals(sim) != before) broken("decoding put the scene in force");
    if (decoded.scene.particles.size() > kMaxParticles) broken("more particles than the store holds");

    const SceneGlobals scene_globals = decoded.scene.globals;
    install_scene(sim, decoded.scene, simulation_area_for(scene_globals.settings));
    const SceneGlobals loaded = current_scene_globals(sim);
    if (loaded != scene_globals) broken("installing did not put the scene's counters and settings in force");
    if (const std::string fault = validate(sim); !fault.empty()) broken("right after the install: " + fault);
    const std::uint64_t digest = particle_digest(sim.particles, sim.bonds);
    SceneDecode again = decode_scene_sections(encode_scene_sections(sim, loaded, decoded.scene.sections));
    if (!again.ok()) broken("an accepted scene does not decode again: " + again.error);
    if (particle_digest(again.scene.particles, again.scene.bonds) != digest || again.scene.globals != loaded) {
        broken("an accepted scene changes when it is encoded again");
    }

    for (int k = 0; k < 2; ++k) {
        choose_quality_and_step(sim, sim.world, kStepDt);
        const std::string fault = validate(sim);
        if (!fault.empty()) broken("after step " + std::to_string(k + 1) + ": " + fault);
    }
    return 0;
}
