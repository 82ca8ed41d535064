#pragma once
// Where the program keeps the user's files: saved scenes in
// $XDG_DATA_HOME/graincove/scenes (~/.local/share/graincove/scenes when the
// variable is unset), pictures in the user's pictures folder (XDG_PICTURES_DIR
// of ~/.config/user-dirs.dirs, as `xdg-user-dir PICTURES` reads it; ~/Pictures
// when it names none) under graincove/. GRAINCOVE_HOME, when set, holds both
// instead: $GRAINCOVE_HOME/scenes and $GRAINCOVE_HOME/pictures. No window.

#include <optional>
#include <string>
#include <string_view>

namespace graincove {

/// The variables the folders are found from (unset ones empty).
struct UserEnvironment {
    std::string graincove_home;   ///< GRAINCOVE_HOME
    std::string xdg_data_home;    ///< XDG_DATA_HOME
    std::string xdg_config_home;  ///< XDG_CONFIG_HOME
    std::string home;             ///< HOME, or the password database's home folder
};

/// The variables of this process.
UserEnvironment process_environment();

/// A folder found, or why none could be.
struct FolderLookup {
    std::string path;
    std::string error;  ///< empty when found
    bool ok() const { return error.empty(); }
};

FolderLookup scenes_folder(const UserEnvironment& env);
FolderLookup pictures_folder(const UserEnvironment& env);

/// Where this process saves scenes.
FolderLookup scenes_folder();
/// Where this process saves pictures of the window, and whatever else it
/// makes to be looked at (images, recordings): graincove/ in the user's
/// pictures folder. Call this rather than finding the folder again.
FolderLookup pictures_folder();

/// XDG_PICTURES_DIR as a user-dirs.dirs file gives it, "$HOME/" expanded
/// with `home`; nothing when the file names none or names it neither under
/// $HOME nor by an absolute path.
std::optional<std::string> user_dirs_pictures(std::string_view file_contents, std::string_view home);

/// Makes `path` and the folders above it as needed; "" when it is there (or
/// was made) and can be written to, else a message naming it and why.
std::string make_folder(const std::string& path);

}  // namespace graincove
