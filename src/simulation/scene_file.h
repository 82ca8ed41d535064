#pragma once
// A scene in bytes: the saved file, and (without the file header) the undo
// history's snapshots. The scene is the particles with every field, their
// bond slots, the identity counter, the grid's build count (it seeds the
// pair sampling), the random generator's state and the settings; the
// application adds sections of its own (menu slots, view).
//
// Layout, every number little-endian, written field by field:
//   header    "GCSCENE" and a zero byte, u32 format version (2), u64 length
//             of the sections that follow, u32 CRC-32 of those sections
//   sections  one after another, each a four-letter tag, a u64 payload
//             length and the payload:
//     "SETT"  the settings, field by field (43 bytes)
//     "SEQN"  u64 identity counter, u64 grid build count, u64 generator
//             state, u64 generator increment
//     "PART"  u64 particle count, u32 record length (124), one record each
//     "BOND"  u64 entry count; per particle with bonds, in array order: u32
//             index, u8 mask of the used slots, then per used slot its u64
//             partner identity and f32 rest length
//     "THMB"  optional, from version 2 on: a small PNG picture of the scene
//             (scene_thumbnail.h)
//     other   the application's sections, handed back as they are
// Version 1 files (no "THMB" section) still load. Each tag appears once; at
// most 64 sections beside SETT, SEQN, PART and BOND ("THMB" among them). A
// file is at most 512 MB long.
//
// Decoding treats the bytes as untrusted and takes time linear in them:
// every length, count, value and the checksum are checked, every record goes
// through `repair_particle` (as `Simulation::add` does), and anything wrong
// refuses the whole scene with a message. What can be mended is mended the
// way the end of a step would: particles marked expired and photons beyond
// the cap go, and bonds that are not sound on both ends are dropped from
// both (core/repair.h). Nothing of the running simulation is touched until
// the caller installs a decoded scene, which passes `validate` from then on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/particle.h"
#include "core/random.h"
#include "core/rect.h"
#include "core/settings.h"
#include "simulation/simulation.h"

namespace graincove {

/// The version written; every version from kOldestSceneFormatVersion on is read.
inline constexpr std::uint32_t kSceneFormatVersion = 2;
inline constexpr std::uint32_t kOldestSceneFormatVersion = 1;
inline constexpr std::size_t kSceneHeaderBytes = 24;
/// Largest scene file read, header included: above every scene of 1,000,000
/// particles (about 230 MB with every bond slot used).
inline constexpr std::size_t kMaxSceneFileBytes = std::size_t{512} << 20;
/// Sections a scene may carry beside the library's own: the application's
/// and those of later formats. Beyond that a file is refused (its sections
/// would be kept in memory and handed on for nothing).
inline constexpr std::size_t kMaxAppSceneSections = 64;
/// Bytes of one particle record in the "PART" section (every field but the
/// bond slots and their table entry).
inline constexpr std::size_t kParticleRecordBytes = 124;
/// File name extension of saved scenes.
inline constexpr std::string_view kSceneExtension = ".gcscene";

/// What a scene carries beside its particles: the counters and the generator
/// that decide how the run goes on, and the settings.
struct SceneGlobals {
    std::uint64_t next_particle_id = 1;
    /// Builds of the simulation's grid so far (`SpatialGrid::generation`).
    std::uint64_t grid_generation = 0;
    RandomState random;
    SimSettings settings;
    constexpr bool operator==(const SceneGlobals&) const = default;
};

/// The identity counter, generator state and settings of the process and
/// the grid build count of `simulation`, as they are now.
SceneGlobals current_scene_globals(const Simulation& simulation);

/// A section the application owns: a four-letter tag (letters and digits)
/// that is none of the library's, and its payload.
struct SceneSection {
    std::array<char, 4> tag{};
    std::vector<std::uint8_t> payload;
};

/// A decoded scene, not yet in force.
struct Scene {
    std::vector<Particle> particles;  ///< repaired, identities unique
    BondTable bonds;                  ///< their bond slots, checked as repair checks them
    SceneGlobals globals;
    std::vector<SceneSection> sections;  ///< the application's, in their order
};

struct SceneDecode {
    Scene scene;
    std::string error;  ///< empty when the scene was accepted
    bool ok() const { return error.empty(); }
};

/// The sections of a scene: `simulation`'s particles and bond slots with
/// `globals`, then `app_sections` (at most `kMaxAppSceneSections`, each tag
/// once and none of the library's).
std::vector<std::uint8_t> encode_scene_sections(const Simulation& simulation, const SceneGlobals& globals,
                                                std::span<const SceneSection> app_sections = {});

/// Puts the file header (magic, version, length, CRC-32) before `sections`.
std::vector<std::uint8_t> seal_scene_file(std::span<const std::uint8_t> sections);

/// A whole scene file: `seal_scene_file` of `encode_scene_sections`.
std::vector<std::uint8_t> encode_scene_file(const Simulation& simulation, const SceneGlobals& globals,
                                            std::span<const SceneSection> app_sections = {});

/// What the 24-byte file header says.
struct SceneHeader {
    std::uint32_t version = kSceneFormatVersion;
    std::uint64_t length = 0;  ///< bytes of the sections that follow
    std::uint32_t checksum = 0;
};

struct SceneHeaderDecode {
    SceneHeader header;
    std::string error;  ///< empty when the header was accepted
    bool ok() const { return error.empty(); }
};

/// Judges a file by its first `kSceneHeaderBytes` bytes (`head` may hold
/// more; fewer refuse it): a file that is not a graincove scene, has
/// another format version, or whose sections would take it past
/// `kMaxSceneFileBytes` is refused before anything else is read.
SceneHeaderDecode decode_scene_header(std::span<const std::uint8_t> head);

/// Decodes sections (no file header). The particle array is reserved for at
/// least `capacity` particles, so that installing it keeps the store's
/// room to grow.
SceneDecode decode_scene_sections(std::span<const std::uint8_t> sections, std::size_t capacity = 0);

/// Decodes a whole file: header (`decode_scene_header`), length and
/// checksum, then the sections.
SceneDecode decode_scene_file(std::span<const std::uint8_t> file, std::size_t capacity = 0);

/// Puts a decoded scene in force: the settings, the identity counter and
/// the generator state of the process, and the particles and grid build
/// count of `simulation`, whose world becomes `world` (the simulation area
/// of the scene's canvas in the window as it is now) and whose grid is
/// rebuilt for them; the app sections are left in `scene`. The window may
/// be smaller than the one the scene was saved in, so particles outside
/// `world` meet its border as at the end of a step: a Wall moves them in,
/// a Void takes them (and their bonds).
void install_scene(Simulation& simulation, Scene& scene, const Rect& world);

}  // namespace graincove
