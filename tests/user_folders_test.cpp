// Where scenes and pictures go: the XDG rules with and without their
// variables, the user-dirs.dirs file, GRAINCOVE_HOME, and folders that
// cannot be made.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/user_folders.h"

namespace graincove {
namespace {

namespace fs = std::filesystem;

class UserFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder named by process id, cleared first in case a failed run left it, keeps the test
        // away from the real home and from other test processes.
        root = fs::temp_directory_path() / ("graincove-folders-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "home" / ".config");
        env.home = (root / "home").string();
    }
    void TearDown() override { fs::remove_all(root); }
    void write_user_dirs(const fs::path& config, const std::string& text) {
        fs::create_directories(config);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next lookup reads it.
        std::ofstream(config / "user-dirs.dirs") << text;
    }
    fs::path root;
    UserEnvironment env;
};

TEST_F(UserFolders, ScenesFollowXdgDataHomeOrTheHomeFolder) {
    EXPECT_EQ(scenes_folder(env).path, env.home + "/.local/share/graincove/scenes");
    // The trailing slash yields no doubled separator.
    env.xdg_data_home = "/data/here/";
    EXPECT_EQ(scenes_folder(env).path, "/data/here/graincove/scenes");
    env.xdg_data_home = "relative/data";  // not absolute: ignored, as the base directory rules say
    EXPECT_EQ(scenes_folder(env).path, env.home + "/.local/share/graincove/scenes");
    // With no HOME and only a relative XDG_DATA_HOME there is no folder, and the error must name
    // HOME.
    env.home.clear();
    const FolderLookup none = scenes_folder(env);
    EXPECT_FALSE(none.ok());
    EXPECT_NE(none.error.find("HOME"), std::string::npos);
}

TEST_F(UserFolders, PicturesFromUserDirsOrTheHomeFolder) {
    EXPECT_EQ(pictures_folder(env).path, env.home + "/Pictures/graincove");  // no user-dirs.dirs
    write_user_dirs(fs::path(env.home) / ".config", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                    "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(pictures_folder(env).path, env.home + "/Bilder/graincove");
    // XDG_CONFIG_HOME moves the file.
    env.xdg_config_home = (root / "config").string();
    // The new config folder has no user-dirs.dirs yet, so the home default returns although the
    // old file still exists.
    EXPECT_EQ(pictures_folder(env).path, env.home + "/Pictures/graincove");
    write_user_dirs(root / "config", "XDG_PICTURES_DIR=\"/srv/photos\"\n");
    EXPECT_EQ(pictures_folder(env).path, "/srv/photos/graincove");
}

TEST_F(UserFolders, GraincoveHomeHoldsBoth) {
    // GRAINCOVE_HOME wins over XDG_DATA_HOME and needs no home folder.
    env.graincove_home = (root / "gh").string();
    env.xdg_data_home = "/data";
    EXPECT_EQ(scenes_folder(env).path, env.graincove_home + "/scenes");
    EXPECT_EQ(pictures_folder(env).path, env.graincove_home + "/pictures");
    env.home.clear();  // no home needed then
    EXPECT_TRUE(scenes_folder(env).ok());
    EXPECT_TRUE(pictures_folder(env).ok());
}

TEST(UserDirsFile, ReadsThePicturesLineAsTheShellWould) {
    struct Case {
        const char* text;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/h/Pictures"},
        {"  XDG_PICTURES_DIR=\"$HOME\"", "/h"},  // a disabled folder: the home folder itself
        {"XDG_PICTURES_DIR=\"/mnt/pics\"\nXDG_PICTURES_DIR=\"$HOME/later\"\n", "/h/later"},  // the last one counts
        {"#XDG_PICTURES_DIR=\"$HOME/commented\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"relative/pics\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOME/unclosed\n", std::nullopt},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
        {"", std::nullopt},
    };
    // "/h" stands in for $HOME: leading spaces and a missing final newline are still read, while
    // commented, relative, unclosed, other-folder and empty input yield nothing.
    for (const Case& c : cases) EXPECT_EQ(user_dirs_pictures(c.text, "/h"), c.want) << c.text;
}

TEST_F(UserFolders, FoldersAreMadeWhenNeededAndRefusedClearly) {
    const std::string deep = (root / "a" / "b" / "c").string();
    // An empty string means success, both when parents must be made and when the folder already
    // exists.
    EXPECT_EQ(make_folder(deep), "");
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(make_folder(deep), "");  // already there
    // A file stands where a folder should be made.
    std::ofstream(root / "file") << "x";
    const std::string blocked = (root / "file" / "scenes").string();
    const std::string why = make_folder(blocked);
    // rfind from position 0 can match only at the start, so this checks that the message begins
    // with the path and a colon.
    EXPECT_EQ(why.rfind("cannot make the folder " + blocked + ": ", 0), 0u) << why;
    EXPECT_FALSE(fs::exists(blocked));
}

}  // namespace
}  // namespace graincove
