#pragma once
// The step's worker pool: a fixed set of threads made once, parked between
// jobs. A job is a count of items that the calling thread and the workers
// claim one at a time through an atomic index; `run` returns when every
// item is done. Which worker takes which item is left to chance, so a pass
// that runs on the pool gives each item its own scratch (a lane's, indexed
// by `lane`) and merges results by item, never by lane or finishing order.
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
    /// for all of them. Not reentrant: `fn` must not call `run`.
    template <class Fn>
    void run(std::size_t count, Fn&& fn) const {
        if (count == 0) return;
        if (lanes_ == 1 || count == 1) {
            for (std::size_t k = 0; k < count; ++k) fn(k, 0u);
            return;
        }
        using F = std::remove_reference_t<Fn>;
        dispatch(count, [](void* f, std::size_t item, unsigned lane) { (*static_cast<F*>(f))(item, lane); },
                 const_cast<void*>(static_cast<const void*>(&fn)));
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
    void dispatch(std::size_t count, Invoke invoke, void* fn) const;
    void work(unsigned lane);
    void take_items(unsigned lane) const;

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
    mutable std::size_t count_ = 0;
    mutable std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopping_{false};  ///< set with a last epoch, by the destructor
};

/// The hardware threads of the machine, at least 1.
unsigned hardware_lanes();

/// A thread count as given by a user ("4"): 1 to kMaxLanes, or 0 when the
/// text is not such a number.
unsigned parse_lanes(const char* text);

}  // namespace graincove
