// The program's part of a saved scene: its "VIEW" section, the menu slots
// derived from settings, file names, whole-file writing and reading, and the
// PNG bytes of a screenshot.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/scene_io.h"
#include "app/view.h"
#include "controls/menu_model.h"
#include "controls/presets.h"
#include "core/random.h"
#include "core/settings.h"
#include "platform/platform.h"

namespace graincove {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test a fresh, empty temporary directory and removes it, with all its contents,
// afterwards.
class ScratchDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer;
        // std::string::data() is writable since C++17.
        std::string pattern = (fs::temp_directory_path() / "graincove-io-XXXXXX").string();
        // An ASSERT inside SetUp stops this test before its body runs if the directory could not
        // be made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    // Lists only the directory's own entries, not those of subdirectories. Their order is
    // unspecified, so the tests compare against a single expected name.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename().string());
        return out;
    }
    fs::path dir;
};

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector.
Bytes contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// --- Menu slots ---------------------------------------------------------------

TEST(SlotsForSettings, AgreeWithEveryMenuChoiceAndEveryPreset) {
    // Each menu entry is tried on its own: resetting the process state first keeps earlier choices
    // from piling up.
    for (int menu = 0; menu < kSettingsMenuCount; ++menu) {
        for (std::size_t entry = 0; entry < settings_menu(menu).entries.size(); ++entry) {
            reset_process_state();
            MenuState state;
            state.slots = initial_menu_slots();
            // Before any choice, the slots recomputed from the default settings must equal the
            // initial menu slots.
            EXPECT_EQ(slots_for_settings(settings()), state.slots);
            apply_menu_choice(menu, static_cast<int>(entry), state);
            // After the choice, recomputing the slots from the changed settings must give what the
            // menu recorded, so each slot can be rebuilt from the settings alone.
            EXPECT_EQ(slots_for_settings(settings()), state.slots) << settings_menu(menu).name << " entry " << entry;
        }
    }
    for (int preset = 0; preset < kPresetCount; ++preset) {
        reset_process_state();
        // Presets are applied after resetting the random generator as well, so each one starts
        // from the same generator state.
        reset_random();
        Simulation sim;
        MenuState state;
        state.slots = initial_menu_slots();
        apply_preset(preset, sim, state);
        EXPECT_EQ(slots_for_settings(settings()), state.slots) << kPresetNames[static_cast<std::size_t>(preset)];
    }
}

// --- View section -----------------------------------------------------------------

SimSettings canvas_1080p() {
    SimSettings s;
    s.canvas_width = 1920.0f;
    s.canvas_height = 1080.0f;
    s.ambient_temperature = -100.0f;
    s.border_mode = kBorderWrap;
    return s;
}

TEST(ViewSection, ComesBackAndIsBroughtIntoTheCanvas) {
    const SimSettings s = canvas_1080p();
    const MenuSlots slots = slots_for_settings(s);
    // These slot values are fixed by this canvas and temperature; the cases below rely on the same
    // slots coming back.
    EXPECT_EQ(slots[kSlotCanvas], 3);
    EXPECT_EQ(slots[kSlotAmbientTemp], 6);

    struct Case {
        Vec2 target;
        float zoom;
        Vec2 want_target;
        float want_zoom;
    };
    // Zoom is clamped to a canvas-dependent maximum and to kMinZoom. The target is clamped to the
    // canvas rectangle: (-50, 5000) becomes (0, 1080) on a 1920 x 1080 canvas.
    const float zmax = max_zoom(s.canvas_width, s.canvas_height);
    const Case cases[] = {
        {{700.0f, 300.0f}, 2.5f, {700.0f, 300.0f}, 2.5f},
        {{-50.0f, 5000.0f}, 100.0f, {0.0f, 1080.0f}, zmax},
        {{1920.0f, 0.0f}, 0.01f, {1920.0f, 0.0f}, kMinZoom},
    };
    for (const Case& c : cases) {
        const SceneSection section = encode_view_section({slots, c.target, c.zoom});
        // The encoded payload has a fixed size of 24 bytes whatever the values.
        EXPECT_EQ(section.payload.size(), 24u);
        const ViewDecode d = decode_view_section(std::span(&section, 1), s);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.view.slots, slots);
        EXPECT_EQ(d.view.camera_target.x, c.want_target.x);
        EXPECT_EQ(d.view.camera_target.y, c.want_target.y);
        EXPECT_EQ(d.view.camera_zoom, c.want_zoom);
    }

    // No section: the whole canvas, slots from the settings.
    const ViewDecode none = decode_view_section({}, s);
    ASSERT_EQ(none.error, "");
    EXPECT_EQ(none.view.slots, slots);
    EXPECT_EQ(none.view.camera_target.x, 960.0f);
    EXPECT_EQ(none.view.camera_target.y, 540.0f);
    EXPECT_EQ(none.view.camera_zoom, 1.0f);
}

TEST(ViewSection, DamagedSectionIsRefused) {
    const SimSettings s = canvas_1080p();
    const MenuSlots slots = slots_for_settings(s);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        SceneSection section;
        const char* message;
    };
    SceneSection short_one = encode_view_section({slots, {1.0f, 1.0f}, 1.0f});
    // Dropping one byte leaves 23, and the error quotes that length.
    short_one.payload.pop_back();
    MenuSlots other = slots;
    // A slot that is valid for its menu but differs from what the settings imply is refused just
    // like an out-of-range one.
    other[kSlotGravity] = 3;
    MenuSlots beyond = slots;
    beyond[kSlotBorder] = 200;
    const Case cases[] = {
        {"length", short_one, "23 bytes"},
        {"slot of another setting", encode_view_section({other, {1.0f, 1.0f}, 1.0f}), "do not match"},
        {"slot beyond its menu", encode_view_section({beyond, {1.0f, 1.0f}, 1.0f}), "do not match"},
        {"NaN zoom", encode_view_section({slots, {1.0f, 1.0f}, nan}), "not a number"},
        {"infinite target", encode_view_section({slots, {1.0f, std::numeric_limits<float>::infinity()}, 1.0f}),
         "not a number"},
    };
    for (const Case& c : cases) {
        const ViewDecode d = decode_view_section(std::span(&c.section, 1), s);
        EXPECT_NE(d.error.find(c.message), std::string::npos) << c.name << ": " << d.error;
    }
}

