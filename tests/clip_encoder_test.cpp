// The clip encoder on frames made here (a red disc moving over a gradient,
// a green one coming in halfway), decoded back with giflib: frame count,
// size, delays against the recorded time, colours against the palette's
// error; a full queue that drops frames; files that cannot be written.

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/clip_encoder.h"

namespace graincove {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
};
constexpr Rgb kRed{230, 40, 40};
constexpr Rgb kGreen{40, 220, 90};

struct Disc {
    double x = 0.0, y = 0.0, radius = 0.0;
    Rgb colour;
};

/// A gradient (red across, blue down) with the discs on it.
ClipFrame make_frame(int width, int height, double time, std::initializer_list<Disc> discs) {
    ClipFrame frame{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4), time};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &frame.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            Rgb c{20 + 60 * x / width, 30, 40 + 120 * y / height};
            for (const Disc& d : discs) {
                if (std::hypot(x + 0.5 - d.x, y + 0.5 - d.y) <= d.radius) c = d.colour;
            }
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
            p[3] = 77;  // as blending leaves it: the clip must come out opaque
        }
    }
    return frame;
}

/// A GIF read back whole.
struct Decoded {
    GifFileType* gif = nullptr;
    explicit Decoded(const std::string& path) {
        int error = 0;
        gif = DGifOpenFileName(path.c_str(), &error);
        if (gif && DGifSlurp(gif) != GIF_OK) {
            DGifCloseFile(gif, &error);
            gif = nullptr;
        }
    }
    ~Decoded() {
        if (gif) DGifCloseFile(gif, nullptr);
    }
    int frames() const { return gif->ImageCount; }
    int delay(int i) const {
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        return control.DelayTime;
    }
    int total_delay() const {
        int sum = 0;
        for (int i = 0; i < frames(); ++i) sum += delay(i);
        return sum;
    }
    /// Mean colour of the (2r+1)^2 pixels around (x, y) of frame i, through
    /// its palette: dithering spreads a colour's error over neighbours.
    Rgb mean_colour(int i, int x, int y, int r = 3) const {
        const SavedImage& image = gif->SavedImages[i];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const int w = image.ImageDesc.Width;
        int sum[3] = {0, 0, 0};
        int n = 0;
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                const GifColorType c = map->Colors[image.RasterBits[(y + dy) * w + (x + dx)]];
                sum[0] += c.Red;
                sum[1] += c.Green;
                sum[2] += c.Blue;
                ++n;
            }
        }
        return {sum[0] / n, sum[1] / n, sum[2] / n};
    }
};

void expect_near(Rgb got, Rgb want, int tolerance, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

class ClipEncoderFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("graincove-clip-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "graincove-20250101-120000.gif").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::string path;
};

// -----------------------------------------------------------------------------

TEST(ClipEncoderRules, SizeFrameSpacingAndRecordingRow) {
    struct SizeCase {
        int w, h;
        ClipSize want;
    };
    for (const SizeCase& c : {SizeCase{1280, 720, {640, 360}}, SizeCase{1920, 1080, {640, 360}},
                              SizeCase{1000, 700, {640, 448}}, SizeCase{500, 400, {500, 400}},
                              SizeCase{640, 2000, {640, 2000}}, SizeCase{5000, 1, {640, 1}}, SizeCase{0, 0, {1, 1}}}) {
        EXPECT_EQ(clip_size(c.w, c.h), c.want) << c.w << " x " << c.h;
    }
    // Every second displayed frame at most, and not faster than 30 a second.
    EXPECT_FALSE(clip_frame_due(1, 1.0));
    EXPECT_FALSE(clip_frame_due(2, 1.0 / 60.0));
    EXPECT_TRUE(clip_frame_due(2, 1.0 / 30.0 - 0.002));  // 60 Hz with a little jitter
    EXPECT_TRUE(clip_frame_due(5, 0.2));
    EXPECT_EQ(recording_row(0.0), "REC 0:00");
    EXPECT_EQ(recording_row(7.9), "REC 0:07");
    EXPECT_EQ(recording_row(65.2), "REC 1:05");
}

TEST(ClipEncoderRules, ScalingAveragesTheWindowPixelsEachClipPixelCovers) {
    // 4 x 2 -> 2 x 1: each clip pixel is the mean of a 2 x 2 block.
    ClipFrame frame{4, 2, {}, 0.0};
    const std::uint8_t values[2][4] = {{0, 100, 200, 200}, {100, 200, 0, 40}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t v = values[y][x];
            frame.rgba.insert(frame.rgba.end(), {v, static_cast<std::uint8_t>(255 - v), 7, 0});
        }
    }
    std::vector<std::uint8_t> out;
    scale_frame(frame, {2, 1}, out);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{100, 155, 7, 255, 110, 145, 7, 255}));
}

