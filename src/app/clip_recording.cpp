/*
 * Runs the F9 clip over one ClipRecording. toggle_clip either starts a clip, with a timestamped
 * GIF path in the pictures folder and a new encoder, or stops the one recording. update_clip runs
 * each frame: it captures the window when a frame is due, stops at the 30 s limit or when the
 * encoder fails, and once a stopped encoder's worker is done it turns the status into a notice and
 * drops the encoder. A new clip cannot start while the last clip's encoder still exists. end_clip
 * stops and waits, so the clip is whole before exit.
 */
#include "app/clip_recording.h"

#include <ctime>
#include <string_view>

#include "app/scene_io.h"
#include "app/user_folders.h"
#include "platform/platform.h"

namespace graincove {

namespace {

std::optional<ClipNews> start_clip(ClipRecording& clip, double now) {
    const FolderLookup folder = pictures_folder();
    const std::string name = timestamped_file_name(std::time(nullptr), ".gif");
    // When the folder lookup fails, the error is already set and no encoder is made, so this bare
    // name is used only in the message.
    const std::string path = folder.ok() ? folder.path + "/" + name : name;
    std::string error = folder.error;
    if (error.empty()) error = make_folder(folder.path);
    if (error.empty()) {
        clip.encoder = std::make_unique<ClipEncoder>(path);
        const ClipStatus status = clip.encoder->status();
        // A temporary file that cannot be made shows as Failed at once; the encoder is dropped so
        // that toggle_clip does not answer "Still writing" on the next F9.
        if (status.state == ClipStatus::State::Failed) {
            error = status.error;
            clip.encoder.reset();
        }
    }
    if (!error.empty()) return ClipNews{"Cannot record " + path + ": " + error, true};
    clip.recording = true;
    clip.reached_limit = false;
    clip.start = now;
    clip.last_capture = now;
    // The frame of the key press is the clip's first.
    clip.frames_since_capture = kClipFrameStride;
    return std::nullopt;
}

// Called only while recording, and start_clip sets recording only after the encoder was made, so
// encoder is non-null here.
void stop_clip(ClipRecording& clip, double now) {
    clip.recording = false;
    clip.encoder->finish(now);
}

void capture(ClipRecording& clip, double now) {
    ClipFrame frame;
    // The whole window is read at its current size; scaling down to the clip size happens in the
    // encoder.
    frame.width = static_cast<int>(platform::screen_width());
    frame.height = static_cast<int>(platform::screen_height());
    frame.rgba = platform::read_pixels(0, 0, frame.width, frame.height);
    frame.time = now;
    // A full queue drops the frame: the one before it shows longer.
    clip.encoder->submit(std::move(frame));
    // The capture clock restarts even when submit dropped the frame, so a full queue does not make
    // the following captures come sooner.
    clip.last_capture = now;
    clip.frames_since_capture = 0;
}

// Nothing is reported while recording or while the worker still writes; the encoder is kept until
// then, and that is what blocks a new clip.
std::optional<ClipNews> news_of_finished(ClipRecording& clip) {
    if (!clip.encoder || clip.recording) return std::nullopt;
    const ClipStatus status = clip.encoder->status();
    if (!status.done) return std::nullopt;
    const std::string path = clip.encoder->path();
    clip.last = status;
    clip.encoder.reset();  // the worker is done: this does not wait
    const std::string saved = "Saved clip " + path;
    if (status.state == ClipStatus::State::Saved) {
        // reached_limit was set by update_clip when it stopped the clip, so the saved notice
        // repeats why the clip ended.
        return ClipNews{clip.reached_limit ? "Recording stopped at 30 s. " + saved : saved, false};
    }
    return ClipNews{"Cannot save clip " + path + ": " + status.error, true};
}

}  // namespace

std::optional<ClipNews> toggle_clip(ClipRecording& clip, double now) {
    if (clip.recording) {
        stop_clip(clip, now);
        return std::nullopt;
    }
    if (clip.encoder) return ClipNews{"Still writing the last clip", false};
    return start_clip(clip, now);
}

// Failure is checked first, so a failed encoder stops at now with no limit notice. The limit stop
// ends the clip at exactly start + 30 s: start 10.0 and now 40.02 give an end time of 40.0.
std::optional<ClipNews> update_clip(ClipRecording& clip, double now) {
    if (clip.recording) {
        const ClipStatus status = clip.encoder->status();
        if (status.state == ClipStatus::State::Failed) {
            stop_clip(clip, now);
        } else if (now - clip.start >= kClipMaxSeconds) {
            stop_clip(clip, clip.start + kClipMaxSeconds);
            clip.reached_limit = true;
            return ClipNews{"Recording stopped at 30 s", false};
        } else {
            ++clip.frames_since_capture;
            if (clip_frame_due(clip.frames_since_capture, now - clip.last_capture)) capture(clip, now);
        }
    }
    return news_of_finished(clip);
}

std::string clip_row(const ClipRecording& clip, double now) {
    return clip.recording ? recording_row(now - clip.start) : std::string();
}

std::optional<ClipNews> end_clip(ClipRecording& clip, double now) {
    if (!clip.encoder) return std::nullopt;
    if (clip.recording) stop_clip(clip, now);
    // Blocks until the worker is done, so news_of_finished below sees done and reports the clip.
    clip.encoder->wait();
    return news_of_finished(clip);
}

bool clip_requested(int argc, const char* const* argv) {
    // Starts at 1 to skip the program name; the flag may appear anywhere after it.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--record-clip") return true;
    }
    return false;
}

}  // namespace graincove
