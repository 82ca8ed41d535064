#pragma once
// Animated GIF clips of the window: frames handed over by the frame loop are
// scaled down, quantized (libimagequant, dithered, one palette while it
// fits the picture) and written (giflib) on a worker thread. The frame loop
// never waits: a bounded queue takes the frames and drops one when it is
// full, and the next frame's delay covers the time the dropped one would
// have shown. No window: tests drive it with frames they make.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace graincove {

inline constexpr int kClipMaxWidth = 640;            ///< pixels; taller windows keep their aspect
inline constexpr double kClipMaxSeconds = 30.0;      ///< a recording stops by itself after this
inline constexpr int kClipFrameStride = 2;           ///< displayed frames per captured frame, at least
inline constexpr double kClipFramePeriod = 1.0 / 30.0;  ///< seconds between captures, at least (less jitter)
inline constexpr std::size_t kClipQueueFrames = 6;   ///< frames waiting for the worker, at most

/// One picture of the window: RGBA8, rows top to bottom, taken at `time`
/// (seconds on any clock, the same for every frame of a clip).
struct ClipFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    double time = 0.0;
};

struct ClipSize {
    int width = 0;
    int height = 0;
    constexpr bool operator==(const ClipSize&) const = default;
};

/// The clip's size for a window `width` x `height`: at most `max_width`
/// wide, the aspect kept, at least 1 x 1; smaller windows keep their size.
ClipSize clip_size(int width, int height, int max_width = kClipMaxWidth);

/// Averages `frame` down to `size` (each clip pixel the mean of the window
/// pixels it covers) into `out` (RGBA8, opaque), resized as needed.
void scale_frame(const ClipFrame& frame, ClipSize size, std::vector<std::uint8_t>& out);

/// Whether the frame now on screen should be captured: at least
/// kClipFrameStride displayed frames and about kClipFramePeriod after the
/// last capture.
bool clip_frame_due(int frames_since_capture, double seconds_since_capture);

/// Delay of a frame shown from `from` to `to` (seconds after the clip's
/// first frame) in GIF hundredths: rounded at both ends, so the delays of a
/// clip add up to its whole length rounded, whatever the frame times.
int clip_delay_centiseconds(double from, double to);

/// "REC m:ss" for a recording `seconds` long.
std::string recording_row(double seconds);

/// Where a clip stands.
struct ClipStatus {
    enum class State { Recording, Writing, Saved, Failed };
    State state = State::Recording;
    std::string error;       ///< why it failed (Failed)
    std::size_t written = 0; ///< frames in the file so far
    std::size_t dropped = 0; ///< frames refused because the queue was full
    std::size_t palettes = 0;
    bool done = false;       ///< the worker has finished (Saved or Failed for good)
};

/// Writes one clip to `path`, through `path + ".tmp"` renamed into place
/// when the clip is whole. All members are called from one thread (the
/// frame loop's); the worker is the encoder's own.
class ClipEncoder {
public:
    /// Opens the temporary file and starts the worker; when the file cannot
    /// be made the status is Failed at once and no worker runs.
    explicit ClipEncoder(std::string path, std::size_t queue_frames = kClipQueueFrames,
                         int max_width = kClipMaxWidth);
    /// Ends the clip at the last frame's time (if `finish` was not called)
    /// and waits for the worker.
    ~ClipEncoder();
    ClipEncoder(const ClipEncoder&) = delete;
    ClipEncoder& operator=(const ClipEncoder&) = delete;

    /// Hands a frame over without waiting; false when it was dropped (the
    /// queue is full) or the clip is no longer recording.
    bool submit(ClipFrame&& frame);
    /// Ends the clip at `end_time` (the last frame shows until then); the
    /// worker writes what is queued, closes and renames the file. Does not
    /// wait.
    void finish(double end_time);
    /// Waits until the worker is done (tests; the end of the program).
    void wait();
    ClipStatus status() const;
    const std::string& path() const { return path_; }

private:
    struct Writer;
    void run();

    std::string path_;
    std::size_t capacity_;
    int max_width_;
    int fd_ = -1;
    double last_time_ = 0.0;  ///< frame loop's side only

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<ClipFrame> queue_;
    bool finishing_ = false;
    double end_time_ = 0.0;
    ClipStatus status_;
    std::thread worker_;
};

}  // namespace graincove