// --- File names and files -----------------------------------------------------------

TEST(FileNames, StampIsLocalTimeToTheSecond) {
    const char* saved = std::getenv("TZ");
    const std::string saved_tz = saved ? saved : "";
    // tzset is called after each change so the local-time conversion reads the new TZ. The old
    // value is restored at the end so other tests see the original zone.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(timestamped_file_name(0, ".gcscene"), "graincove-19700101-000000.gcscene");
    EXPECT_EQ(timestamped_file_name(1718371845, ".png"), "graincove-20240614-133045.png");
    setenv("TZ", "JST-9", 1);  // a POSIX rule: nine hours east, no zone files needed
    tzset();
    // The same instant under a rule nine hours east of UTC gives a stamp whose hour is nine later.
    EXPECT_EQ(timestamped_file_name(1718371845, ".png"), "graincove-20240614-223045.png");
    if (saved) {
        setenv("TZ", saved_tz.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_EQ(file_name_of("/a/b/c.gcscene"), "c.gcscene");
    EXPECT_EQ(file_name_of("c.gcscene"), "c.gcscene");
}

TEST_F(ScratchDirectory, WriteReplacesTheFileWholeAndLeavesNothingElse) {
    const fs::path path = dir / "scene.gcscene";
    const Bytes first(100000, 7);
    const Bytes second{1, 2, 3};
    // The second, much shorter write must not leave any tail of the first 100000 bytes. The
    // listing then shows that no side files remain beside the target.
    ASSERT_EQ(write_file_replacing(path.string(), first), "");
    EXPECT_EQ(contents(path), first);
    ASSERT_EQ(write_file_replacing(path.string(), second), "");
    EXPECT_EQ(contents(path), second);
    EXPECT_EQ(names(), std::vector<std::string>{"scene.gcscene"});

    const FileRead read = read_file(path.string());
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.bytes, second);
}

// Each failing write must return a message containing the system's error text. Afterwards only the
// directory made here may remain, so a failed write leaves no partial or temporary file.
TEST_F(ScratchDirectory, FailuresSayWhyAndLeaveNoFile) {
    struct Case {
        const char* name;
        fs::path path;
        const char* message;
    };
    fs::create_directory(dir / "a directory");
    const Case cases[] = {
        {"missing directory", dir / "missing" / "x.gcscene", "No such file or directory"},
        {"over a directory", dir / "a directory", "Is a directory"},
    };
    for (const Case& c : cases) {
        const std::string error = write_file_replacing(c.path.string(), Bytes{1, 2, 3});
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_EQ(names(), std::vector<std::string>{"a directory"});
}

TEST_F(ScratchDirectory, ReadRefusesWhatIsNoSceneFile) {
    ASSERT_EQ(write_file_replacing((dir / "big").string(), Bytes(2000, 1)), "");
    struct Case {
        const char* name;
        fs::path path;
        std::size_t limit;
        const char* message;
    };
    const Case cases[] = {
        {"missing", dir / "nothing.gcscene", kMaxSceneFileBytes, "No such file or directory"},
        {"directory", dir, kMaxSceneFileBytes, "not a file"},
        {"too large", dir / "big", 1999, "larger than any scene (2000 bytes)"},
    };
    for (const Case& c : cases) {
        const FileRead read = read_file(c.path.string(), c.limit);
        EXPECT_NE(read.error.find(c.message), std::string::npos) << c.name << ": " << read.error;
        // On every failure the returned bytes are empty, never a partial read.
        EXPECT_TRUE(read.bytes.empty()) << c.name;
    }
    EXPECT_EQ(read_file((dir / "big").string(), 2000).bytes.size(), 2000u);
}

TEST(ScreenshotPng, DecodesToTheSamePixels) {
    platform::Image image;
    image.width = 7;
    image.height = 3;
    // A 7 x 3 image has 21 pixels of 4 bytes each, 84 bytes in all. The largest channel values, 20
    // * 11 = 220 and 255 - 0, both fit in a byte.
    for (int i = 0; i < image.width * image.height; ++i) {
        image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(i * 11), static_cast<std::uint8_t>(255 - i),
                                             static_cast<std::uint8_t>(i * 3), 255});
    }
    const Bytes png = platform::encode_png(image);
    ASSERT_FALSE(png.empty());
    const std::optional<platform::Image> back = platform::decode_png(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 7);
    EXPECT_EQ(back->height, 3);
    // The round trip must be exact, byte for byte.
    EXPECT_EQ(back->rgba, image.rgba);

    platform::Image torn = image;
    // With 83 bytes the buffer no longer matches width * height * 4. Both this and a 0 x 0 image
    // make encode_png return an empty result instead of a file.
    torn.rgba.pop_back();
    EXPECT_TRUE(platform::encode_png(torn).empty());
    EXPECT_TRUE(platform::encode_png(platform::Image{}).empty());
}

}  // namespace
}  // namespace graincove
