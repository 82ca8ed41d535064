// The scene codec: a saved scene comes back with every field, and the run
// goes on as if it had never been saved; a damaged or crafted file is
// refused with a message and leaves the process as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/create.h"
#include "core/random.h"
#include "core/repair.h"
#include "core/settings.h"
#include "elements/element.h"
#include "simulation/byte_stream.h"
#include "simulation/crc32.h"
#include "simulation/digest.h"
#include "simulation/quality.h"
#include "simulation/scene_file.h"
#include "simulation/scene_thumbnail.h"
#include "simulation/simulation.h"
#include "test_scene.h"
#include "simulation/step.h"

namespace graincove {
namespace {

// A quiet NaN planted in records: repair must replace it, and a position holding it must get the
// file refused.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using Bytes = std::vector<std::uint8_t>;

// Every test starts from reset process state and a reset generator, so settings, identity counter
// and draws left by an earlier test cannot leak into digests or globals.
class SceneFile : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
};

// The shared test scene, with neutrons on their way to decay (the
// generator's state matters) and its world.
void build_scene(Simulation& sim) {
    // The world is set before the shared scene is built. The round trip later installs into this
    // same `sim.world`.
    sim.world = {0.0f, 0.0f, 320.0f, 240.0f};
    testing::build_test_scene(sim);
    testing::add_block(sim, el::Neutron, 290, 60, 2, 1, 22);
}

// Steps at the fixed `kStepDt` through the quality chooser. The reference run and the saved run go
// through the same path, so their digests can be compared step for step.
void run_steps(Simulation& sim, int steps) {
    for (int k = 0; k < steps; ++k) choose_quality_and_step(sim, sim.world, kStepDt);
}

// True as soon as one particle holds a bond. Tests use it to make sure the bond section actually
// carries data before a file is written.
bool any_bond(const Simulation& sim) {
    for (const Particle& p : sim.particles) {
        if (sim.bonds.has_bond(p)) return true;
    }
    return false;
}

// Bytes of a file's sections, after the header.
std::span<std::uint8_t> sections_of(Bytes& file) { return std::span<std::uint8_t>(file).subspan(kSceneHeaderBytes); }

// Offset of the payload of section `tag` in `sections`, walking the
// documented layout (four-letter tag, u64 length, payload).
std::size_t payload_offset(std::span<const std::uint8_t> sections, std::string_view tag) {
    // Each section is a 4-byte tag, a little-endian u64 length at +4 and the payload at +12. A
    // section with a 43-byte payload at 0 puts the next tag at 55.
    std::size_t at = 0;
    // The walk needs a whole 12-byte header to remain, so a tail shorter than that ends it.
    while (at + 12 <= sections.size()) {
        const std::uint64_t length = load_le<std::uint64_t>(sections.data() + at + 4);
        // The tag is compared before the length is used, so a section is found even if its own
        // length has been spoiled.
        if (std::string_view(reinterpret_cast<const char*>(sections.data() + at), 4) == tag) return at + 12;
        at += 12 + static_cast<std::size_t>(length);
    }
    // The failure is recorded, and 0 is returned so the caller goes on indexing harmlessly; the
    // test still fails.
    ADD_FAILURE() << "no section " << tag;
    return 0;
}

// --- CRC-32 ------------------------------------------------------------------

// Bit by bit, straight from the polynomial.
std::uint32_t reference_crc32(std::span<const std::uint8_t> bytes) {
    // Starts from all ones; the result is complemented on return. This is why an empty input gives
    // 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        c ^= b;
        // Bytes are taken least significant bit first. When the low bit is set, the reflected
        // polynomial constant is folded in.
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

TEST(Crc32, MatchesTheCheckValueAndABitwiseComputation) {
    const std::string check = "123456789";
    // The standard check value of CRC-32 for the nine ASCII digits.
    EXPECT_EQ(crc32({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0xCBF43926u);
    EXPECT_EQ(crc32({}), 0u);
    // Every length around the eight-byte blocks, at odd starting offsets.
    Bytes data(80);
    // Bytes from i·131+7, kept to the low eight bits, so neighbouring bytes differ and no run of
    // equal bytes hides a table error.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131u + 7u);
    // Starting offsets 0, 1 and 2 with every length up to the end cover misaligned starts and each
    // remainder around the eight-byte blocks. ASSERT stops at the first mismatch and reports start
    // and length.
    for (std::size_t start = 0; start < 3; ++start) {
        for (std::size_t n = 0; n + start <= data.size(); ++n) {
            const std::span<const std::uint8_t> s(data.data() + start, n);
            ASSERT_EQ(crc32(s), reference_crc32(s)) << "start " << start << " length " << n;
        }
    }
}

// --- Round trip -----------------------------------------------------------------

struct RoundTripCase {
    const char* name;
    std::uint32_t border_mode;
    std::uint32_t particle_gravity;
    std::uint32_t gravity_mode;
    int steps_before;  ///< steps before saving
    int steps_after;   ///< steps after loading
};

// Same resets as `SceneFile`. The test resets again between its reference run and its saved run.
class SceneRoundTrip : public ::testing::TestWithParam<RoundTripCase> {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
    // Writes the case's three raw setting values and a fixed ambient temperature. It is called
    // before each build, so the reference run and the saved run step under identical settings.
    static void choose_settings(const RoundTripCase& c) {
        settings().border_mode = c.border_mode;
        settings().particle_gravity = c.particle_gravity;
        settings().gravity_mode = c.gravity_mode;
        settings().ambient_temperature = 50.0f;
    }
};

TEST_P(SceneRoundTrip, SaveClearLoadKeepsTheDigestAndTheRunGoesOnAsBefore) {
    const RoundTripCase& c = GetParam();

    // The run that never saves.
    choose_settings(c);
    // The run that is never saved steps the full `steps_before + steps_after`. Its digest is the
    // target for the run that is saved, loaded and continued.
    Simulation reference;
    build_scene(reference);
    run_steps(reference, c.steps_before + c.steps_after);
    const std::uint64_t never_saved = particle_digest(reference.particles, reference.bonds);

    // Resetting again makes the second run start from the same generator state and identity
    // counter as the reference. Without it the two digests would differ before any save.
    reset_process_state();
    reset_random();
    choose_settings(c);
    Simulation sim;
    build_scene(sim);
    run_steps(sim, c.steps_before);
    ASSERT_TRUE(any_bond(sim)) << "the scene should hold bonds when it is saved";
    const std::uint64_t before_saving = particle_digest(sim.particles, sim.bonds);
    // Globals taken from process state at save time. After install they must be back in force,
    // even though the settings and generator are disturbed below.
    const SceneGlobals globals = current_scene_globals(sim);
    // An application section with an arbitrary payload. The decoder must hand it back with its tag
    // and bytes unchanged.
    SceneSection view{{'V', 'I', 'E', 'W'}, {1, 2, 3, 250}};
    const Bytes file = encode_scene_file(sim, globals, std::span(&view, 1));

    // "Clear", then a process that has moved on: other settings, a used
    // generator, a counter further on.
    sim.clear();
    settings() = SimSettings{};
    for (int i = 0; i < 7; ++i) random_u32();
    // The extra Sand particle leaves `sim` non-empty. The digest check after install shows the
    // loaded scene replaces what was there rather than adding to it.
    sim.add(create_particle(el::Sand, 10.0f, 10.0f, 22.0f));

    // `kMaxParticles` is passed so the decoded particle vector is reserved up front; the capacity
    // check below relies on it.
    SceneDecode decoded = decode_scene_file(file, kMaxParticles);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.scene.globals, globals);
    ASSERT_EQ(decoded.scene.sections.size(), 1u);
    EXPECT_EQ(std::string_view(decoded.scene.sections[0].tag.data(), 4), "VIEW");
    EXPECT_EQ(decoded.scene.sections[0].payload, view.payload);
    EXPECT_GE(decoded.scene.particles.capacity(), kMaxParticles);
    // The decoded scene goes into `sim` with its globals. The digest and globals checks then show
    // both particles and process state were restored.
    install_scene(sim, decoded.scene, sim.world);

    EXPECT_EQ(particle_digest(sim.particles, sim.bonds), before_saving);
    EXPECT_EQ(current_scene_globals(sim), globals);
    // An empty string from `validate` means it found nothing to complain about in the installed
    // simulation.
    EXPECT_EQ(validate(sim), "");
    run_steps(sim, c.steps_after);
    // Matching the never-saved digest after more steps needs the generator, counter and settings
    // restored exactly, not just the particles.
    EXPECT_EQ(particle_digest(sim.particles, sim.bonds), never_saved);
}

// One case per border mode, each with a different gravity mode. The wrap case also turns on
// particle gravity with value 3.
INSTANTIATE_TEST_SUITE_P(Scenes, SceneRoundTrip,
                         ::testing::Values(RoundTripCase{"wall", kBorderWall, 0, kGravityNegative, 40, 80},
                                           RoundTripCase{"wrap_particle_gravity", kBorderWrap, 3, kGravityZero, 30, 40},
                                           RoundTripCase{"void_radial", kBorderVoid, 0, kGravityRadial, 25, 40}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST_F(SceneFile, EveryFieldOfARecordComesBack) {
    // Distinct values in every field, each inside its domain so that repair
    // keeps it: a field the record leaves out changes the digest.
    Simulation sim;
    sim.add(create_particle(el::Iron, 50.0f, 60.0f, 22.0f));
    sim.add(create_particle(el::Iron, 58.0f, 60.0f, 22.0f));
    sim.add(create_particle(el::Water, 80.0f, 60.0f, 22.0f));
    sim.add(create_particle(el::Iron, 50.0f, 68.0f, 22.0f));
    // `v` grows by 1.5 before each use, so every float field gets a different offset: the first
    // field of particle 0 gains 1.625, the next 3.125. Particle 1 starts at 18.125 after particle
    // 0's eleven fields.
    float v = 0.125f;
    for (Particle& p : sim.particles) {
        for (float* f : {&p.position.x, &p.position.y, &p.velocity.x, &p.velocity.y, &p.impact_stress, &p.pressure,
                         &p.particle_gravity_accel.x, &p.particle_gravity_accel.y, &p.decay_timer, &p.life_timer,
                         &p.reaction_timer}) {
            *f += (v += 1.5f);
        }
        p.radius = 3.25f, p.mass += 0.5f, p.gravity_mass += 0.25f, p.temperature = 33.5f;
        p.level_a = 0.375f, p.level_b = 1.0f, p.gravity_scale = -0.5f;
        p.seed = 0xA1B2C3D4u, p.cooldown = 7, p.age = 0xFFFFFFF0u, p.reaction_mark = 0xBEEF;
        p.flag_a = 1, p.flag_b = 1;
        p.carried = {el::Salt, kNoElement, el::CO2, el::Water};
        p.carried_temperature = {10.0f, 20.0f, 30.0f, 40.0f};
        p.tail = {1, 2, 3, 4, 5};
    }
    // Bonds are written from both ends with equal rest lengths: particle 0 slot 3 with particle 1
    // slot 0, and particle 0 slot 7 with particle 3 slot 5.
    sim.bonds.writable(sim.particles[0])[3] = {sim.particles[1].id, 8.5f};
    sim.bonds.writable(sim.particles[0])[7] = {sim.particles[3].id, 9.25f};
    sim.bonds.writable(sim.particles[1])[0] = {sim.particles[0].id, 8.5f};
    sim.bonds.writable(sim.particles[3])[5] = {sim.particles[0].id, 9.25f};
    // The digest covers particles and bonds, so any field or slot the codec drops or alters shows
    // up when the decoded digest is compared with it.
    const std::uint64_t digest = particle_digest(sim.particles, sim.bonds);
    const Bytes file = encode_scene_file(sim, current_scene_globals(sim));

    // 124-byte records: the documented layout, with the element byte at 60.
    const std::span<const std::uint8_t> sections(file.data() + kSceneHeaderBytes, file.size() - kSceneHeaderBytes);
    const std::size_t part = payload_offset(sections, "PART");
    // The PART payload opens with a u64 particle count (4), then a u32 record length, then records
    // from +12.
    EXPECT_EQ(load_le<std::uint64_t>(sections.data() + part), 4u);
    EXPECT_EQ(load_le<std::uint32_t>(sections.data() + part + 8), kParticleRecordBytes);
    // Record 2 is the Water particle. Its element byte sits at offset 60 of the record.
    EXPECT_EQ(sections[part + 12 + 2 * kParticleRecordBytes + 60], el::Water);
    // Bytes 32 to 39 of a record hold the particle identity, as a little-endian u64.
    EXPECT_EQ(load_le<std::uint64_t>(sections.data() + part + 12 + 32), sim.particles[0].id);

    SceneDecode decoded = decode_scene_file(file);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(particle_digest(decoded.scene.particles, decoded.scene.bonds), digest);
}

TEST_F(SceneFile, RecordsAreRepairedLikeAddedOnes) {
    Simulation sim;
    sim.add(create_particle(el::Sand, 50.0f, 60.0f, 22.0f));
    sim.add(create_particle(el::Stardust, 70.0f, 60.0f, 22.0f));
    sim.add(create_particle(el::Water, 90.0f, 60.0f, 22.0f));
    // NaN and an oversized component in one velocity. The checks below expect 0 for the NaN and
    // `kMaxRecordSpeed` for the oversized value.
    sim.particles[0].velocity = {kNaN, 3.0e9f};
    sim.particles[0].level_a = 7.0f;
    sim.particles[1].temperature = 5000.0f;
    // Identity 12345 was never issued by the counter, so decode must give this particle
    // `globals.next_particle_id` and advance the file's counter by one.
    sim.particles[1].id = 12345;  // never issued: a fresh identity
    sim.particles[2].temperature = kNaN;
    settings().ambient_temperature = -50.0f;  // the NaN temperature becomes the scene's ambient
    const SceneGlobals globals = current_scene_globals(sim);
    const Bytes file = encode_scene_file(sim, globals);

    // Repaired against the file's own counter and ambient temperature.
    std::vector<Particle> want = sim.particles;
    for (Particle& p : want) ASSERT_TRUE(repair_particle(p));
    // The process is reset before decoding. The expected values only match if decode repairs
    // against the file's globals rather than the process's current ones.
    reset_process_state();
    const SceneGlobals untouched = current_scene_globals(sim);

    SceneDecode decoded = decode_scene_file(file);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // The want side uses an empty `BondTable` because this scene has no bonds.
    EXPECT_EQ(particle_digest(decoded.scene.particles, decoded.scene.bonds), particle_digest(want, BondTable{}));
    EXPECT_EQ(decoded.scene.particles[0].velocity.x, 0.0f);
    EXPECT_EQ(decoded.scene.particles[0].velocity.y, kMaxRecordSpeed);
    EXPECT_EQ(decoded.scene.particles[1].temperature, 200.0f);
    EXPECT_EQ(decoded.scene.particles[1].id, globals.next_particle_id);
    EXPECT_EQ(decoded.scene.particles[2].temperature, -50.0f);
    EXPECT_EQ(decoded.scene.globals.next_particle_id, globals.next_particle_id + 1);
    // Decoding put nothing in force.
    EXPECT_EQ(current_scene_globals(sim), untouched);
}

// --- Refusals --------------------------------------------------------------------

struct Damage {
    const char* name;
    std::function<void(Bytes& file)> spoil;  ///< on the whole file
    bool reseal;                             ///< recompute length and checksum afterwards
    const char* message;                     ///< part of the refusal
};

// Offset of a section's payload in the whole file.
std::size_t in_file(Bytes& file, std::string_view tag) {
    // Adds the header size to a payload offset that was found within the sections, giving an
    // offset into the whole file.
    return kSceneHeaderBytes + payload_offset(sections_of(file), tag);
}

// Little-endian stores at a byte offset of the whole file. `put_f32` writes the float's bit
// pattern through `bit_cast`.
void put_u32(Bytes& file, std::size_t at, std::uint32_t v) { store_le(file.data() + at, v); }
void put_u64(Bytes& file, std::size_t at, std::uint64_t v) { store_le(file.data() + at, v); }
void put_f32(Bytes& file, std::size_t at, float v) { store_le(file.data() + at, std::bit_cast<std::uint32_t>(v)); }

// Record i of the particle section.
std::size_t record(Bytes& file, std::size_t i) { return in_file(file, "PART") + 12 + i * kParticleRecordBytes; }

// A distinct four-letter tag for each `i` below 62^3: "X" and three digits
// in base 62.
std::string numbered_tag(std::size_t i) {
    // With i = 63 the loop writes digit 1 at index 3, then digit 1 at index 2, then 0, giving
    // "X011".
    static constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string tag = "X000";
    for (int k = 3; k > 0; --k, i /= kDigits.size()) tag[static_cast<std::size_t>(k)] = kDigits[i % kDigits.size()];
    return tag;
}

// A section appended after the others.
void append_section(Bytes& file, std::string_view tag, const Bytes& payload) {
    // Appends tag, u64 length and payload after the last section, the layout `payload_offset`
    // walks. The header's length and checksum are left stale, so damages using this reseal.
    ByteWriter out(file);
    out.tag(tag);
    out.u64(payload.size());
    out.bytes(payload);
}

void remove_section(Bytes& file, std::string_view tag) {
    // The length is read 8 bytes before the payload. The erase runs from the tag (payload − 12) to
    // the payload's end, so the sections that follow stay aligned.
    const std::size_t payload = in_file(file, tag);
    const std::uint64_t length = load_le<std::uint64_t>(file.data() + payload - 8);
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(payload - 12),
               file.begin() + static_cast<std::ptrdiff_t>(payload + length));
}

// Drops the old header and seals the sections again. A spoil inside a section then passes the
// length and checksum checks and reaches the check it aims at.
Bytes resealed(const Bytes& file) { return seal_scene_file(std::span(file).subspan(kSceneHeaderBytes)); }

// Damages with `reseal` false must be caught by the header, length or checksum checks. Resealed
// ones get past those, so the decoder's own field, count, tag and bond checks must refuse them
// with the given message.
const Damage kDamages[] = {
    {"empty", [](Bytes& f) { f.clear(); }, false, "not a graincove scene"},
    {"magic", [](Bytes& f) { f[2] = 'X'; }, false, "not a graincove scene"},
    {"version", [](Bytes& f) { put_u32(f, 8, kSceneFormatVersion + 1); }, false, "format version 3"},
    {"version_zero", [](Bytes& f) { put_u32(f, 8, 0); }, false, "format version 0"},
    {"cut_short", [](Bytes& f) { f.pop_back(); }, false, "cut short"},
    {"trailing_byte", [](Bytes& f) { f.push_back(0); }, false, "bytes after its end"},
    {"flipped_bit", [](Bytes& f) { f[record(f, 1) + 5] ^= 0x10; }, false, "checksum"},
    {"gravity_mode", [](Bytes& f) { put_u32(f, in_file(f, "SETT") + 8, 9); }, true, "gravity mode 9"},
    {"canvas", [](Bytes& f) { put_f32(f, in_file(f, "SETT"), 1000.0f); }, true, "canvas size"},
    {"ambient", [](Bytes& f) { put_f32(f, in_file(f, "SETT") + 26, 23.0f); }, true, "ambient temperature"},
    {"switch", [](Bytes& f) { f[in_file(f, "SETT") + 20] = 2; }, true, "switch"},
    {"counter_zero", [](Bytes& f) { put_u64(f, in_file(f, "SEQN"), 0); }, true, "identity counter is 0"},
    {"even_increment", [](Bytes& f) { put_u64(f, in_file(f, "SEQN") + 24, 42); }, true, "increment is even"},
    {"too_many", [](Bytes& f) { put_u64(f, in_file(f, "PART"), kMaxParticles + 1); }, true, "more than 1000000"},
    {"record_length", [](Bytes& f) { put_u32(f, in_file(f, "PART") + 8, 100); }, true, "records of 100 bytes"},
    {"count_mismatch", [](Bytes& f) { put_u64(f, in_file(f, "PART"), 2); }, true, "does not match"},
    {"element", [](Bytes& f) { f[record(f, 1) + 60] = 200; }, true, "element code 200"},
    {"position", [](Bytes& f) { put_f32(f, record(f, 2) + 4, kNaN); }, true, "particle 2 has no usable position"},
    {"same_identity",
     [](Bytes& f) { put_u64(f, record(f, 3) + 32, load_le<std::uint64_t>(f.data() + record(f, 0) + 32)); }, true,
     "belongs to two particles"},
    {"no_bonds", [](Bytes& f) { remove_section(f, "BOND"); }, true, "no bond section"},
    {"settings_twice", [](Bytes& f) { append_section(f, "SETT", Bytes(43, 0)); }, true, "SETT appears twice"},
    {"app_section_twice", [](Bytes& f) { append_section(f, "VIEW", {}), append_section(f, "VIEW", {}); }, true,
     "VIEW appears twice"},
    {"tag", [](Bytes& f) { append_section(f, "V!EW", {}); }, true, "four letters"},
    {"section_length", [](Bytes& f) { put_u64(f, in_file(f, "BOND") - 8, 1u << 30); }, true, "claims"},
    {"bond_index", [](Bytes& f) { put_u32(f, in_file(f, "BOND") + 8, 99); }, true, "not there"},
    {"bond_partner_zero", [](Bytes& f) { put_u64(f, in_file(f, "BOND") + 13, 0); }, true, "identity 0"},
    {"bond_entries", [](Bytes& f) { put_u64(f, in_file(f, "BOND"), 1u << 20); }, true, "entry count"},
    {"header_cut", [](Bytes& f) { f.resize(kSceneHeaderBytes + 12 + 43 + 5); }, true, "header is cut short"},
    {"app_sections_beyond_the_cap",
     [](Bytes& f) {
         // `i` runs from 0 through the cap inclusive: one section more than
         // `kMaxAppSceneSections`, each with a distinct tag.
         for (std::size_t i = 0; i <= kMaxAppSceneSections; ++i) append_section(f, numbered_tag(i), {});
     },
     true, "more than 64 sections besides SETT, SEQN, PART and BOND"},
    {"header_claims_past_the_limit", [](Bytes& f) { put_u64(f, 12, kMaxSceneFileBytes - kSceneHeaderBytes + 1); },
     false, "more than any scene (512 MB a file)"},
};

// No fixture `SetUp`: the test resets process state and generator itself before building its
// scene.
class SceneRefusal : public ::testing::TestWithParam<Damage> {};

TEST_P(SceneRefusal, DamagedFileIsRefusedAndChangesNothing) {
    const Damage& d = GetParam();
    reset_process_state();
    reset_random();
    Simulation sim;
    // A 3×2 block of Iron, stepped twice so that bonds form and the BOND section carries entries
    // that bond damages can spoil.
    testing::add_block(sim, el::Iron, 100.0f, 100.0f, 3, 2, 22.0f);
    run_steps(sim, 2);  // bonds form
    ASSERT_TRUE(any_bond(sim));
    Bytes file = encode_scene_file(sim, current_scene_globals(sim));
    // The undamaged file must decode. The refusal below is then due to the spoil alone.
    ASSERT_TRUE(decode_scene_file(file).ok());

    d.spoil(file);
    if (d.reseal) file = resealed(file);
    // Process state moves on after encoding. `before` is taken afterwards, so any setting or draw
    // put in force by a refused decode would show in the comparison.
    settings().solver_quality = 3;
    for (int i = 0; i < 3; ++i) random_u32();
    const SceneGlobals before = current_scene_globals(sim);

    const SceneDecode decoded = decode_scene_file(file);
    EXPECT_FALSE(decoded.ok());
    // Only part of the message is matched, so the refusal can give more detail than the table
    // names.
    EXPECT_NE(decoded.error.find(d.message), std::string::npos) << "refusal: " << decoded.error;
    EXPECT_EQ(current_scene_globals(sim), before);
}

INSTANTIATE_TEST_SUITE_P(Damages, SceneRefusal, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST_F(SceneFile, SectionsOfTheApplicationComeBackInOrderAndUnknownOnesAreKept) {
    Simulation sim;
    sim.add(create_particle(el::Sand, 5.0f, 5.0f, 22.0f));
    // As many as a scene may carry: 64 (the refusals hold one more).
    std::vector<SceneSection> app = {{{'M', 'E', 'N', 'U'}, {9, 8, 7}}, {{'Z', 'Z', '9', '9'}, {}}};
    // Fills the list to exactly `kMaxAppSceneSections`, with MENU and ZZ99 among the tags. Payload
    // lengths cycle 0 to 4, so empty payloads are included.
    for (std::size_t i = 0; app.size() < kMaxAppSceneSections; ++i) {
        const std::string tag = numbered_tag(i);
        app.push_back({{tag[0], tag[1], tag[2], tag[3]}, Bytes(i % 5, static_cast<std::uint8_t>(i))});
    }
    // Encodes and decodes the sections without the file header, testing order and unknown tags
    // apart from sealing.
    SceneDecode decoded = decode_scene_sections(encode_scene_sections(sim, current_scene_globals(sim), app));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    ASSERT_EQ(decoded.scene.sections.size(), app.size());
    for (std::size_t i = 0; i < app.size(); ++i) {
        EXPECT_EQ(decoded.scene.sections[i].tag, app[i].tag) << i;
        EXPECT_EQ(decoded.scene.sections[i].payload, app[i].payload) << i;
    }
}

// The picture written into a file comes back byte for byte beside the
// scene; a file of the previous version (no picture) still loads with every
// particle; a picture that is no PNG, or too large, is dropped and the scene
// loads all the same.
TEST_F(SceneFile, ThumbnailRoundTripAndThePreviousVersionStillLoads) {
    Simulation sim;
    build_scene(sim);
    const std::uint64_t digest = particle_digest(sim.particles, sim.bonds);
    // The eight-byte PNG signature, followed by 300 filler bytes.
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 300; ++i) png.push_back(static_cast<std::uint8_t>(i * 7));
    const SceneSection sections[] = {{{'V', 'I', 'E', 'W'}, {1, 2}}, thumbnail_section(png)};
    const Bytes file = encode_scene_file(sim, current_scene_globals(sim), sections);
    // Offset 8 of the header holds the format version, where the version damages also write. A
    // file with a picture is expected to say 2.
    EXPECT_EQ(load_le<std::uint32_t>(file.data() + 8), 2u);

    SceneDecode decoded = decode_scene_file(file);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const std::optional<std::span<const std::uint8_t>> picture = scene_thumbnail(decoded.scene.sections);
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(std::equal(picture->begin(), picture->end(), png.begin(), png.end()));
    EXPECT_EQ(particle_digest(decoded.scene.particles, decoded.scene.bonds), digest);

    // Version 1, as the program wrote it before pictures: no "THMB".
    Bytes old = encode_scene_file(sim, current_scene_globals(sim), std::span(sections, 1));
    // The version word is rewritten to 1 without resealing, and the test still expects the file to
    // decode with every particle.
    put_u32(old, 8, 1);
    SceneDecode previous = decode_scene_file(old);
    ASSERT_TRUE(previous.ok()) << previous.error;
    EXPECT_FALSE(scene_thumbnail(previous.scene.sections).has_value());
    EXPECT_EQ(previous.scene.particles.size(), sim.particles.size());
    EXPECT_EQ(particle_digest(previous.scene.particles, previous.scene.bonds), digest);

    // Two pictures that must be dropped: a 9-byte buffer with a different signature, and one byte
    // over `kMaxThumbnailBytes`.
    for (const Bytes& bad : {Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, Bytes(kMaxThumbnailBytes + 1, 0x89)}) {
        Bytes big = bad;
        // The PNG signature is copied into the oversized buffer, so only its length disqualifies
        // it.
        if (big.size() > 8) std::copy(png.begin(), png.begin() + 8, big.begin());  // a PNG's start, but too long
        // The size test picks the signed oversized copy for the second case and the short non-PNG
        // for the first.
        const SceneSection odd[] = {thumbnail_section(bad.size() > 100 ? big : bad)};
        SceneDecode d = decode_scene_file(encode_scene_file(sim, current_scene_globals(sim), odd));
        ASSERT_TRUE(d.ok()) << d.error;
        EXPECT_FALSE(scene_thumbnail(d.scene.sections).has_value());
        EXPECT_EQ(d.scene.particles.size(), sim.particles.size());
    }
}

// The decoder's fuzz seeds (byte 0 odd: sections to seal; even: a whole
// file) are scenes in the current format. A seed the decoder refuses leaves
// the fuzzer to find every check behind the refusal by chance.
TEST_F(SceneFile, FuzzSeedsAreScenesOfThisFormat) {
    int seeds = 0;
    // `GRAINCOVE_SCENE_SEEDS` names the seed directory. Every entry in it is treated as a seed.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(GRAINCOVE_SCENE_SEEDS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes seed{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(seed.empty()) << entry.path();
        const std::span<const std::uint8_t> rest = std::span(seed).subspan(1);
        // An odd first byte means the rest is sections to seal with a fresh header. An even one
        // means the rest is already a whole file.
        const Bytes file = (seed[0] & 1) ? seal_scene_file(rest) : Bytes(rest.begin(), rest.end());
        const SceneDecode decoded = decode_scene_file(file);
        EXPECT_TRUE(decoded.ok()) << entry.path() << ": " << decoded.error;
        ++seeds;
    }
    // Requires at least one seed, so an empty directory fails instead of passing vacuously.
    EXPECT_GE(seeds, 1);
}

// --- Hostile scenes: accepted, and sound the moment they are installed ---------
//
// Each case spoils a sound scene in a way a hand-made file can, saves it,
// loads it and installs it: `validate` must accept the simulation before
// any step, and what was mended must be mended as documented (bonds that
// are not sound on both ends are dropped from both).

constexpr Rect kHostileWorld{0.0f, 0.0f, 320.0f, 240.0f};
constexpr float kLattice = 9.6f;  // 1.2 x the contact distance of two Iron particles

// A row of five Iron particles (0..4) at lattice spacing, each bonded to
// its neighbours, then Water (5) and Sand (6).
void build_bonded_row(Simulation& sim) {
    // With four bonds held from both ends, the row uses 8 slots. The hostile expectations count
    // down from that: losing one bond leaves 6.
    sim.world = kHostileWorld;
    for (int k = 0; k < 5; ++k) sim.add(create_particle(el::Iron, 100.0f + kLattice * k, 100.0f, 22.0f));
    sim.add(create_particle(el::Water, 200.0f, 100.0f, 22.0f));
    sim.add(create_particle(el::Sand, 220.0f, 100.0f, 22.0f));
    for (std::size_t k = 0; k + 1 < 5; ++k) {
        Particle& a = sim.particles[k];
        Particle& b = sim.particles[k + 1];
        sim.bonds.writable(a)[1] = {b.id, kLattice};  // right neighbour in slot 1
        sim.bonds.writable(b)[0] = {a.id, kLattice};  // left neighbour in slot 0
    }
}

// The slot of particle `i` that names `partner` (spoils write through it).
Bond& slot_naming(Simulation& sim, std::size_t i, std::uint64_t partner) {
    // Yields the first slot of particle `i` whose partner is `partner`, so a spoil can overwrite
    // or clear it in place.
    for (Bond& b : sim.bonds.writable(sim.particles[i])) {
        if (b.partner_id == partner) return b;
    }
    ADD_FAILURE() << "particle " << i << " names no " << partner;
    // After recording the failure, a static dummy slot is returned, so the spoil's write lands
    // somewhere harmless.
    static Bond none;
    return none;
}

// Linear search by identity. It returns null when no particle has it, which the expectations use
// to check removal.
const Particle* with_id(const Simulation& sim, std::uint64_t id) {
    for (const Particle& p : sim.particles) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

// How many slots of particle `id` name `partner`.
int slots_naming(const Simulation& sim, std::uint64_t id, std::uint64_t partner) {
    // A particle that is gone names nothing, so the count is 0 rather than a failure.
    const Particle* p = with_id(sim, id);
    if (p == nullptr) return 0;
    const BondSlots& slots = sim.bonds.of(*p);
    return static_cast<int>(
        std::count_if(slots.begin(), slots.end(), [&](const Bond& b) { return b.partner_id == partner; }));
}

// Whether `a` and `b` are bonded, checked from both ends (validate has
// already said the ends agree).
bool bonded(const Simulation& sim, std::uint64_t a, std::uint64_t b) {
    // Exactly one slot on each side. A merged duplicate or a one-way bond does not count as
    // bonded.
    return slots_naming(sim, a, b) == 1 && slots_naming(sim, b, a) == 1;
}

// Counts slots with a non-zero partner over all particles, so each two-ended bond counts twice.
int used_slots(const Simulation& sim) {
    int n = 0;
    for (const Particle& p : sim.particles) {
        for (const Bond& b : sim.bonds.of(p)) n += b.partner_id != 0 ? 1 : 0;
    }
    return n;
}

using Ids = std::vector<std::uint64_t>;  // identities of the scene as built

struct Hostile {
    const char* name;
    std::function<void(Simulation&, const Ids&)> spoil;         ///< before saving
    std::function<void(const Simulation&, const Ids&)> expect;  ///< after installing
    // When true, the test skips its check that `validate` rejects the spoiled scene before saving.
    bool sound_as_saved = false;                                ///< `validate` accepts the spoiled scene itself
};

const Hostile kHostiles[] = {
    {"every_particle_expired",
     [](Simulation& s, const Ids&) {
         // With every particle expired, nothing should survive install: no particles and an empty
         // bond table.
         for (Particle& p : s.particles) p.expired = 1;
     },
     [](const Simulation& s, const Ids&) {
         EXPECT_EQ(s.count(), 0u);
         EXPECT_EQ(s.bonds.size(), 0u);
     }},
    {"one_bonded_particle_expired", [](Simulation& s, const Ids&) { s.particles[2].expired = 1; },
     [](const Simulation& s, const Ids& id) {
         EXPECT_EQ(s.count(), 6u);
         EXPECT_EQ(with_id(s, id[2]), nullptr);
         EXPECT_TRUE(bonded(s, id[0], id[1]));
         EXPECT_TRUE(bonded(s, id[3], id[4]));
         // Removing particle 2 takes its bonds to 1 and 3 with it, so 8 − 4 = 4 slots remain.
         EXPECT_EQ(used_slots(s), 4);
     }},
    {"slot_naming_a_particle_not_there",
     [](Simulation& s, const Ids&) {
         // Slot 4 of particle 0 names identity 9999, which no particle has. Install clears only
         // that slot, keeping the original 8.
         s.bonds.writable(s.particles[0])[4] = {9999, kLattice};
     },
     [](const Simulation& s, const Ids& id) {
         EXPECT_EQ(slots_naming(s, id[0], 9999), 0);
         EXPECT_TRUE(bonded(s, id[0], id[1]));
         EXPECT_EQ(used_slots(s), 8);
     }},
    {"same_partner_in_two_slots",
     [](Simulation& s, const Ids& id) {
         // Particle 1 already names particle 2 in slot 1. The second slot naming it is merged
         // away, leaving 8 slots.
         s.bonds.writable(s.particles[1])[5] = {id[2], kLattice};
     },
     [](const Simulation& s, const Ids& id) {
         EXPECT_TRUE(bonded(s, id[1], id[2]));  // merged into one slot
         EXPECT_EQ(used_slots(s), 8);
     }},
    {"bond_held_one_way", [](Simulation& s, const Ids& id) { slot_naming(s, 3, id[4]) = Bond{}; },
     [](const Simulation& s, const Ids& id) {
         EXPECT_EQ(slots_naming(s, id[4], id[3]), 0);
         EXPECT_TRUE(bonded(s, id[2], id[3]));
         EXPECT_EQ(used_slots(s), 6);
     }},
    {"bonded_to_itself", [](Simulation& s, const Ids& id) { slot_naming(s, 0, id[1]).partner_id = id[0]; },
     [](const Simulation& s, const Ids& id) {
         EXPECT_EQ(slots_naming(s, id[0], id[0]), 0);
         // Particle 0 now names itself instead of 1. The self-bond goes, and so does 1's slot
         // naming 0, leaving 6.
         EXPECT_EQ(slots_naming(s, id[1], id[0]), 0);  // the partner's side goes too
         EXPECT_TRUE(bonded(s, id[1], id[2]));
         EXPECT_EQ(used_slots(s), 6);
     }},
    {"rest_lengths_disagree", [](Simulation& s, const Ids& id) { slot_naming(s, 1, id[2]).rest_length = 12.0f; },
     [](const Simulation& s, const Ids& id) {
         EXPECT_EQ(slots_naming(s, id[1], id[2]), 0);
         EXPECT_EQ(slots_naming(s, id[2], id[1]), 0);
         EXPECT_EQ(used_slots(s), 6);
     }},
    {"rest_lengths_within_the_tolerance",
     [](Simulation& s, const Ids& id) { slot_naming(s, 1, id[2]).rest_length = kLattice + 0.009f; },
     [](const Simulation& s, const Ids& id) {
         EXPECT_TRUE(bonded(s, id[1], id[2]));
         EXPECT_EQ(used_slots(s), 8);
     },
     true},
    {"molten_iron_with_bonds", [](Simulation& s, const Ids&) { s.particles[2].state = MatterState::Molten; },
     [](const Simulation& s, const Ids& id) {
         EXPECT_EQ(with_id(s, id[2])->state, MatterState::Molten);
         EXPECT_EQ(slots_naming(s, id[1], id[2]) + slots_naming(s, id[3], id[2]), 0);
         EXPECT_TRUE(bonded(s, id[0], id[1]));
         EXPECT_EQ(used_slots(s), 4);
     }},
    {"bond_between_two_elements", [](Simulation& s, const Ids&) { s.particles[4].element = el::Tungsten; },
     [](const Simulation& s, const Ids& id) {
         EXPECT_EQ(slots_naming(s, id[3], id[4]) + slots_naming(s, id[4], id[3]), 0);
         EXPECT_EQ(used_slots(s), 6);
     }},
    {"water_and_sand_bonded",
     [](Simulation& s, const Ids& id) {
         // A two-ended Water–Sand bond of rest length 16 is dropped whole; only the row's 8 slots
         // remain.
         s.bonds.writable(s.particles[5])[0] = {id[6], 16.0f};
         s.bonds.writable(s.particles[6])[0] = {id[5], 16.0f};
     },
     [](const Simulation& s, const Ids& id) {
         EXPECT_EQ(slots_naming(s, id[5], id[6]) + slots_naming(s, id[6], id[5]), 0);
         EXPECT_EQ(used_slots(s), 8);
     }},
    {"identity_not_yet_issued",
     // Sound in itself, but the counter never issued the identity: the
     // particle gets a fresh one, and the slot naming the old one is left
     // with no partner.
     [](Simulation& s, const Ids& id) {
         // Identity 2^40 was never issued, and particle 3's slot is pointed at it.
         s.particles[4].id = std::uint64_t{1} << 40;
         slot_naming(s, 3, id[4]).partner_id = s.particles[4].id;
     },
     [](const Simulation& s, const Ids& id) {
         EXPECT_EQ(s.count(), 7u);
         EXPECT_EQ(with_id(s, std::uint64_t{1} << 40), nullptr);
         EXPECT_EQ(slots_naming(s, id[3], std::uint64_t{1} << 40), 0);
         // The particle gets the counter's most recent identity, one below `next_particle_id`.
         // Particle 3's slot then names nobody, and the bond's loss leaves 6 slots.
         EXPECT_EQ(s.particles[4].id, runtime().next_particle_id.load() - 1);
         EXPECT_EQ(slots_naming(s, s.particles[4].id, id[3]), 0);
         EXPECT_EQ(used_slots(s), 6);
     },
     true},
    {"photons_beyond_the_cap",
     [](Simulation& s, const Ids&) {
         // Adds `kMaxPhotons` + 1 photons in rows of 250, one over the cap.
         for (std::size_t k = 0; k <= kMaxPhotons; ++k) {
             s.add(create_particle(el::Photon, 20.0f + static_cast<float>(k % 250), 20.0f + static_cast<float>(k / 250),
                                   22.0f));
         }
     },
     [](const Simulation& s, const Ids& id) {
         EXPECT_EQ(s.count_of(el::Photon), kMaxPhotons);
         // The test takes the first photon's identity to be one past the last built particle's.
         // That photon must be the one removed.
         EXPECT_EQ(with_id(s, id.back() + 1), nullptr);  // the earliest photon went, as under the step's cap
         EXPECT_EQ(used_slots(s), 8);
     }},
    {"outside_a_wall",
     [](Simulation& s, const Ids&) {
         // The border setting is changed during the spoil, so it is saved with the scene's globals
         // and is in force when install checks positions.
         settings().border_mode = kBorderWall;
         s.particles[6].position = {1000.0f, 100.0f};
         s.particles[6].velocity = {50.0f, 0.0f};
     },
     [](const Simulation& s, const Ids& id) {
         const Particle* sand = with_id(s, id[6]);
         ASSERT_NE(sand, nullptr);
         // Sand placed at x 1000 comes back against the right wall at `w − radius`, with its x
         // velocity reversed.
         EXPECT_EQ(sand->position, (Vec2{kHostileWorld.w - sand->radius, 100.0f}));
         EXPECT_EQ(sand->velocity.x, -50.0f);  // reflected, as the wall of the step reflects a cold solid
     }},
    {"outside_a_void",
     [](Simulation& s, const Ids&) {
         settings().border_mode = kBorderVoid;
         // Under a void border, Iron particle 4 placed outside the world is removed, and particle
         // 3's bond to it goes: 6 slots.
         s.particles[4].position = {400.0f, 100.0f};
     },
     [](const Simulation& s, const Ids& id) {
         EXPECT_EQ(with_id(s, id[4]), nullptr);
         EXPECT_EQ(slots_naming(s, id[3], id[4]), 0);
         EXPECT_EQ(used_slots(s), 6);
     }},
};

// Resets process state and generator, so the identities handed out by `build_bonded_row` are the
// same for every case.
class HostileScene : public ::testing::TestWithParam<Hostile> {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
};

TEST_P(HostileScene, IsSoundTheMomentItIsInstalled) {
    const Hostile& c = GetParam();
    Simulation saved;
    build_bonded_row(saved);
    // The unspoiled row must already pass `validate`, so anything mended later comes from the
    // spoil.
    ASSERT_EQ(validate(saved), "");
    Ids ids;
    // Identities are taken before spoiling, because spoils and install can change or remove them.
    // The expectations refer to the scene as built.
    for (const Particle& p : saved.particles) ids.push_back(p.id);
    c.spoil(saved, ids);
    if (!c.sound_as_saved) {
        ASSERT_NE(validate(saved), "") << "the spoiled scene should be one the step would mend";
    }
    const Bytes file = encode_scene_file(saved, current_scene_globals(saved));

    // Process state is reset before decoding, so the installed globals come only from the file.
    reset_process_state();
    SceneDecode decoded = decode_scene_file(file);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    Simulation sim;
    // Installed into `kHostileWorld`, the world whose bounds the wall and void cases test against.
    install_scene(sim, decoded.scene, kHostileWorld);
    EXPECT_EQ(validate(sim), "");
    c.expect(sim, ids);

    // Saved again, it comes back as it is.
    const std::uint64_t installed = particle_digest(sim.particles, sim.bonds);
    SceneDecode again = decode_scene_file(encode_scene_file(sim, current_scene_globals(sim)));
    ASSERT_TRUE(again.ok()) << again.error;
    install_scene(sim, again.scene, kHostileWorld);
    EXPECT_EQ(particle_digest(sim.particles, sim.bonds), installed);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileScene, ::testing::ValuesIn(kHostiles),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return info.param.name; });

}  // namespace
}  // namespace graincove
