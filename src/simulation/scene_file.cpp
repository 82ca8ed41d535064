// The scene codec.
//
// [SECTION] Particle record and bond slots
// [SECTION] Library sections
// [SECTION] Encoding
// [SECTION] Decoding

#include "simulation/scene_file.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "core/identity_map.h"
#include "core/repair.h"
#include "elements/element.h"
#include "physics/border.h"
#include "physics/removal.h"
#include "simulation/byte_stream.h"
#include "simulation/crc32.h"

namespace graincove {

namespace {

constexpr std::array<std::uint8_t, 8> kMagic{'G', 'C', 'S', 'C', 'E', 'N', 'E', 0};
constexpr std::size_t kSectionHeadBytes = 12;  // tag and u64 length
constexpr std::size_t kSettingsBytes = 43;
constexpr std::size_t kSequencesBytes = 32;
constexpr std::size_t kPartHeadBytes = 12;  // u64 count, u32 record length
constexpr std::size_t kBondSlotBytes = 12;  // u64 partner, f32 rest length

// The library's sections, in the order they are written. A section added to
// the format gets a row here, its writer in `append_scene_sections` and its
// reader in `decode_scene_sections`; the walk over the sections needs
// nothing more.
enum LibrarySection : std::size_t { kSettings, kSequences, kParticles, kBonds, kLibrarySectionCount };

struct LibrarySectionKind {
    std::string_view tag;
    std::string_view what;  ///< for "it has no ... section"
};

constexpr std::array<LibrarySectionKind, kLibrarySectionCount> kLibrarySections{{
    {"SETT", "settings"},
    {"SEQN", "counter"},
    {"PART", "particle"},
    {"BOND", "bond"},
}};

std::string tag_text(std::span<const std::uint8_t> tag) { return {reinterpret_cast<const char*>(tag.data()), 4}; }

}  // namespace

// =============================================================================
// [SECTION] Particle record and bond slots
// =============================================================================
// Every field of a particle but its bond slots goes through these two
// functions and nowhere else: a field added to `Particle` is added here
// (and to kParticleRecordBytes), and the round-trip test, which compares
// the digest of every field, fails until it is.

namespace {

void put_particle_record(BytePutter& out, const Particle& p) {
    out.f32(p.position.x), out.f32(p.position.y), out.f32(p.velocity.x), out.f32(p.velocity.y);
    out.f32(p.radius), out.f32(p.mass), out.f32(p.temperature), out.f32(p.level_a);
    out.u64(p.id);
    out.f32(p.impact_stress), out.f32(p.gravity_scale);
    out.f32(p.particle_gravity_accel.x), out.f32(p.particle_gravity_accel.y);
    out.u32(p.seed);
    out.u8(p.element), out.u8(static_cast<std::uint8_t>(p.state)), out.u8(p.expired), out.u8(p.flag_a);
    out.f32(p.pressure), out.f32(p.gravity_mass), out.f32(p.level_b);
    out.f32(p.decay_timer), out.f32(p.life_timer), out.f32(p.reaction_timer);
    out.u32(p.cooldown), out.u32(p.age);
    for (Element c : p.carried) out.u8(c);
    for (float t : p.carried_temperature) out.f32(t);
    out.u16(p.reaction_mark);
    out.u8(p.flag_b);
    for (std::uint8_t b : p.tail) out.u8(b);
}

// The record as stored, over a default particle (its bond slots empty);
// `repair_particle` judges it afterwards.
void take_particle_record(ByteTaker& in, Particle& p) {
    p.position.x = in.f32(), p.position.y = in.f32(), p.velocity.x = in.f32(), p.velocity.y = in.f32();
    p.radius = in.f32(), p.mass = in.f32(), p.temperature = in.f32(), p.level_a = in.f32();
    p.id = in.u64();
    p.impact_stress = in.f32(), p.gravity_scale = in.f32();
    p.particle_gravity_accel.x = in.f32(), p.particle_gravity_accel.y = in.f32();
    p.seed = in.u32();
    p.element = in.u8(), p.state = static_cast<MatterState>(in.u8()), p.expired = in.u8(), p.flag_a = in.u8();
    p.pressure = in.f32(), p.gravity_mass = in.f32(), p.level_b = in.f32();
    p.decay_timer = in.f32(), p.life_timer = in.f32(), p.reaction_timer = in.f32();
    p.cooldown = in.u32(), p.age = in.u32();
    for (Element& c : p.carried) c = in.u8();
    for (float& t : p.carried_temperature) t = in.f32();
    p.reaction_mark = in.u16();
    p.flag_b = in.u8();
    for (std::uint8_t& b : p.tail) b = in.u8();
}

std::uint8_t used_bond_slots(const BondSlots& slots) {
    std::uint8_t mask = 0;
    for (int k = 0; k < kBondSlots; ++k) {
        if (slots[static_cast<std::size_t>(k)].partner_id != 0) mask |= static_cast<std::uint8_t>(1u << k);
    }
    return mask;
}

// Bytes of a "BOND" entry: index, mask, then each used slot.
std::size_t bond_entry_bytes(std::uint8_t mask) {
    return 5 + kBondSlotBytes * static_cast<std::size_t>(std::popcount(mask));
}

// One entry of the "BOND" section; `mask` is non-zero.
void put_bond_slots(BytePutter& out, std::uint32_t index, std::uint8_t mask, const BondSlots& slots) {
    out.u32(index);
    out.u8(mask);
    for (int k = 0; k < kBondSlots; ++k) {
        if (!(mask & (1u << k))) continue;
        const Bond& b = slots[static_cast<std::size_t>(k)];
        out.u64(b.partner_id);
        out.f32(b.rest_length);
    }
}

}  // namespace

// =============================================================================
// [SECTION] Library sections
// =============================================================================

namespace {

void put_settings(ByteWriter& out, const SimSettings& s) {
    out.f32(s.canvas_width), out.f32(s.canvas_height);
    out.u32(s.gravity_mode), out.u32(s.border_mode), out.u32(s.cull_physics);
    out.u8(s.density_drag ? 1 : 0), out.u8(s.perfect_elasticity ? 1 : 0);
    out.u32(s.particle_gravity);
    out.f32(s.ambient_temperature);
    out.u32(s.solver_quality), out.u32(s.solid_bonds), out.u32(s.pressure_temp);
    out.u8(s.pressure_prevention ? 1 : 0);
}

// A stored switch: 0 or 1, nothing else.
std::optional<bool> take_switch(ByteReader& in) {
    const std::uint8_t v = in.u8();
    if (v > 1) return std::nullopt;
    return v == 1;
}

// The settings as stored, or the first value no menu can choose.
std::string take_settings(std::span<const std::uint8_t> payload, SimSettings& s) {
    if (payload.size() != kSettingsBytes) {
        return "the settings section holds " + std::to_string(payload.size()) + " bytes, not " +
               std::to_string(kSettingsBytes);
    }
    ByteReader in(payload);
    s.canvas_width = in.f32(), s.canvas_height = in.f32();
    s.gravity_mode = in.u32(), s.border_mode = in.u32(), s.cull_physics = in.u32();
    const std::optional<bool> density_drag = take_switch(in), perfect_elasticity = take_switch(in);
    s.particle_gravity = in.u32();
    s.ambient_temperature = in.f32();
    s.solver_quality = in.u32(), s.solid_bonds = in.u32(), s.pressure_temp = in.u32();
    const std::optional<bool> pressure_prevention = take_switch(in);

    const bool canvas_known = std::any_of(kCanvasResolutions.begin(), kCanvasResolutions.end(), [&](const auto& r) {
        return r.width == s.canvas_width && r.height == s.canvas_height;
    });
    if (!canvas_known) return "the canvas size is not one of the ten resolutions";
    const auto out_of_range = [](std::string_view what, std::uint32_t v, std::uint32_t count) {
        return std::string(what) + " " + std::to_string(v) + " is not one of 0.." + std::to_string(count - 1);
    };
    if (s.gravity_mode >= kGravityLabels.size()) return out_of_range("gravity mode", s.gravity_mode, 4);
    if (s.border_mode >= kBorderLabels.size()) return out_of_range("border mode", s.border_mode, 3);
    if (s.cull_physics >= kCullLabels.size()) return out_of_range("cull physics", s.cull_physics, 4);
    if (s.particle_gravity >= kParticleGravityLabels.size()) {
        return out_of_range("particle gravity", s.particle_gravity, 6);
    }
    if (s.solver_quality >= kSolverLabels.size()) return out_of_range("physics solver", s.solver_quality, 5);
    if (s.solid_bonds >= kSolidBondLabels.size()) return out_of_range("solid bonds", s.solid_bonds, 5);
    if (s.pressure_temp >= kPressureTempLabels.size()) return out_of_range("pressure temp", s.pressure_temp, 5);
    if (std::find(kAmbientTemperatures.begin(), kAmbientTemperatures.end(), s.ambient_temperature) ==
        kAmbientTemperatures.end()) {
        return "the ambient temperature is not one of the seven choices";
    }
    if (!density_drag || !perfect_elasticity || !pressure_prevention) return "a switch setting is neither 0 nor 1";
    s.density_drag = *density_drag;
    s.perfect_elasticity = *perfect_elasticity;
    s.pressure_prevention = *pressure_prevention;
    return {};
}

void put_sequences(ByteWriter& out, const SceneGlobals& g) {
    out.u64(g.next_particle_id);
    out.u64(g.grid_generation);
    out.u64(g.random.state);
    out.u64(g.random.increment);
}

std::string take_sequences(std::span<const std::uint8_t> payload, SceneGlobals& g) {
    if (payload.size() != kSequencesBytes) {
        return "the counter section holds " + std::to_string(payload.size()) + " bytes, not " +
               std::to_string(kSequencesBytes);
    }
    ByteReader in(payload);
    g.next_particle_id = in.u64();
    g.grid_generation = in.u64();
    g.random.state = in.u64();
    g.random.increment = in.u64();
    if (g.next_particle_id == 0) return "the identity counter is 0 (identities start at 1)";
    // Far from wrapping: a fresh identity must never come back round to 0.
    if (g.next_particle_id > (std::uint64_t{1} << 62)) return "the identity counter is out of range";
    if ((g.random.increment & 1u) == 0) return "the random generator's increment is even";
    return {};
}

}  // namespace

// =============================================================================
// [SECTION] Encoding
// =============================================================================

SceneGlobals current_scene_globals(const Simulation& simulation) {
    return {runtime().next_particle_id.load(), simulation.grid.generation(), random_state(), settings()};
}

namespace {

// Starts a section; returns the offset of its length, patched by `end_section`.
std::size_t begin_section(ByteWriter& out, std::string_view tag) {
    out.tag(tag);
    const std::size_t at = out.size();
    out.u64(0);
    return at;
}

void end_section(ByteWriter& out, std::size_t length_at) { out.patch_u64(length_at, out.size() - (length_at + 8)); }

// Where the particles hold bonds: only those with a bond table entry.
struct BondCensus {
    std::uint64_t entries = 0;
    std::size_t bytes = 0;
};

BondCensus count_bonds(const std::vector<Particle>& particles, const BondTable& table) {
    BondCensus census;
    if (table.size() == 0) return census;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i, offsetof(Particle, bond_entry));
        const Particle& p = particles[i];
        if (p.bond_entry == kNoBondEntry) continue;
        const std::uint8_t mask = used_bond_slots(table.of(p));
        if (mask == 0) continue;
        ++census.entries;
        census.bytes += bond_entry_bytes(mask);
    }
    return census;
}

