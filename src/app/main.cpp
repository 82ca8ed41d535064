// Process entry: window configuration with the logo icons, then the App.

#include <optional>

#include "app/app.h"
#include "app/icons.h"
#include "platform/assets.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    using namespace graincove;
    // If the logo fails to decode, or any icon has the wrong size, the program stops before a
    // window opens.
    std::optional<platform::Image> logo = platform::decode_png(assets::logo_png_for_icons());
    if (!logo) platform::fatal("graincove logo must decode");
    WindowIcons icons = build_window_icons(*logo);
    if (!icons.error.empty()) platform::fatal(icons.error);

    platform::WindowConfig config;
    config.icons = std::move(icons.icons);
    platform::open_window(config);
    // The window is opened with the icons before run_app and closed after it returns; run_app's
    // status becomes the exit code.
    int status = run_app(argc, argv);
    platform::close_window();
    return status;
}
