#pragma once
// The step's worker pool: a fixed set of threads made once, parked between
// jobs. A job is a count of items cut into one run of consecutive items per
// lane; each lane works through its own run from the front and then takes
// items from the back of the others' until none is left, and `run` returns
// when every item is done. Passes over the same array or the same rows cut
// it alike, so a lane mostly meets the particles it met in the pass before,
// still in its own core's cache. Which lane takes which item is still left
// to chance, so a pass that runs on the pool gives each item its own
// scratch (a lane's, indexed by `lane`) and merges results by item, never
// by lane or finishing order.
//
// One lane runs everything on the calling thread: no thread is started.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace graincove {

/// Largest number of lanes (the calling thread and the workers).
inline constexpr unsigned kMaxLanes = 64;

class Workers {
public:
    /// `lanes` is clamped to [1, kMaxLanes]; lanes - 1 threads are started.
    explicit Workers(unsigned lanes);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    unsigned lanes() const { return lanes_; }

    /// Calls `fn(item, lane)` once for each item in [0, count), on the
    /// calling thread (lane 0) and the workers (lanes 1 and up), and waits
    /// for all of them. Not reentrant: `fn` must not call `run`. Lane l's
    /// own run is the l-th of `lanes()` nearly equal parts.
    template <class Fn>
    void run(std::size_t count, Fn&& fn) const {
        if (count == 0) return;
        if (lanes_ == 1 || count == 1) {
            for (std::size_t k = 0; k < count; ++k) fn(k, 0u);
            return;
        }
        std::size_t cuts[kMaxLanes + 1];
        for (unsigned l = 0; l <= lanes_; ++l) cuts[l] = count * l / lanes_;
        dispatch(cuts, nullptr, fn);
    }

    /// `run` with the lanes' own runs cut to nearly equal sums of
    /// `weight(item)` (an estimate of the item's cost). Each lane takes its
    /// own heaviest items first, and the others' lightest last, so that the
    /// lanes finish together.
    template <class Weight, class Fn>
    void run_weighted(std::size_t count, Weight&& weight, Fn&& fn) const {
        if (count == 0) return;
        if (lanes_ == 1 || count == 1) {
            for (std::size_t k = 0; k < count; ++k) fn(k, 0u);
            return;
        }
        std::size_t total = 0;
        for (std::size_t k = 0; k < count; ++k) total += weight(k);
        // Lane l's run starts at the first item whose weight before it
        // reaches l / lanes of the whole.
        std::size_t cuts[kMaxLanes + 1];
        cuts[0] = 0;
        std::size_t item = 0, before = 0;
        for (unsigned l = 1; l < lanes_; ++l) {
            const std::size_t goal = (total * l + lanes_ - 1) / lanes_;
            while (item < count && before < goal) before += weight(item++);
            cuts[l] = item;
        }
        cuts[lanes_] = count;
        if (weighted_order_.size() < count) weighted_order_.resize(count);
        const auto order = weighted_order_.begin();
        for (std::size_t k = 0; k < count; ++k) order[static_cast<std::ptrdiff_t>(k)] = static_cast<std::uint32_t>(k);
        for (unsigned l = 0; l < lanes_; ++l) {
            std::sort(order + static_cast<std::ptrdiff_t>(cuts[l]), order + static_cast<std::ptrdiff_t>(cuts[l + 1]),
                      [&](std::uint32_t a, std::uint32_t b) {
                          const std::size_t wa = weight(a), wb = weight(b);
                          return wa != wb ? wa > wb : a < b;
                      });
        }
        dispatch(cuts, weighted_order_.data(), fn);
    }

    /// Splits [0, count) into at most `pieces` ranges of nearly equal size
    /// (the split depends only on the two numbers) and calls
    /// `fn(begin, end, piece, lane)` for each.
    template <class Fn>
    void run_ranges(std::size_t count, std::size_t pieces, Fn&& fn) const {
        if (count == 0) return;
        pieces = pieces == 0 ? 1 : (pieces > count ? count : pieces);
        run(pieces, [&](std::size_t piece, unsigned lane) {
            fn(count * piece / pieces, count * (piece + 1) / pieces, piece, lane);
        });
    }

    /// Calls `fn(begin, end, lane)` over blocks of [0, count) that together
    /// cover it: for walks whose result is the same however the array is
    /// cut (per-element work, integer tallies, flags).
    template <class Fn>
    void run_blocks(std::size_t count, Fn&& fn) const {
        constexpr std::size_t kSmallest = 2048;  // below this a block costs more to hand out than to walk
        const std::size_t pieces = lanes_ == 1 ? 1 : std::min<std::size_t>(lanes_ * 4, count / kSmallest + 1);
        run_ranges(count, pieces, [&](std::size_t begin, std::size_t end, std::size_t, unsigned lane) {
            fn(begin, end, lane);
        });
    }

    /// A pool of one lane, for passes called without one.
    static const Workers& serial();

private:
    using Invoke = void (*)(void*, std::size_t, unsigned);
    /// Runs a job of `cuts[lanes_]` items, lane l owning [cuts[l], cuts[l + 1]);
    /// the k-th item is `order[k]`, or k when `order` is null.
    template <class Fn>
    void dispatch(const std::size_t* cuts, const std::uint32_t* order, Fn& fn) const {
        using F = std::remove_reference_t<Fn>;
        start(cuts, order, [](void* f, std::size_t item, unsigned lane) { (*static_cast<F*>(f))(item, lane); },
              const_cast<void*>(static_cast<const void*>(&fn)));
    }
    void start(const std::size_t* cuts, const std::uint32_t* order, Invoke invoke, void* fn) const;
    void work(unsigned lane);
    void take_items(unsigned lane) const;

    /// A lane's items not yet taken, [front, back), packed in one word so
    /// that its owner (front) and the others (back) claim with one swap.
    struct alignas(64) Remaining {
        std::atomic<std::uint64_t> items{0};
    };

    unsigned lanes_ = 1;
    std::vector<std::thread> threads_;

    // The job in hand: its fields are written before `epoch_` moves on and
    // read after it has. Between jobs a worker, and the caller waiting for
    // a job's end, spin a little before they sleep: a step runs hundreds of
    // short jobs, and waking a sleeping thread costs about as much as a
    // small one.
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    mutable std::condition_variable done_;
    mutable std::atomic<std::uint64_t> epoch_{0};  ///< counts jobs; a worker runs each once
    mutable std::atomic<unsigned> busy_{0};        ///< workers still in the current job
    mutable unsigned sleepers_ = 0;                ///< workers waiting on `wake_`, under `mutex_`
    unsigned spins_ = 0;                           ///< spin rounds before sleeping (0: lanes outnumber the cores)
    mutable Invoke invoke_ = nullptr;
    mutable void* fn_ = nullptr;
    mutable Remaining remaining_[kMaxLanes];
    mutable const std::uint32_t* order_ = nullptr;        ///< the job's items in the order they are taken
    mutable std::vector<std::uint32_t> weighted_order_;  ///< `order_` of a weighted job
    std::atomic<bool> stopping_{false};  ///< set with a last epoch, by the destructor
};

/// The hardware threads of the machine, at least 1.
unsigned hardware_lanes();

/// A thread count as given by a user ("4"): 1 to kMaxLanes, or 0 when the
/// text is not such a number.
unsigned parse_lanes(const char* text);

}  // namespace graincove
