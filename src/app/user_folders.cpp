/*
 * Finds the folders for saved scenes and pictures from environment variables, and makes a folder
 * on demand. The lookups that take a UserEnvironment depend only on it; the forms without
 * arguments read the process environment afresh on each call. GRAINCOVE_HOME takes precedence for
 * both folders. Otherwise the scenes folder follows XDG_DATA_HOME or HOME, and the pictures folder
 * comes from user-dirs.dirs in the config folder, or from ~/Pictures.
 */
#include "app/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace graincove {

namespace {

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable and an empty one both come back as "".
    return v ? std::string(v) : std::string();
}

bool absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string join(std::string_view a, std::string_view b) {
    std::string out(a);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    if (out != "/") out += '/';
    return out + std::string(b);
}

constexpr std::string_view kNoHome = "there is no home folder (HOME is not set)";

// XDG_*_HOME is used only when it is an absolute path, as the base
// directory rules ask; otherwise the folder under HOME.
std::optional<std::string> base_folder(const std::string& xdg, const std::string& home, std::string_view fallback) {
    if (absolute(xdg)) return xdg;
    // A relative HOME counts as no home at all.
    if (!absolute(home)) return std::nullopt;
    return join(home, fallback);
}

std::string read_small_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    // At most 65,536 characters are kept.
    return text.str().substr(0, 1 << 16);
}

}  // namespace

UserEnvironment process_environment() {
    UserEnvironment env;
    env.graincove_home = variable("GRAINCOVE_HOME");
    env.xdg_data_home = variable("XDG_DATA_HOME");
    env.xdg_config_home = variable("XDG_CONFIG_HOME");
    env.home = variable("HOME");
    if (env.home.empty()) {
        // The password database is consulted only when HOME is unset or empty.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) env.home = pw->pw_dir;
    }
    return env;
}

FolderLookup scenes_folder(const UserEnvironment& env) {
    // GRAINCOVE_HOME is used as given, even when it is relative.
    if (!env.graincove_home.empty()) return {join(env.graincove_home, "scenes"), {}};
    const std::optional<std::string> data = base_folder(env.xdg_data_home, env.home, ".local/share");
    if (!data) return {{}, std::string(kNoHome)};
    return {join(*data, "graincove/scenes"), {}};
}

FolderLookup pictures_folder(const UserEnvironment& env) {
    if (!env.graincove_home.empty()) return {join(env.graincove_home, "pictures"), {}};
    // An absolute home is required even when XDG_CONFIG_HOME is absolute, because both "$HOME"
    // expansion and the ~/Pictures fallback need it.
    if (!absolute(env.home)) return {{}, std::string(kNoHome)};
    std::optional<std::string> pictures;
    if (const std::optional<std::string> config = base_folder(env.xdg_config_home, env.home, ".config")) {
        pictures = user_dirs_pictures(read_small_file(join(*config, "user-dirs.dirs")), env.home);
    }
    return {join(pictures.value_or(join(env.home, "Pictures")), "graincove"), {}};
}

FolderLookup scenes_folder() { return scenes_folder(process_environment()); }
FolderLookup pictures_folder() { return pictures_folder(process_environment()); }

std::optional<std::string> user_dirs_pictures(std::string_view text, std::string_view home) {
    std::optional<std::string> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        constexpr std::string_view key = "XDG_PICTURES_DIR=";
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        if (line.size() < 2 || line.front() != '"') continue;
        const std::size_t close = line.find('"', 1);
        if (close == std::string_view::npos) continue;
        // The value is taken from inside the first pair of quotes, and anything after the closing
        // quote is ignored. For example, "$HOME/Bilder" with home /home/u gives /home/u/Bilder.
        const std::string_view value = line.substr(1, close - 1);
        if (value == "$HOME") {
            found = std::string(home);
        } else if (value.starts_with("$HOME/")) {
            found = join(home, value.substr(6));
        } else if (absolute(value)) {
            found = std::string(value);
        }
        // The last assignment counts, as when the shell reads the file.
    }
    return found;
}

std::string make_folder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // create_directories also succeeds when the folder already exists; the next check catches a
    // file of that name.
    fs::create_directories(path, error);
    if (error) return "cannot make the folder " + path + ": " + error.message();
    if (!fs::is_directory(path, error)) return "cannot make the folder " + path + ": a file has that name";
    // access tests write and search permission for the process's real user.
    if (::access(path.c_str(), W_OK | X_OK) != 0) {
        return "cannot write in the folder " + path + ": " + std::error_code(errno, std::generic_category()).message();
    }
    return {};
}

}  // namespace graincove
