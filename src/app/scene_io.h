#pragma once
// What the program adds to the library's scene file, and the files
// themselves: the "VIEW" section (menu slots and view), file names from the
// clock, whole-file reading and writing through a temporary file. No
// window: the frame loop's save, load and screenshot actions (session.h)
// are built on these.

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls/history.h"
#include "core/settings.h"
#include "core/vec2.h"
#include "simulation/scene_file.h"

namespace graincove {

// =============================================================================
// The program's section
// =============================================================================

/// What the "VIEW" section holds: the twelve menu slots, the camera target
/// (world units) and zoom.
struct SavedView {
    MenuSlots slots{};
    Vec2 camera_target;
    float camera_zoom = 1.0f;
};

inline constexpr std::array<char, 4> kViewTag{'V', 'I', 'E', 'W'};

/// The menu slots that show `s`: each slot holds the stored value of its
/// setting, the canvas and ambient slots the index of their table entry.
MenuSlots slots_for_settings(const SimSettings& s);

/// u8 x 12 slots, f32 target x, f32 target y, f32 zoom.
SceneSection encode_view_section(const SavedView& view);

struct ViewDecode {
    SavedView view;
    std::string error;  ///< empty when accepted
};

/// Reads the "VIEW" section of a scene whose settings are `s`. The slots
/// must be those of `s`; the target and zoom must be finite and are then
/// brought into the canvas and the zoom range. Without a section the view
/// shows the whole canvas.
ViewDecode decode_view_section(std::span<const SceneSection> sections, const SimSettings& s);

// =============================================================================
// Files
// =============================================================================

/// "graincove-YYYYMMDD-HHMMSS" in local time, then `extension`.
std::string timestamped_file_name(std::time_t when, std::string_view extension);

/// Writes `bytes` to a temporary file beside `path`, flushes it to the disk
/// and renames it over `path`, so that `path` is never half written.
/// Returns why it failed ("" on success); the temporary file is removed.
std::string write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes);

struct FileRead {
    std::vector<std::uint8_t> bytes;
    std::string error;  ///< empty when read
};

/// Reads a whole regular file of at most `limit` bytes (by default the
/// largest scene file, simulation/scene_file.h).
FileRead read_file(const std::string& path, std::size_t limit = kMaxSceneFileBytes);

/// The last part of a path, for messages ("/a/b/c.gcscene" -> "c.gcscene").
std::string file_name_of(std::string_view path);

}  // namespace graincove