TEST_F(ClipEncoderFiles, MovingDiscDecodesWithItsFramesDelaysAndColours) {
    constexpr int kW = 800, kH = 450, kFrames = 40;
    constexpr double kStart = 12.25;  // any clock: the clip counts from its first frame
    std::vector<double> times;
    {
        ClipEncoder encoder(path, kFrames);  // room for every frame: none dropped
        for (int i = 0; i < kFrames; ++i) {
            // Uneven spacing, as real frames come: 33 ms, now and then 50 ms.
            const double t = kStart + i / 30.0 + (i / 7) * (1.0 / 60.0);
            times.push_back(t);
            const Disc red{100.0 + 15.0 * i, 200.0, 40.0, kRed};
            const Disc green{650.0, 120.0, 45.0, kGreen};
            ASSERT_TRUE(encoder.submit(i < kFrames / 2 ? make_frame(kW, kH, t, {red})
                                                       : make_frame(kW, kH, t, {red, green})));
        }
        encoder.finish(times.back() + 0.04);
        encoder.wait();
        const ClipStatus status = encoder.status();
        ASSERT_EQ(status.state, ClipStatus::State::Saved) << status.error;
        EXPECT_EQ(status.written, static_cast<std::size_t>(kFrames));
        EXPECT_EQ(status.dropped, 0u);
        // The green disc is a colour the first palette never saw.
        EXPECT_GE(status.palettes, 2u);
    }
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    Decoded gif(path);
    ASSERT_NE(gif.gif, nullptr);
    EXPECT_EQ(gif.frames(), kFrames);
    EXPECT_EQ(gif.gif->SWidth, 640);
    EXPECT_EQ(gif.gif->SHeight, 360);
    const double recorded = times.back() + 0.04 - times.front();
    EXPECT_NEAR(gif.total_delay() / 100.0, recorded, 1.0 / 30.0);
    for (int i = 0; i + 1 < kFrames; ++i) {
        EXPECT_NEAR(gif.delay(i) / 100.0, times[i + 1] - times[i], 0.011) << "frame " << i;
    }

    // Clip pixels are 0.8 window pixels: the disc's centre scales with them.
    constexpr double kScale = 640.0 / kW;
    constexpr int kTolerance = 14;  // palette error of a dithered flat colour
    for (int i : {0, kFrames / 2 - 1, kFrames - 1}) {
        const int x = static_cast<int>((100.0 + 15.0 * i) * kScale);
        expect_near(gif.mean_colour(i, x, static_cast<int>(200 * kScale)), kRed, kTolerance,
                    "red disc in frame " + std::to_string(i));
    }
    expect_near(gif.mean_colour(kFrames - 1, static_cast<int>(650 * kScale), static_cast<int>(120 * kScale)), kGreen,
                kTolerance, "green disc");
    // Where the disc was at first there is gradient in the last frame.
    const Rgb background = gif.mean_colour(kFrames - 1, static_cast<int>(100 * kScale), static_cast<int>(200 * kScale));
    expect_near(background, {20 + 60 * 100 / kW, 30, 40 + 120 * 200 / kH}, kTolerance, "gradient behind the disc");
}

TEST_F(ClipEncoderFiles, FullQueueDropsFramesAndTheDelaysStillCoverTheElapsedTime) {
    // One frame of room and window-sized frames handed over as fast as they
    // can be made: the worker (scaling and dithering each) falls behind.
    constexpr int kW = 1280, kH = 720;
    const ClipFrame pattern = make_frame(kW, kH, 0.0, {Disc{300.0, 300.0, 80.0, kRed}});
    ClipEncoder encoder(path, 1);
    int submitted = 0;
    int refused = 0;
    double t = 0.0;
    for (int i = 0; i < 2000 && refused < 5; ++i) {
        t = 3.0 + i / 30.0;
        ClipFrame frame = pattern;
        frame.time = t;
        ++submitted;
        if (!encoder.submit(std::move(frame))) ++refused;
    }
    const double end = t + 1.0 / 30.0;
    encoder.finish(end);
    EXPECT_FALSE(encoder.submit(make_frame(8, 8, end, {}))) << "a finished clip takes no frames";
    encoder.wait();
    const ClipStatus status = encoder.status();
    ASSERT_EQ(status.state, ClipStatus::State::Saved) << status.error;
    EXPECT_EQ(status.dropped, static_cast<std::size_t>(refused));
    ASSERT_GE(refused, 5);
    EXPECT_EQ(status.written, static_cast<std::size_t>(submitted - refused));

    Decoded gif(path);
    ASSERT_NE(gif.gif, nullptr);
    EXPECT_EQ(gif.frames(), submitted - refused);
    // From the first frame (3.0 s) to the end, whatever was dropped between.
    EXPECT_NEAR(gif.total_delay() / 100.0, end - 3.0, 0.011);
    int longest = 0;
    for (int i = 0; i < gif.frames(); ++i) longest = std::max(longest, gif.delay(i));
    EXPECT_GE(longest, 6) << "a frame before a dropped one shows for two periods or more";
}

TEST_F(ClipEncoderFiles, FilesThatCannotBeWrittenFailWithTheReasonAndLeaveNothing) {
    {
        ClipEncoder encoder((folder / "missing" / "clip.gif").string());
        const ClipStatus status = encoder.status();
        EXPECT_EQ(status.state, ClipStatus::State::Failed);
        EXPECT_EQ(status.error, "No such file or directory");
        EXPECT_FALSE(encoder.submit(make_frame(8, 8, 0.0, {})));
    }
    {
        // A full disk, as a file size limit: writes fail with EFBIG.
        struct sigaction ignore {};
        struct sigaction before {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &before);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 20000;
        setrlimit(RLIMIT_FSIZE, &small);
        ClipStatus status;
        {
            ClipEncoder encoder(path, 64);
            for (int i = 0; i < 30; ++i) {
                encoder.submit(make_frame(320, 240, i / 30.0, {Disc{10.0 * i, 100.0, 30.0, kRed}}));
            }
            encoder.finish(1.0);
            encoder.wait();
            status = encoder.status();
        }
        setrlimit(RLIMIT_FSIZE, &old);
        sigaction(SIGXFSZ, &before, nullptr);
        EXPECT_EQ(status.state, ClipStatus::State::Failed);
        EXPECT_EQ(status.error, "File too large");
    }
    EXPECT_TRUE(fs::is_empty(folder)) << "neither the clip nor its temporary file stays";
}

}  // namespace
}  // namespace graincove
