/*
 * Reads and writes the program's VIEW section of a scene file and does the file work behind save
 * and load. The section stores the menu slots that the settings imply, plus the camera. On decode,
 * slots that disagree with the settings and non-finite camera values are refused, and the view
 * stays centred on the canvas. write_file_replacing writes a temporary file, flushes it, then
 * renames it over the target. read_file reads one bounded regular file. Two helpers build names
 * for saves, pictures and messages.
 */
#include "app/scene_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "app/view.h"
#include "simulation/byte_stream.h"

namespace graincove {

// =============================================================================
// The program's section
// =============================================================================

namespace {

// One byte per settings menu plus three four-byte floats (target x, target y, zoom), the layout
// encode_view_section writes.
constexpr std::size_t kViewBytes = kSettingsMenuCount + 3 * 4;

// Saturates rather than wraps: a setting of 300 gives slot 255.
std::uint8_t slot_of(std::uint32_t value) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255)); }

}  // namespace

MenuSlots slots_for_settings(const SimSettings& s) {
    MenuSlots slots{};
    // Slot 2 is the fallback when the canvas size matches no table entry. A match overwrites it,
    // and if several entries match, the last one wins.
    slots[kSlotCanvas] = 2;
    for (std::size_t i = 0; i < kCanvasResolutions.size(); ++i) {
        const CanvasResolution& r = kCanvasResolutions[i];
        if (r.width == s.canvas_width && r.height == s.canvas_height) slots[kSlotCanvas] = static_cast<std::uint8_t>(i);
    }
    slots[kSlotGravity] = slot_of(s.gravity_mode);
    slots[kSlotBorder] = slot_of(s.border_mode);
    slots[kSlotCullPhysics] = slot_of(s.cull_physics);
    slots[kSlotDensityDrag] = s.density_drag ? 1 : 0;
    slots[kSlotPerfectElasticity] = s.perfect_elasticity ? 1 : 0;
    slots[kSlotParticleGravity] = slot_of(s.particle_gravity);
    // Same scheme as the canvas: slot 1 unless a table temperature equals the setting exactly
    // (float equality).
    slots[kSlotAmbientTemp] = 1;
    for (std::size_t i = 0; i < kAmbientTemperatures.size(); ++i) {
        if (kAmbientTemperatures[i] == s.ambient_temperature) slots[kSlotAmbientTemp] = static_cast<std::uint8_t>(i);
    }
    slots[kSlotPhysicsSolver] = slot_of(s.solver_quality);
    slots[kSlotSolidBonds] = slot_of(s.solid_bonds);
    slots[kSlotPressureTemp] = slot_of(s.pressure_temp);
    slots[kSlotPressurePrevention] = s.pressure_prevention ? 1 : 0;
    return slots;
}

SceneSection encode_view_section(const SavedView& view) {
    SceneSection section{kViewTag, {}};
    // The write order must match decode_view_section's reads and kViewBytes.
    ByteWriter out(section.payload);
    for (std::uint8_t slot : view.slots) out.u8(slot);
    out.f32(view.camera_target.x);
    out.f32(view.camera_target.y);
    out.f32(view.camera_zoom);
    return section;
}

ViewDecode decode_view_section(std::span<const SceneSection> sections, const SimSettings& s) {
    ViewDecode result;
    SavedView& view = result.view;
    view.slots = slots_for_settings(s);
    // Default target is the canvas centre: an 800 x 600 canvas gives (400, 300). These defaults
    // remain whenever decoding refuses the section.
    view.camera_target = {s.canvas_width * 0.5f, s.canvas_height * 0.5f};
    const auto found =
        std::find_if(sections.begin(), sections.end(), [](const SceneSection& c) { return c.tag == kViewTag; });
    if (found == sections.end()) return result;

    // The length is checked before any read, so the reads below stay within the payload.
    if (found->payload.size() != kViewBytes) {
        result.error = "its view section holds " + std::to_string(found->payload.size()) + " bytes, not " +
                       std::to_string(kViewBytes);
        return result;
    }
    ByteReader in(found->payload);
    MenuSlots slots{};
    for (std::uint8_t& slot : slots) slot = in.u8();
    const Vec2 target{in.f32(), in.f32()};
    const float zoom = in.f32();
    // Slots are compared with the ones derived from the scene's own settings, and any mismatch
    // refuses the whole section.
    if (slots != view.slots) {
        result.error = "its menu slots do not match its settings";
    } else if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(zoom)) {
        result.error = "its view is not a number";
    } else {
        // Out-of-range values are pulled in: on an 800-wide canvas a target x of 900 becomes 800,
        // and zoom is kept between kMinZoom and the canvas's max_zoom.
        view.camera_target = {std::clamp(target.x, 0.0f, s.canvas_width), std::clamp(target.y, 0.0f, s.canvas_height)};
        view.camera_zoom = std::clamp(zoom, kMinZoom, max_zoom(s.canvas_width, s.canvas_height));
    }
    return result;
}

// =============================================================================
// Files
// =============================================================================

std::string timestamped_file_name(std::time_t when, std::string_view extension) {
    std::tm local{};
    // localtime_r fills a local copy of the time fields instead of sharing static storage.
    localtime_r(&when, &local);
    char stamp[32];
    // The stamp is 15 characters and fits the buffer; n is what strftime wrote.
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return "graincove-" + std::string(stamp, n) + std::string(extension);
}

namespace {

std::string reason(int error) { return std::strerror(error); }

}  // namespace

std::string write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string temporary = path + ".tmp";
    // O_TRUNC makes a leftover ".tmp" start empty; the file is created with mode 0644.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return reason(errno);
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    int error = 0;
    // write may write only part of the data, so the loop keeps going from the new position. EINTR
    // is retried, and any other error ends the loop.
    while (left > 0 && error == 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0) {
            if (errno != EINTR) error = errno;
        } else {
            at += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // Flushed before the rename: after a crash the name holds either the old
    // file or the whole new one.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // The descriptor is always closed. A close error is kept only when nothing failed earlier, so
    // the first cause is the one reported.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return reason(error);
    }
    return {};
}

FileRead read_file(const std::string& path, std::size_t limit) {
    FileRead result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = reason(errno);
        return result;
    }
    struct stat info {};
    // fstat on the open descriptor, so the type and size checks apply to the very file that is
    // read.
    if (::fstat(fd, &info) != 0) {
        result.error = reason(errno);
    } else if (!S_ISREG(info.st_mode)) {
        result.error = "it is not a file";
    } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
        result.error = "it is larger than any scene (" + std::to_string(info.st_size) + " bytes)";
    } else {
        // The buffer is sized from stat. An end of file that comes early shrinks it to what was
        // read.
        result.bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < result.bytes.size()) {
            const ssize_t n = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result.error = reason(errno);
                break;
            }
            if (n == 0) break;  // shorter than it said: the decoder reports a cut-short file
            done += static_cast<std::size_t>(n);
        }
        result.bytes.resize(done);
    }
    ::close(fd);
    // bytes is empty whenever error is set, so callers check only error.
    if (!result.error.empty()) result.bytes.clear();
    return result;
}

std::string file_name_of(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    // With no slash the whole path is returned; a trailing slash gives an empty name ("a/" gives
    // "").
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace graincove