std::size_t app_section_bytes(std::span<const SceneSection> app_sections) {
    std::size_t n = 0;
    for (const SceneSection& s : app_sections) n += kSectionHeadBytes + s.payload.size();
    return n;
}

// Appends the sections to `bytes`, which grows exactly once: a million
// particles make some 130 MB, and a second allocation would copy them all.
void append_scene_sections(std::vector<std::uint8_t>& bytes, const Simulation& simulation, const SceneGlobals& globals,
                           std::span<const SceneSection> app_sections) {
    assert(app_sections.size() <= kMaxAppSceneSections);  // more would make a file no decoder takes
    const std::vector<Particle>& particles = simulation.particles;
    const BondCensus bonds = count_bonds(particles, simulation.bonds);
    const std::size_t records = particles.size() * kParticleRecordBytes;
    bytes.reserve(bytes.size() + 4 * kSectionHeadBytes + kSettingsBytes + kSequencesBytes + kPartHeadBytes + records +
                  8 + bonds.bytes + app_section_bytes(app_sections));
    ByteWriter out(bytes);

    std::size_t at = begin_section(out, kLibrarySections[kSettings].tag);
    put_settings(out, globals.settings);
    end_section(out, at);

    at = begin_section(out, kLibrarySections[kSequences].tag);
    put_sequences(out, globals);
    end_section(out, at);

    at = begin_section(out, kLibrarySections[kParticles].tag);
    out.u64(particles.size());
    out.u32(static_cast<std::uint32_t>(kParticleRecordBytes));
    BytePutter record = out.reserve_bytes(records);
    for (std::size_t i = 0; i < particles.size(); ++i) {
        prefetch_ahead(particles, i);
        put_particle_record(record, particles[i]);
    }
    end_section(out, at);

    at = begin_section(out, kLibrarySections[kBonds].tag);
    out.u64(bonds.entries);
    BytePutter entry = out.reserve_bytes(bonds.bytes);
    for (std::size_t i = 0; i < particles.size() && bonds.entries > 0; ++i) {
        const Particle& p = particles[i];
        if (p.bond_entry == kNoBondEntry) continue;
        const BondSlots& slots = simulation.bonds.of(p);
        const std::uint8_t mask = used_bond_slots(slots);
        if (mask != 0) put_bond_slots(entry, static_cast<std::uint32_t>(i), mask, slots);
    }
    end_section(out, at);

    for (const SceneSection& s : app_sections) {
        at = begin_section(out, {s.tag.data(), 4});
        out.bytes(s.payload);
        end_section(out, at);
    }
}

