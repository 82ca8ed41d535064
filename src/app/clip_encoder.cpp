// Clip encoder: frame scaling, the palette, GIF writing and the worker.
//
// [SECTION] Frames and times
// [SECTION] GIF writing
// [SECTION] Worker and queue

#include "app/clip_encoder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <libimagequant.h>
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace graincove {

// =============================================================================
// [SECTION] Frames and times
// =============================================================================

ClipSize clip_size(int width, int height, int max_width) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width <= max_width) return {width, height};
    const long long scaled = (static_cast<long long>(height) * max_width + width / 2) / width;
    return {max_width, static_cast<int>(std::max(scaled, 1LL))};
}

void scale_frame(const ClipFrame& frame, ClipSize size, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
    const int w = std::max(frame.width, 1);
    const int h = std::max(frame.height, 1);
    const bool whole = frame.rgba.size() >= static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    if (!whole || frame.width < 1 || frame.height < 1) {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
        return;
    }
    // Each clip pixel averages the window pixels [x0, x1) x [y0, y1) that
    // fall on it: a box filter, so fine particles keep their share of colour.
    const auto span_of = [](int i, int n, int source) {
        const int from = static_cast<int>(static_cast<long long>(i) * source / n);
        const int to = static_cast<int>(static_cast<long long>(i + 1) * source / n);
        return std::pair{from, std::max(to, from + 1)};
    };
    std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(size.width));
    for (int x = 0; x < size.width; ++x) columns[x] = span_of(x, size.width, w);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(size.width) * 3);
    for (int y = 0; y < size.height; ++y) {
        const auto [y0, y1] = span_of(y, size.height, h);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int sy = y0; sy < y1; ++sy) {
            const std::uint8_t* row = frame.rgba.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) * 4;
            std::uint32_t* sum = sums.data();
            for (const auto& [x0, x1] : columns) {
                std::uint32_t r = 0, g = 0, b = 0;
                for (const std::uint8_t* p = row + x0 * 4; p < row + x1 * 4; p += 4) {
                    r += p[0];
                    g += p[1];
                    b += p[2];
                }
                sum[0] += r;
                sum[1] += g;
                sum[2] += b;
                sum += 3;
            }
        }
        std::uint8_t* target = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) * 4;
        const std::uint32_t rows = static_cast<std::uint32_t>(y1 - y0);
        for (int x = 0; x < size.width; ++x) {
            const std::uint32_t n = static_cast<std::uint32_t>(columns[x].second - columns[x].first) * rows;
            for (int c = 0; c < 3; ++c) target[x * 4 + c] = static_cast<std::uint8_t>((sums[x * 3 + c] + n / 2) / n);
            // The framebuffer's alpha is whatever blending left there; a clip is opaque.
            target[x * 4 + 3] = 255;
        }
    }
}

bool clip_frame_due(int frames_since_capture, double seconds_since_capture) {
    // A few milliseconds of slack, so that frame-time jitter at 60 Hz does
    // not push every other capture to the third frame.
    constexpr double kJitter = 0.004;
    return frames_since_capture >= kClipFrameStride && seconds_since_capture >= kClipFramePeriod - kJitter;
}

int clip_delay_centiseconds(double from, double to) {
    const auto centis = [](double t) { return static_cast<long long>(std::llround(std::max(t, 0.0) * 100.0)); };
    return static_cast<int>(std::clamp(centis(to) - centis(from), 0LL, 65535LL));
}

std::string recording_row(double seconds) {
    const long whole = static_cast<long>(std::max(seconds, 0.0));
    char text[32];
    std::snprintf(text, sizeof text, "REC %ld:%02ld", whole / 60, whole % 60);
    return text;
}

// =============================================================================
// [SECTION] GIF writing
// =============================================================================

namespace {

/// A palette as the GIF stores it: 2^n entries, the unused ones black.
struct GifPalette {
    std::array<GifColorType, 256> colours{};
    int count = 2;

    ColorMapObject map() { return {count, GifBitSize(count), false, colours.data()}; }
};

GifPalette gif_palette(const liq_palette& palette) {
    GifPalette out;
    const int n = std::clamp(static_cast<int>(palette.count), 1, 256);
    for (int i = 0; i < n; ++i) out.colours[i] = {palette.entries[i].r, palette.entries[i].g, palette.entries[i].b};
    out.count = 1 << GifBitSize(n);
    return out;
}

}  // namespace

/// Everything the worker keeps while it writes one clip.
struct ClipEncoder::Writer {
    int fd = -1;
    int write_error = 0;  ///< errno of the first failed write
    GifFileType* gif = nullptr;
    int max_width = kClipMaxWidth;
    ClipSize size;
    std::vector<std::uint8_t> scaled;

    liq_attr* attr = nullptr;
    liq_result* quantized = nullptr;  ///< the palette in force
    GifPalette palette;
    double palette_error = 0.0;       ///< far_share() on the frame it was made from
    double palette_time = 0.0;
    bool palette_is_global = true;

