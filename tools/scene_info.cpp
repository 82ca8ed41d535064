// Prints what a saved scene holds, or why it is refused:
//
//   graincove_scene_info FILE.gcscene...
//
// One block per file: particle count, the digest of every field, the range
// of particle ages (steps since creation: after one step a freshly drawn
// scene is one step older), the identity counter and the grid's build
// count. Exit status 1 when a file is refused.
//
// The header is read first: anything that is not a scene is refused after
// its first 24 bytes, and no more is ever read than the header announces
// (within the 512 MB limit) and one byte to tell whether more follows. So
// a stream works as well as a file, and /dev/zero is refused at once.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "simulation/digest.h"
#include "simulation/scene_file.h"
#include "simulation/scene_thumbnail.h"

using namespace graincove;

namespace {

struct FileBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;  ///< why it could not be read; a refusal is the decoder's
};

// Appends up to `n` bytes of `fd` to `bytes`, fewer at the end of the input.
// The buffer grows as bytes arrive, not by what a header claims.
bool read_up_to(int fd, std::size_t n, std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    while (n > 0) {
        const std::size_t at = bytes.size();
        bytes.resize(at + std::min(n, kChunk));
        const ssize_t got = ::read(fd, bytes.data() + at, bytes.size() - at);
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        bytes.resize(at + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0) return false;
        if (got == 0) break;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// The header, then the sections it announces and one byte more (so that the
// decoder can tell a file with bytes after its end).
FileBytes read_scene_bytes(const char* path) {
    FileBytes f;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        f.error = std::string("cannot open: ") + std::strerror(errno);
        return f;
    }
    bool read = read_up_to(fd, kSceneHeaderBytes, f.bytes);
    const SceneHeaderDecode head = decode_scene_header(f.bytes);
    if (read && head.ok()) {
        const std::size_t wanted = kSceneHeaderBytes + static_cast<std::size_t>(head.header.length) + 1;
        // A file's size is known: room for what it holds at once, no copies
        // as the buffer grows.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            f.bytes.reserve(std::min(wanted, static_cast<std::size_t>(info.st_size)));
        }
        read = read_up_to(fd, wanted - f.bytes.size(), f.bytes);
    }
    if (!read) f.error = std::string("cannot read: ") + std::strerror(errno);
    ::close(fd);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: graincove_scene_info FILE.gcscene...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const FileBytes file = read_scene_bytes(argv[i]);
        if (!file.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", argv[i], file.error.c_str());
            status = 1;
            continue;
        }
        const SceneDecode decoded = decode_scene_file(file.bytes);
        if (!decoded.ok()) {
            std::fprintf(stderr, "%s: refused: %s\n", argv[i], decoded.error.c_str());
            status = 1;
            continue;
        }
        const std::vector<Particle>& particles = decoded.scene.particles;
        std::uint32_t youngest = 0, oldest = 0;
        if (!particles.empty()) {
            const auto [lo, hi] = std::minmax_element(
                particles.begin(), particles.end(), [](const Particle& a, const Particle& b) { return a.age < b.age; });
            youngest = lo->age;
            oldest = hi->age;
        }
        std::printf("file: %s\n", argv[i]);
        std::printf("particles: %zu\n", particles.size());
        std::printf("digest: 0x%016" PRIx64 "\n", particle_digest(particles, decoded.scene.bonds));
        std::printf("ages: %" PRIu32 "..%" PRIu32 "\n", youngest, oldest);
        std::printf("identity counter: %" PRIu64 "\n", decoded.scene.globals.next_particle_id);
        std::printf("grid builds: %" PRIu64 "\n", decoded.scene.globals.grid_generation);
        const auto picture = scene_thumbnail(decoded.scene.sections);
        if (picture) {
            std::printf("picture: %zu bytes of PNG\n", picture->size());
        } else {
            std::printf("picture: none\n");
        }
    }
    return status;
}
