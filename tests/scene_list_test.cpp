// The saved-scene list behind the "Scenes" panel: which files it lists and
// in what order, what it reads of each, the picture a save puts in the
// file, and where the panel's rows sit.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "app/scene_io.h"
#include "app/scene_list.h"
#include "controls/layout.h"
#include "controls/scene_panel.h"
#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "platform/platform.h"
#include "rendering/thumbnail.h"
#include "simulation/scene_thumbnail.h"

namespace graincove {
namespace {

namespace fs = std::filesystem;

class SceneList : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
        std::string pattern = (fs::temp_directory_path() / "graincove-list-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        fs::remove_all(dir);
        reset_process_state();
    }
    // A scene of `n` Sand particles saved as the program saves it, with its
    // picture, written at time `when`.
    void save(const std::string& name, int n, std::time_t when) {
        Simulation sim;
        for (int i = 0; i < n; ++i) sim.add(create_particle(el::Sand, 100.0f + 10.0f * static_cast<float>(i), 300.0f, 22.0f));
        const SceneSection sections[] = {
            encode_view_section({slots_for_settings(settings()), {640, 360}, 1.0f}),
            thumbnail_section(platform::encode_png(scene_thumbnail_image(sim.particles, current_simulation_area()))),
        };
        const std::string path = dir + "/" + name;
        ASSERT_EQ(write_file_replacing(path, encode_scene_file(sim, current_scene_globals(sim), sections)), "");
        set_time(path, when);
    }
    static void set_time(const std::string& path, std::time_t when) {
        const utimbuf times{when, when};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
    std::string dir;
};

TEST_F(SceneList, NewestFirstOnlySceneFilesEachReadForWhatThePanelShows) {
    save("graincove-a.gcscene", 3, 1'000'000);
    save("graincove-b.gcscene", 1234, 3'000'000);
    save("graincove-c.gcscene", 1, 2'000'000);
    std::ofstream(dir + "/notes.txt") << "not a scene";
    std::ofstream(dir + "/broken.gcscene") << "GCSCENE";
    set_time(dir + "/broken.gcscene", 500'000);
    fs::create_directory(dir + "/folder.gcscene");  // a folder is not a file

    std::vector<SavedScene> scenes = list_saved_scenes(dir);
    std::vector<std::string> names;
    for (const SavedScene& s : scenes) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"graincove-b.gcscene", "graincove-c.gcscene", "graincove-a.gcscene",
                                               "broken.gcscene"}));
    for (const SavedScene& s : scenes) EXPECT_FALSE(s.examined);  // nothing read until its page is shown

    for (SavedScene& s : scenes) examine_saved_scene(s);
    EXPECT_EQ(scenes[0].particles, 1234u);
    EXPECT_EQ(scenes[0].error, "");
    EXPECT_EQ(particle_count_text(scenes[0].particles), "1,234 particles");
    EXPECT_EQ(particle_count_text(scenes[1].particles), "1 particle");
    // The picture comes back as the PNG the save drew: the canvas's shape,
    // sand-coloured where the sand is.
    const std::optional<platform::Image> picture = platform::decode_png(scenes[2].png);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, kThumbnailWidth);
    EXPECT_EQ(picture->height, 78);  // 1280 x 624 in 160 x 90
    const Rect area = current_simulation_area();
    const int px = static_cast<int>(100.0f * kThumbnailWidth / area.w);
    const int py = static_cast<int>(300.0f * 78 / area.h);
    const std::uint8_t* sand = &picture->rgba[(static_cast<std::size_t>(py) * 160 + static_cast<std::size_t>(px)) * 4];
    EXPECT_GT(sand[0], 150);  // Sand is #D6AE53
    EXPECT_LT(sand[2], 120);
    EXPECT_EQ(picture->rgba[0], 17);  // the area's background elsewhere
    // A file that does not load says why, as loading would.
    EXPECT_EQ(scenes[3].error, "it is not a graincove scene");
    EXPECT_TRUE(scenes[3].png.empty());

    EXPECT_TRUE(list_saved_scenes(dir + "/not-there").empty());
}

TEST_F(SceneList, DatesAreLocalTime) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(scene_date(1'800'000'000), "2027-01-15 08:00");
    setenv("TZ", "JST-9", 1);  // a POSIX rule: no time zone files needed
    tzset();
    EXPECT_EQ(scene_date(1'800'000'000), "2027-01-15 17:00");
    if (before) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(ScenePanel, RowsAndButtonsStayInsideThePanelAboveThePalette) {
    struct Screen {
        float w, h, k;
        std::size_t min_rows;
    };
    for (const Screen& s : {Screen{1280, 720, 1, 5}, Screen{640, 360, 1, 1}, Screen{61440, 34560, 48, 5},
                            Screen{854, 480, 1, 2}}) {
        const ScenePanelLayout l = scene_panel_layout(s.w, s.h, s.k);
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        EXPECT_GE(l.rows.size(), s.min_rows);
        EXPECT_GE(l.panel.x, 0.0f);
        EXPECT_LE(l.panel.x + l.panel.w, s.w);
        EXPECT_LE(l.panel.y + l.panel.h, s.h - bottom_panel_height(s.k) + 1e-3f * s.h);
        for (std::size_t i = 0; i < l.rows.size(); ++i) {
            const Rect& r = l.rows[i];
            EXPECT_GE(r.y, l.panel.y);
            EXPECT_LE(r.y + r.h, l.previous.y);  // above the page buttons
            if (i > 0) {
                EXPECT_GE(r.y, l.rows[i - 1].y + l.rows[i - 1].h);
            }
        }
        EXPECT_LE(l.next.y + l.next.h, l.panel.y + l.panel.h);
    }
    EXPECT_EQ(scene_page_count(0, 5), 1);
    EXPECT_EQ(scene_page_count(5, 5), 1);
    EXPECT_EQ(scene_page_count(6, 5), 2);
}

}  // namespace
}  // namespace graincove
