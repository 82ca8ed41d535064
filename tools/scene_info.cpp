// Prints what a saved scene holds, or why it is refused:
//
//   graincove_scene_info FILE.gcscene...
//
// One block per file: particle count, the digest of every field, the range
// of particle ages (steps since creation: after one step a freshly drawn
// scene is one step older), the identity counter and the grid's build
// count. Exit status 1 when a file is refused.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "simulation/digest.h"
#include "simulation/scene_file.h"
#include "simulation/scene_thumbnail.h"

using namespace graincove;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: graincove_scene_info FILE.gcscene...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot open\n", argv[i]);
            status = 1;
            continue;
        }
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const SceneDecode decoded = decode_scene_file(bytes);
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
