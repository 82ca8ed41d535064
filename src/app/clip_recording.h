#pragma once
// F9: the window recorded into graincove-YYYYMMDD-HHMMSS.gif in the pictures
// folder. The frame loop reads the drawn frame back and hands it to the clip
// encoder (clip_encoder.h), which writes on its own thread; these calls only
// decide when, and say what happened.

#include <memory>
#include <optional>
#include <string>

#include "app/clip_encoder.h"

namespace graincove {

/// The clip being recorded, or still being written after it stopped.
struct ClipRecording {
    std::unique_ptr<ClipEncoder> encoder;
    bool recording = false;
    double start = 0.0;         ///< platform time of the start
    double last_capture = 0.0;  ///< platform time of the last frame taken
    int frames_since_capture = 0;
    bool reached_limit = false;  ///< stopped by itself at kClipMaxSeconds
    ClipStatus last;             ///< how the last finished clip ended
};

/// What the notice says about a clip.
struct ClipNews {
    std::string text;
    bool failure = false;
};

/// F9: starts a clip (the pictures folder made when needed), or stops the
/// one recording. A start that fails says why.
std::optional<ClipNews> toggle_clip(ClipRecording& clip, double now);

/// After the frame is drawn, before the notice: takes the frame when one is
/// due, stops at kClipMaxSeconds, and reports a clip that was saved or
/// failed.
std::optional<ClipNews> update_clip(ClipRecording& clip, double now);

/// "REC m:ss" while recording, else empty.
std::string clip_row(const ClipRecording& clip, double now);

/// At the program's end: a clip still recording stops now and is written
/// whole before this returns.
std::optional<ClipNews> end_clip(ClipRecording& clip, double now);

/// Whether the command line asks to record from the first frame
/// (--record-clip).
bool clip_requested(int argc, const char* const* argv);

}  // namespace graincove
