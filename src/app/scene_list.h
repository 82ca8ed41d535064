#pragma once
// The saved scenes behind the "Scenes" panel: the scene files of the scenes
// folder, newest first, each read once when its page is shown (particle
// count, picture, or why it does not load), and what the panel's clicks do.
// Listing and reading need no window; the thumbnails' textures do.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/vec2.h"
#include "platform/platform.h"

namespace graincove {

struct App;

/// One file of the scenes folder.
struct SavedScene {
    std::string path;
    std::string name;      ///< the file name
    std::time_t modified = 0;
    std::uint64_t bytes = 0;
    bool examined = false;          ///< read and decoded (the fields below are known)
    std::size_t particles = 0;
    std::string error;              ///< why it does not load; empty when it does
    std::vector<std::uint8_t> png;  ///< its picture; empty when it has none
};

/// The *.gcscene files of `folder`, newest first (ties: by name, later
/// first); unread. A folder that is not there holds none.
std::vector<SavedScene> list_saved_scenes(const std::string& folder);

/// Reads and decodes the file as loading would, and notes what the panel
/// shows of it.
void examine_saved_scene(SavedScene& scene);

/// "2026-12-13 09:08" in local time.
std::string scene_date(std::time_t when);
/// "1 particle", "12,345 particles".
std::string particle_count_text(std::size_t count);

/// The panel's state in the program.
struct SceneListState {
    int page = 0;
    std::string folder;            ///< what the panel lists (or why there is no folder)
    std::vector<SavedScene> scenes;
    std::vector<platform::Texture2D> textures;  ///< of the rows on the page shown, by row
    int textured_page = -1;        ///< the page `textures` belong to
};

/// Opens or closes the panel; opening lists the folder anew.
void toggle_scene_list(App& app);
/// A left press at `p` while the panel is open: a row loads its scene (one
/// undoable action, as a dropped file) and closes the panel; the page
/// buttons turn the page. True when the panel took the press.
bool scene_list_click(App& app, Vec2 p, float k);
/// Draws the panel while it is open (reading the files of the page shown
/// and making their textures); frees the textures once it is closed.
void draw_scene_list(App& app, Vec2 mouse, float k);

}  // namespace graincove