    /// The frame written once the next one (or the clip's end) gives its delay.
    std::vector<std::uint8_t> pending;
    GifPalette pending_palette;
    bool pending_global = true;
    double pending_time = 0.0;
    bool has_pending = false;
    double first_time = 0.0;
    std::size_t frames = 0;
    std::size_t palettes = 0;

    Writer(int file, int widest) : fd(file), max_width(widest) {
        attr = liq_attr_create();
        liq_set_speed(attr, 6);
    }
    ~Writer() {
        if (quantized) liq_result_destroy(quantized);
        if (attr) liq_attr_destroy(attr);
        if (gif) EGifCloseFile(gif, nullptr);
    }

    std::string error_text(int gif_error) const {
        if (write_error != 0) return std::strerror(write_error);
        const char* text = GifErrorString(gif_error);
        return text ? text : "the GIF could not be written";
    }

    /// Scales, maps to the palette (a new one when the picture left it
    /// behind) and writes the frame before it. "" or why it failed.
    std::string add(const ClipFrame& frame) {
        if (frames == 0) {
            size = clip_size(frame.width, frame.height, max_width);
            first_time = frame.time;
        }
        scale_frame(frame, size, scaled);
        liq_image* image = liq_image_create_rgba(attr, scaled.data(), size.width, size.height, 0.0);
        if (!image) return "the frame could not be quantized";
        const double t = frame.time - first_time;
        std::string error = remap(image, t);
        liq_image_destroy(image);
        if (!error.empty()) return error;
        if (has_pending) {
            error = write_pending(clip_delay_centiseconds(pending_time, t));
            if (!error.empty()) return error;
        }
        std::swap(pending, remapped);
        pending_palette = palette;
        pending_global = palette_is_global;
        pending_time = t;
        has_pending = true;
        ++frames;
        return {};
    }

    /// Writes the last frame, shown until `end` (seconds on the frames'
    /// clock), and the file's trailer.
    std::string close(double end) {
        if (frames == 0) return "no frame was recorded";
        if (has_pending) {
            std::string error = write_pending(clip_delay_centiseconds(pending_time, end - first_time));
            if (!error.empty()) return error;
        }
        int gif_error = 0;
        const int result = EGifCloseFile(gif, &gif_error);
        gif = nullptr;
        // The trailer's write is not checked by giflib; the write error is.
        if (result != GIF_OK || write_error != 0) return error_text(gif_error);
        return {};
    }

private:
    std::vector<std::uint8_t> remapped;

    static int write_out(GifFileType* gif, const GifByteType* bytes, int length) {
        auto* writer = static_cast<Writer*>(gif->UserData);
        if (writer->write_error != 0) return 0;
        int done = 0;
        while (done < length) {
            const ssize_t n = ::write(writer->fd, bytes + done, static_cast<std::size_t>(length - done));
            if (n < 0) {
                if (errno == EINTR) continue;
                writer->write_error = errno;
                break;
            }
            done += static_cast<int>(n);
        }
        return done;
    }

    bool quantize(liq_image* image, double t) {
        liq_result* result = nullptr;
        if (liq_image_quantize(image, attr, &result) != LIQ_OK) return false;
        liq_set_dithering_level(result, 1.0f);
        if (quantized) liq_result_destroy(quantized);
        quantized = result;
        palette = gif_palette(*liq_get_palette(result));
        palette_is_global = palettes == 0;
        palette_time = t;
        ++palettes;
        return true;
    }

    std::string remap(liq_image* image, double t) {
        if (!quantized && !quantize(image, t)) return "the frame could not be quantized";
        remapped.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
        if (liq_write_remapped_image(quantized, image, remapped.data(), remapped.size()) != LIQ_OK) {
            return "the frame could not be mapped to the palette";
        }
        const double error = far_share();
        if (palettes == 1 && frames == 0) {
            palette_error = error;
        } else if (palette_stale(error, t)) {
            // New colours came in (fire, a new element): a palette of this
            // picture, kept until the picture leaves it behind in turn.
            if (!quantize(image, t)) return "the frame could not be quantized";
            if (liq_write_remapped_image(quantized, image, remapped.data(), remapped.size()) != LIQ_OK) {
                return "the frame could not be mapped to the palette";
            }
            palette_error = far_share();
        }
        return {};
    }

    /// Share of the clip's pixels whose palette colour is far from their
    /// own: dithering keeps the others close, a colour the palette lacks
    /// is far wherever it shows.
    double far_share() const {
        constexpr int kFar = 48 * 48;
        std::size_t far = 0;
        const std::size_t n = remapped.size();
        for (std::size_t i = 0; i < n; ++i) {
            const GifColorType& c = palette.colours[remapped[i]];
            const int dr = scaled[i * 4] - c.Red, dg = scaled[i * 4 + 1] - c.Green, db = scaled[i * 4 + 2] - c.Blue;
            far += dr * dr + dg * dg + db * db > kFar;
        }
        return n ? static_cast<double>(far) / static_cast<double>(n) : 0.0;
    }