void put_file_header(BytePutter out, std::span<const std::uint8_t> sections) {
    for (std::uint8_t b : kMagic) out.u8(b);
    out.u32(kSceneFormatVersion);
    out.u64(sections.size());
    out.u32(crc32(sections));
}

}  // namespace

std::vector<std::uint8_t> encode_scene_sections(const Simulation& simulation, const SceneGlobals& globals,
                                                std::span<const SceneSection> app_sections) {
    std::vector<std::uint8_t> bytes;
    append_scene_sections(bytes, simulation, globals, app_sections);
    return bytes;
}

std::vector<std::uint8_t> seal_scene_file(std::span<const std::uint8_t> sections) {
    std::vector<std::uint8_t> file(kSceneHeaderBytes);
    ByteWriter(file).bytes(sections);
    put_file_header(BytePutter(file.data()), sections);
    return file;
}

std::vector<std::uint8_t> encode_scene_file(const Simulation& simulation, const SceneGlobals& globals,
                                            std::span<const SceneSection> app_sections) {
    std::vector<std::uint8_t> file(kSceneHeaderBytes);
    append_scene_sections(file, simulation, globals, app_sections);
    put_file_header(BytePutter(file.data()), std::span(file).subspan(kSceneHeaderBytes));
    return file;
}

// =============================================================================
// [SECTION] Decoding
// =============================================================================

