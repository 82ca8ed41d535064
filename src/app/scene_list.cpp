/*
 * Lists the scene files of a folder newest first, reads each one only when its page is drawn, and
 * turns the panel's presses into page turns or scene loads. toggle_scene_list fills
 * SceneListState.scenes and resets the page. Drawing and clicking both go through current_page,
 * which clamps list.page against the rows the layout offers, so a short list never indexes past
 * its end. The textures of the shown page's rows are kept by row index, together with the page
 * they were made for. They are freed when the panel toggles, a row loads, or drawing finds the
 * panel closed, and they are rebuilt when the shown page changes.
 */
#include "app/scene_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <span>

#include "app/app.h"
#include "app/scene_io.h"
#include "app/session.h"
#include "app/user_folders.h"
#include "controls/layout.h"
#include "controls/scene_panel.h"
#include "core/settings.h"
#include "simulation/scene_thumbnail.h"

namespace graincove {

// =============================================================================
// Files
// =============================================================================

std::vector<SavedScene> list_saved_scenes(const std::string& folder) {
    std::vector<SavedScene> scenes;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return scenes;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // A name that is the extension alone, or that lacks it, is skipped.
        if (name.size() <= kSceneExtension.size() || !name.ends_with(kSceneExtension)) continue;
        SavedScene scene;
        scene.path = folder + "/" + name;
        scene.name = name;
        struct stat info {};
        // stat follows symbolic links, so a link to a regular file is listed. A directory with the
        // extension, or an entry that vanished after readdir, is dropped.
        if (::stat(scene.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        scene.modified = info.st_mtime;
        scene.bytes = static_cast<std::uint64_t>(info.st_size);
        scenes.push_back(std::move(scene));
    }
    ::closedir(dir);
    // readdir gives no fixed order, so sorting fixes one: newer modification times come first, and
    // equal times fall back to the name, later first (b before a).
    std::sort(scenes.begin(), scenes.end(), [](const SavedScene& a, const SavedScene& b) {
        if (a.modified != b.modified) return a.modified > b.modified;
        return a.name > b.name;
    });
    return scenes;
}

void examine_saved_scene(SavedScene& scene) {
    // Marked before any read, so a file that fails is not read again when its page comes back; the
    // error field then says why.
    scene.examined = true;
    const FileRead read = read_file(scene.path);
    if (!read.error.empty()) {
        scene.error = read.error;
        return;
    }
    SceneDecode decoded = decode_scene_file(read.bytes);
    // The view section is checked too, as loading does, so a file whose view part is refused shows
    // that reason in its row.
    if (decoded.ok()) decoded.error = decode_view_section(decoded.scene.sections, decoded.scene.globals.settings).error;
    if (!decoded.ok()) {
        scene.error = decoded.error;
        return;
    }
    // Particles and picture are only set on success; a failed file keeps 0 and an empty picture,
    // and its row shows the error.
    scene.particles = decoded.scene.particles.size();
    // A file without a thumbnail section keeps an empty png, and its row is drawn without a
    // picture.
    if (const auto png = scene_thumbnail(decoded.scene.sections)) scene.png.assign(png->begin(), png->end());
}

std::string scene_date(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    // A four-digit year gives 16 characters, well inside the buffer; if strftime fails, n is 0 and
    // the string is empty.
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, n);
}

std::string particle_count_text(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits left after it, never
        // before the first: "12345" has five digits, so the comma falls before index 2, giving
        // "12,345"; "123" gets none.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    // Only a count of exactly 1 is singular, so 0 reads "0 particles".
    return grouped + (count == 1 ? " particle" : " particles");
}

// =============================================================================
// The panel in the program
// =============================================================================

namespace {

void free_textures(SceneListState& list) {
    for (platform::Texture2D& t : list.textures) platform::unload_texture(t);
    list.textures.clear();
    // -1 matches no page, so the next draw rebuilds textures for whatever page is shown.
    list.textured_page = -1;
}

// Clicks and drawing both build the layout from the canvas size and the UI scale k, so hit boxes
// match the drawn rows.
ScenePanelLayout current_layout(float k) {
    const SimSettings& s = settings();
    return scene_panel_layout(s.canvas_width, s.canvas_height, k);
}

// The page shown, kept on the list; the first index and the count of its rows.
struct Page {
    int index = 0;
    int pages = 1;
    std::size_t first = 0;
    std::size_t count = 0;
};

Page current_page(SceneListState& list, std::size_t rows_per_page) {
    Page p;
    p.pages = scene_page_count(list.scenes.size(), rows_per_page);
    // The clamp is written back to the list, so a page left past the end after the list shrank is
    // corrected for both clicking and drawing.
    list.page = std::clamp(list.page, 0, p.pages - 1);
    p.index = list.page;
    p.first = static_cast<std::size_t>(p.index) * rows_per_page;
    // The inner min keeps the subtraction from wrapping when first lies past the end. For example,
    // 23 scenes at 10 rows gives page 2 first = 20 and count = 3.
    p.count = std::min(rows_per_page, list.scenes.size() - std::min(list.scenes.size(), p.first));
    return p;
}

}  // namespace

void toggle_scene_list(App& app) {
    SceneListState& list = app.scene_list;
    app.menu.scenes_open = !app.menu.scenes_open;
    // Textures are freed on both opening and closing; opening then lists the folder afresh.
    free_textures(list);
    if (!app.menu.scenes_open) return;
    const FolderLookup folder = scenes_folder();
    // When no folder is found, the lookup's reason is kept in place of a path, and the list is
    // empty.
    list.folder = folder.ok() ? folder.path : folder.error;
    list.scenes = folder.ok() ? list_saved_scenes(folder.path) : std::vector<SavedScene>{};
    // textured_page is already -1, so the next draw makes textures for page 0.
    list.page = 0;
}

bool scene_list_click(App& app, Vec2 p, float k) {
    SceneListState& list = app.scene_list;
    const ScenePanelLayout layout = current_layout(k);
    // Any press inside the panel counts as taken, even one on nothing, so it never reaches the
    // canvas below.
    if (!layout.panel.contains(p)) return false;
    const Page page = current_page(list, layout.rows.size());
    if (layout.previous.contains(p)) {
        list.page = std::max(0, page.index - 1);
    } else if (layout.next.contains(p)) {
        // Both page buttons clamp to the valid pages; the changed page makes the next draw rebuild
        // its textures.
        list.page = std::min(page.pages - 1, page.index + 1);
    } else {
        // Only rows that hold a scene on this page are tested; row slots past count are empty.
        for (std::size_t i = 0; i < page.count; ++i) {
            if (!layout.rows[i].contains(p)) continue;
            SavedScene& scene = list.scenes[page.first + i];
            // Loaded as undoable, so the scene it replaces becomes an undo level.
            if (load_scene(app, scene.path, true)) {
                app.menu.scenes_open = false;
                free_textures(list);
            } else {
                // What the loader said is what the row says from now on.
                scene.examined = true;
                // On failure, load_scene has just set the notice to its "Cannot load ..." text.
                scene.error = app.notice.text;
            }
            break;
        }
    }
    return true;
}

void draw_scene_list(App& app, Vec2 mouse, float k) {
    SceneListState& list = app.scene_list;
    if (!app.menu.scenes_open) {
        // Textures left from an open panel are freed on the first closed frame.
        if (!list.textures.empty()) free_textures(list);
        return;
    }
    const ScenePanelLayout layout = current_layout(k);
    const Page page = current_page(list, layout.rows.size());
    // Rebuilding only when the page changes means files are read and textures made once per
    // showing of a page, not every frame.
    if (list.textured_page != page.index) {
        free_textures(list);
        list.textured_page = page.index;
        for (std::size_t i = 0; i < page.count; ++i) {
            SavedScene& scene = list.scenes[page.first + i];
            // Examined results stay on each SavedScene across page turns; only the textures are
            // remade.
            if (!scene.examined) examine_saved_scene(scene);
            platform::Texture2D texture;
            if (!scene.png.empty()) {
                if (const std::optional<platform::Image> image = platform::decode_png(scene.png)) {
                    texture = platform::load_texture(*image);
                }
            }
            // A texture is pushed even when there is no picture, so textures stay indexed by row;
            // drawing treats id 0 as no texture.
            list.textures.push_back(texture);
        }
    }
    std::vector<SceneRowView> rows;
    for (std::size_t i = 0; i < page.count; ++i) {
        const SavedScene& scene = list.scenes[page.first + i];
        SceneRowView row;
        row.name = scene.name;
        row.date = scene_date(scene.modified);
        row.failed = !scene.error.empty();
        row.detail = row.failed ? scene.error : particle_count_text(scene.particles);
        // The pointer refers into list.textures, which is not changed again before
        // draw_scene_panel returns.
        row.thumbnail = i < list.textures.size() && list.textures[i].id != 0 ? &list.textures[i] : nullptr;
        rows.push_back(std::move(row));
    }
    draw_scene_panel(layout, rows, page.index, page.pages, list.folder, mouse, k);
}

}  // namespace graincove