    bool palette_stale(double error, double t) const {
        // At most two new palettes a second: each costs a quantization. A
        // few hundred far pixels of 640 x 360 are a new element poured.
        if (t - palette_time < 0.5) return false;
        return error > std::max(2.0 * palette_error, palette_error + 0.002);
    }

    bool open_gif() {
        int gif_error = 0;
        gif = EGifOpen(this, write_out, &gif_error);
        if (!gif) return false;
        EGifSetGifVersion(gif, true);
        ColorMapObject global = pending_palette.map();
        if (EGifPutScreenDesc(gif, size.width, size.height, 8, 0, &global) != GIF_OK) return false;
        // Loops for ever, as shared clips do.
        static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType kLoop[] = {1, 0, 0};
        return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
               EGifPutExtensionBlock(gif, sizeof kNetscape, kNetscape) == GIF_OK &&
               EGifPutExtensionBlock(gif, sizeof kLoop, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    }

    std::string write_pending(int delay) {
        if (!gif && !open_gif()) return error_text(gif ? gif->Error : E_GIF_ERR_WRITE_FAILED);
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = delay;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t n = EGifGCBToExtension(&control, extension);
        ColorMapObject local = pending_palette.map();
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), extension) != GIF_OK ||
            EGifPutImageDesc(gif, 0, 0, size.width, size.height, false, pending_global ? nullptr : &local) != GIF_OK ||
            EGifPutLine(gif, pending.data(), size.width * size.height) != GIF_OK) {
            return error_text(gif->Error);
        }
        has_pending = false;
        return {};
    }
};

// =============================================================================
// [SECTION] Worker and queue
// =============================================================================

ClipEncoder::ClipEncoder(std::string path, std::size_t queue_frames, int max_width)
    : path_(std::move(path)), capacity_(std::max<std::size_t>(queue_frames, 1)), max_width_(max_width) {
    const std::string temporary = path_ + ".tmp";
    fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        status_.state = ClipStatus::State::Failed;
        status_.error = std::strerror(errno);
        status_.done = true;
        return;
    }
    worker_ = std::thread([this] { run(); });
}

ClipEncoder::~ClipEncoder() {
    finish(last_time_);
    wait();
}

bool ClipEncoder::submit(ClipFrame&& frame) {
    const double time = frame.time;
    {
        std::lock_guard lock(mutex_);
        if (status_.state != ClipStatus::State::Recording) return false;
        if (queue_.size() >= capacity_) {
            ++status_.dropped;
            return false;
        }
        queue_.push_back(std::move(frame));
    }
    last_time_ = time;
    wake_.notify_one();
    return true;
}

void ClipEncoder::finish(double end_time) {
    {
        std::lock_guard lock(mutex_);
        if (finishing_) return;
        finishing_ = true;
        end_time_ = std::max(end_time, last_time_);
        if (status_.state == ClipStatus::State::Recording) status_.state = ClipStatus::State::Writing;
    }
    wake_.notify_one();
}

void ClipEncoder::wait() {
    if (worker_.joinable()) worker_.join();
}

ClipStatus ClipEncoder::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void ClipEncoder::run() {
    // The frame loop comes first: the worker runs at a lower priority and
    // quantizes on its own thread only, leaving the other core to the loop.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    omp_set_num_threads(1);

    Writer writer(fd_, max_width_);
    std::string error;
    double end_time = 0.0;
    for (;;) {
        ClipFrame frame;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return !queue_.empty() || finishing_; });
            if (queue_.empty()) {
                end_time = end_time_;
                break;
            }
            frame = std::move(queue_.front());
            queue_.pop_front();
        }
        error = writer.add(frame);
        {
            std::lock_guard lock(mutex_);
            status_.written = writer.frames > 0 ? writer.frames - 1 : 0;
            status_.palettes = writer.palettes;
            if (!error.empty()) {
                // Nothing more is taken; the frame loop sees the failure.
                status_.state = ClipStatus::State::Failed;
                status_.error = error;
                queue_.clear();
                break;
            }
        }
    }

    const std::string temporary = path_ + ".tmp";
    if (error.empty()) error = writer.close(end_time);
    // Flushed before the rename: the name holds a whole clip or nothing.
    if (error.empty() && ::fsync(fd_) != 0) error = std::strerror(errno);
    if (::close(fd_) != 0 && error.empty()) error = std::strerror(errno);
    fd_ = -1;
    if (error.empty() && ::rename(temporary.c_str(), path_.c_str()) != 0) error = std::strerror(errno);
    if (!error.empty()) ::unlink(temporary.c_str());

    std::lock_guard lock(mutex_);
    status_.written = writer.frames;
    status_.palettes = writer.palettes;
    status_.done = true;
    if (error.empty()) {
        status_.state = ClipStatus::State::Saved;
    } else {
        status_.state = ClipStatus::State::Failed;
        status_.error = error;
    }
}

}  // namespace graincove