namespace {

bool is_tag_character(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string take_particles(std::span<const std::uint8_t> payload, std::vector<Particle>& particles,
                           std::size_t capacity) {
    if (payload.size() < kPartHeadBytes) return "the particle section is cut short";
    ByteReader head(payload.first(kPartHeadBytes));
    const std::uint64_t count = head.u64();
    const std::uint32_t record_bytes = head.u32();
    if (record_bytes != kParticleRecordBytes) {
        return "particle records of " + std::to_string(record_bytes) + " bytes (this format has " +
               std::to_string(kParticleRecordBytes) + ")";
    }
    if (count > kMaxParticles) {
        return "it holds " + std::to_string(count) + " particles, more than " + std::to_string(kMaxParticles);
    }
    const std::size_t n = static_cast<std::size_t>(count);
    if (payload.size() - kPartHeadBytes != n * kParticleRecordBytes) {
        return "the particle section's length does not match its " + std::to_string(n) + " records";
    }
    particles.reserve(std::max(n, std::min(capacity, kMaxParticles + kMaxPhotons)));
    particles.resize(n);
    ByteTaker in(payload.data() + kPartHeadBytes);
    for (Particle& p : particles) take_particle_record(in, p);
    return {};
}

// The slots are held back until the records are repaired (which gives none
// of them a table entry), then checked and entered.
std::string take_bonds(std::span<const std::uint8_t> payload, std::size_t particle_count,
                       std::vector<std::pair<std::uint32_t, BondSlots>>& pending) {
    ByteReader in(payload);
    const std::uint64_t entries = in.u64();
    if (in.failed()) return "the bond section is cut short";
    // Each entry takes at least 5 + 12 bytes: a count beyond that is a lie.
    if (entries > in.remaining() / (5 + kBondSlotBytes)) return "the bond section's entry count is too large";
    pending.reserve(static_cast<std::size_t>(entries));
    std::int64_t previous = -1;
    for (std::uint64_t e = 0; e < entries; ++e) {
        const std::uint32_t index = in.u32();
        const std::uint8_t mask = in.u8();
        if (in.failed()) return "the bond section is cut short";
        if (index >= particle_count)
            return "bond slots for particle " + std::to_string(index) + ", which is not there";
        if (static_cast<std::int64_t>(index) <= previous) return "bond entries are not in particle order";
        if (mask == 0) return "a bond entry with no slot in use";
        previous = index;
        BondSlots& slots = pending.emplace_back(index, BondSlots{}).second;
        for (int k = 0; k < kBondSlots; ++k) {
            if (!(mask & (1u << k))) continue;
            Bond& b = slots[static_cast<std::size_t>(k)];
            b.partner_id = in.u64();
            b.rest_length = in.f32();
            if (in.failed()) return "the bond section is cut short";
            if (b.partner_id == 0) return "a bond slot in use names identity 0";
        }
    }
    if (in.remaining() != 0) return "the bond section has bytes after its last entry";
    return {};
}

// `repair_particle` takes fresh identities from the process counter and reads
// the ambient temperature of the settings: while a scene is decoded both are
// the scene's own, and afterwards the process's again.
class SceneValuesInForce {
public:
    SceneValuesInForce(std::uint64_t next_id, float ambient)
            : saved_id_(runtime().next_particle_id.load()), saved_ambient_(settings().ambient_temperature) {
        runtime().next_particle_id.store(next_id);
        settings().ambient_temperature = ambient;
    }
    ~SceneValuesInForce() {
        runtime().next_particle_id.store(saved_id_);
        settings().ambient_temperature = saved_ambient_;
    }
    SceneValuesInForce(const SceneValuesInForce&) = delete;
    SceneValuesInForce& operator=(const SceneValuesInForce&) = delete;

private:
    std::uint64_t saved_id_;
    float saved_ambient_;
};

std::string repair_particles(std::vector<Particle>& particles, SceneGlobals& globals) {
    SceneValuesInForce in_force(globals.next_particle_id, globals.settings.ambient_temperature);
    for (std::size_t i = 0; i < particles.size(); ++i) {
        Particle& p = particles[i];
        if (p.element >= kElementCount) {
            return "particle " + std::to_string(i) + " has element code " + std::to_string(p.element) +
                   ", which is no element";
        }
        if (!repair_particle(p)) return "particle " + std::to_string(i) + " has no usable position";
    }
    // Repair may have handed out fresh identities.
    globals.next_particle_id = runtime().next_particle_id.load();
    return {};
}

// Identities are unique in a sound scene. Particles are appended with rising
// identities and compaction keeps their order, so the array is usually
// sorted already and one pass tells.
std::string check_unique_identities(const std::vector<Particle>& particles) {
    bool rising = true;
    for (std::size_t i = 1; i < particles.size() && rising; ++i) rising = particles[i - 1].id < particles[i].id;
    if (rising) return {};
    std::vector<std::uint64_t> ids(particles.size());
    std::transform(particles.begin(), particles.end(), ids.begin(), [](const Particle& p) { return p.id; });
    std::sort(ids.begin(), ids.end());
    const auto twice = std::adjacent_find(ids.begin(), ids.end());
    if (twice != ids.end()) return "identity " + std::to_string(*twice) + " belongs to two particles";
    return {};
}

SceneDecode refused(std::string why) {
    SceneDecode d;
    d.error = std::move(why);
    return d;
}

// The payloads of the library's sections by kind.
using LibraryPayloads = std::array<std::optional<std::span<const std::uint8_t>>, kLibrarySectionCount>;

std::size_t library_section(std::string_view tag) {
    for (std::size_t k = 0; k < kLibrarySectionCount; ++k) {
        if (kLibrarySections[k].tag == tag) return k;
    }
    return kLibrarySectionCount;
}

// "SETT, SEQN, PART and BOND".
std::string library_tags() {
    std::string list;
    for (std::size_t k = 0; k < kLibrarySectionCount; ++k) {
        if (k > 0) list += k + 1 == kLibrarySectionCount ? " and " : ", ";
        list += kLibrarySections[k].tag;
    }
    return list;
}

// One walk over the sections, each looked at once: the library's payloads
// by kind, the others copied into `app` in their order. A tag seen before
// is found in a set, and the others are capped, so a file of many small
// sections costs no more than its length.
std::string walk_sections(std::span<const std::uint8_t> sections, LibraryPayloads& library,
                          std::vector<SceneSection>& app) {
    std::unordered_set<std::uint32_t> seen;
    ByteReader in(sections);
    while (in.remaining() > 0) {
        if (in.remaining() < kSectionHeadBytes) return "a section header is cut short";
        const std::span<const std::uint8_t> tag = in.bytes(4);
        const std::uint64_t length = in.u64();
        if (!std::all_of(tag.begin(), tag.end(), is_tag_character)) return "a section tag is not four letters";
        const std::string name = tag_text(tag);
        if (length > in.remaining()) {
            return "section " + name + " claims " + std::to_string(length) + " bytes but " +
                   std::to_string(in.remaining()) + " remain";
        }
        const std::span<const std::uint8_t> payload = in.bytes(static_cast<std::size_t>(length));
        if (!seen.insert(load_le<std::uint32_t>(tag.data())).second) return "section " + name + " appears twice";
        const std::size_t kind = library_section(name);
        if (kind < kLibrarySectionCount) {
            library[kind] = payload;
            continue;
        }
        if (app.size() == kMaxAppSceneSections) {
            return "it has more than " + std::to_string(kMaxAppSceneSections) + " sections besides " + library_tags();
        }
        SceneSection& s = app.emplace_back();
        std::copy(tag.begin(), tag.end(), s.tag.begin());
        s.payload.assign(payload.begin(), payload.end());
    }
    for (std::size_t k = 0; k < kLibrarySectionCount; ++k) {
        if (!library[k]) return "it has no " + std::string(kLibrarySections[k].what) + " section";
    }
    return {};
}

// What the end of a step leaves and a scene from outside may lack: no
// particle marked expired (it would go at the end of the step; a record that
// says so is taken at its word), at most 10,000 photons (the earliest beyond
// go, as under the step's cap) and bonds sound on both ends.
void settle_particles(std::vector<Particle>& particles, BondTable& bonds, IdentityMap& map) {
    const ParticleTally tally = tally_particles(particles);
    cap_photons(particles, &bonds, kMaxPhotons, tally.live_photons, true);
    repair_bonds(particles, bonds, map);
}

}  // namespace

SceneDecode decode_scene_sections(std::span<const std::uint8_t> sections, std::size_t capacity) {
    SceneDecode result;
    Scene& scene = result.scene;
    LibraryPayloads library;
    std::string why = walk_sections(sections, library, scene.sections);
    if (why.empty()) why = take_settings(*library[kSettings], scene.globals.settings);
    if (why.empty()) why = take_sequences(*library[kSequences], scene.globals);
    if (why.empty()) why = take_particles(*library[kParticles], scene.particles, capacity);
    std::vector<std::pair<std::uint32_t, BondSlots>> pending_bonds;
    if (why.empty()) why = take_bonds(*library[kBonds], scene.particles.size(), pending_bonds);
    if (why.empty()) why = repair_particles(scene.particles, scene.globals);
    if (why.empty()) {
        scene.bonds.reserve(pending_bonds.size());
        for (auto& [index, slots] : pending_bonds) {
            Particle& p = scene.particles[index];
            repair_bond_slots(p, slots);
            if (used_bond_slots(slots) != 0) scene.bonds.writable(p) = slots;
        }
    }
    if (why.empty()) why = check_unique_identities(scene.particles);
    if (!why.empty()) return refused(std::move(why));
    IdentityMap map;
    settle_particles(scene.particles, scene.bonds, map);
    return result;
}

SceneHeaderDecode decode_scene_header(std::span<const std::uint8_t> head) {
    SceneHeaderDecode result;
    if (head.size() < kSceneHeaderBytes || !std::equal(kMagic.begin(), kMagic.end(), head.begin())) {
        result.error = "it is not a graincove scene";
        return result;
    }
    ByteReader in(head.subspan(kMagic.size(), kSceneHeaderBytes - kMagic.size()));
    SceneHeader& h = result.header;
    h.version = in.u32();
    h.length = in.u64();
    h.checksum = in.u32();
    if (h.version < kOldestSceneFormatVersion || h.version > kSceneFormatVersion) {
        result.error = "it has format version " + std::to_string(h.version) + "; this graincove reads versions " +
                       std::to_string(kOldestSceneFormatVersion) + " to " + std::to_string(kSceneFormatVersion);
    } else if (h.length > kMaxSceneFileBytes - kSceneHeaderBytes) {
        result.error = "it claims " + std::to_string(h.length) + " bytes of sections, more than any scene (" +
                       std::to_string(kMaxSceneFileBytes >> 20) + " MB a file)";
    }
    return result;
}

SceneDecode decode_scene_file(std::span<const std::uint8_t> file, std::size_t capacity) {
    const SceneHeaderDecode head = decode_scene_header(file);
    if (!head.ok()) return refused(head.error);
    const std::uint64_t length = head.header.length;
    const std::span<const std::uint8_t> sections = file.subspan(kSceneHeaderBytes);
    if (length > sections.size()) {
        return refused("it is cut short: " + std::to_string(sections.size()) + " of " + std::to_string(length) +
                       " bytes are there");
    }
    if (length < sections.size()) return refused("it has bytes after its end");
    if (crc32(sections) != head.header.checksum) return refused("its checksum does not match: the file is damaged");
    return decode_scene_sections(sections, capacity);
}

namespace {

// Between steps a Wall border holds every centre inside the world and a Void
// none outside it; the world is that of the window now, which may be smaller
// than the one the scene was saved in. Only the particles outside are
// touched, as the end of a step would touch them, so a scene saved in the
// same window comes back bit for bit.
void meet_border(Scene& scene, const Rect& world, IdentityMap& map) {
    const SimSettings& s = scene.globals.settings;
    if (s.border_mode == kBorderWall) {
        const BorderOperation wall = border_for(s, world);
        for (Particle& p : scene.particles) {
            if (!world.contains(p.position)) apply_border(p, wall);
        }
    } else if (s.border_mode == kBorderVoid) {
        if (final_compaction(scene.particles, &scene.bonds, kMaxPhotons, true, world) > 0) {
            repair_bonds(scene.particles, scene.bonds, map);
        }
    }
}

}  // namespace

void install_scene(Simulation& simulation, Scene& scene, const Rect& world) {
    meet_border(scene, world, simulation.identity_map);
    settings() = scene.globals.settings;
    runtime().next_particle_id.store(scene.globals.next_particle_id);
    set_random_state(scene.globals.random);
    simulation.particles.swap(scene.particles);
    scene.particles = {};  // the replaced particles are freed now, not with the scene
    simulation.bonds = std::move(scene.bonds);
    scene.bonds = BondTable{};
    simulation.identity_map_valid = false;
    simulation.world = world;
    // Built for the hover pick; the count goes on from the scene's own.
    simulation.grid.build(simulation.particles, simulation.world, settings().border_mode == kBorderWrap);
    simulation.grid.set_generation(scene.globals.grid_generation);
}

}  // namespace graincove
