// Long soak run over many seeds (scripts/soak.sh drives it):
//
//   graincove_soak [--seeds=FIRST..LAST | --seed=N] [--steps=S] [--budget=P] [--report=K] [--threads=N]
//
// --threads=N steps on N threads (default: one per hardware thread).
//
// Prints one line per seed; on a violation also the actions that led to it,
// and exits with status 1 after the remaining seeds have run.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/workers.h"
#include "simulation/step.h"
#include "soak_run.h"

namespace {

// Accepts only when the whole text is a decimal number that fits in uint64: an empty string, a
// minus sign or trailing characters all fail.
bool read_number(std::string_view text, std::uint64_t& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

// On a match, rest holds what follows the prefix; on no match, rest is left as it was.
bool starts(std::string_view arg, std::string_view prefix, std::string_view& rest) {
    if (!arg.starts_with(prefix)) return false;
    rest = arg.substr(prefix.size());
    return true;
}

}  // namespace

// Without options it runs seeds 1 to 8 for 5000 steps each; fields of Options that no argument
// sets keep their defaults.
int main(int argc, char** argv) {
    std::uint64_t first = 1;
    std::uint64_t last = 8;
    graincove::soak::Options options;
    options.steps = 5000;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string_view rest;
        bool ok = false;
        if (starts(arg, "--seeds=", rest)) {
            // "--seeds=3..7" splits at the first "..", reads 3 and 7, and refuses a range whose
            // first seed is above its last.
            const std::size_t dots = rest.find("..");
            ok = dots != std::string_view::npos && read_number(rest.substr(0, dots), first) &&
                 read_number(rest.substr(dots + 2), last) && first <= last;
        } else if (starts(arg, "--seed=", rest)) {
            ok = read_number(rest, first);
            last = first;
        } else if (starts(arg, "--steps=", rest)) {
            ok = read_number(rest, options.steps);
        } else if (starts(arg, "--report=", rest)) {
            ok = read_number(rest, options.report_every);
        } else if (starts(arg, "--threads=", rest)) {
            // argv[i] + 10 skips the ten characters of "--threads=", so parse_lanes sees the same
            // text as rest; a result of 0 is taken as a refusal.
            const unsigned threads = graincove::parse_lanes(argv[i] + 10);
            ok = threads != 0;
            if (ok) graincove::set_step_threads(threads);
        } else if (starts(arg, "--budget=", rest)) {
            std::uint64_t budget = 0;
            ok = read_number(rest, budget);
            options.particle_budget = budget;
        }
        // Any unknown or malformed argument ends the program with status 2 before any seed has
        // run.
        if (!ok) {
            std::fprintf(stderr, "usage: %s [--seeds=FIRST..LAST | --seed=N] [--steps=S] [--budget=P] [--report=K] [--threads=N]\n", argv[0]);
            return 2;
        }
    }

    int failures = 0;
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        options.seed = seed;
        const graincove::soak::Result r = graincove::soak::run(options);
        std::printf("seed %llu: %llu steps, peak %zu particles, final %zu, slowest step %.1f ms: %s\n",
                    static_cast<unsigned long long>(seed), static_cast<unsigned long long>(r.steps_run),
                    r.peak_particles, r.final_particles, r.slowest_step_ms,
                    r.violation.empty() ? "ok" : r.violation.c_str());
        // A violation does not stop the loop: later seeds still run, and the recent actions that
        // led to it are printed indented below its line.
        if (!r.violation.empty()) {
            ++failures;
            for (const std::string& line : r.recent) std::printf("    %s\n", line.c_str());
        }
        // Flushing after each seed makes each line appear as that seed finishes, even when stdout
        // is a pipe or a file.
        std::fflush(stdout);
        // With LAST equal to the largest uint64, the test seed <= last could never fail, because
        // ++seed wraps to 0; this break ends the loop instead.
        if (seed == last) break;  // LAST may be the largest value
    }
    return failures == 0 ? 0 : 1;
}
