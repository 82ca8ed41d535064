#include "core/workers.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace graincove {

namespace {

// About 50 microseconds of waiting at a pause instruction each.
constexpr unsigned kSpinRounds = 2000;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

Workers::Workers(unsigned lanes) : lanes_(std::clamp(lanes, 1u, kMaxLanes)) {
    // With more lanes than cores a spinning thread holds up a working one.
    spins_ = lanes_ <= std::thread::hardware_concurrency() ? kSpinRounds : 0;
    threads_.reserve(lanes_ - 1);
    // Room for the bands of a tall grid, so that weighted jobs allocate nothing.
    if (lanes_ > 1) weighted_order_.reserve(4096);
    for (unsigned lane = 1; lane < lanes_; ++lane) threads_.emplace_back([this, lane] { work(lane); });
}

Workers::~Workers() {
    {
        // A new epoch with `stopping_` set: spinning and sleeping workers leave.
        std::lock_guard lock(mutex_);
        stopping_.store(true, std::memory_order_relaxed);
        epoch_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

const Workers& Workers::serial() {
    static const Workers one(1);
    return one;
}

namespace {

constexpr std::uint64_t pack(std::uint64_t front, std::uint64_t back) { return back << 32 | front; }

/// Takes the front (`from_back` false) or back item of `items`; false when
/// it is empty.
bool claim(std::atomic<std::uint64_t>& items, bool from_back, std::size_t& item) {
    std::uint64_t now = items.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint64_t front = now & 0xffffffffu;
        const std::uint64_t back = now >> 32;
        if (front >= back) return false;
        const std::uint64_t next = from_back ? pack(front, back - 1) : pack(front + 1, back);
        if (items.compare_exchange_weak(now, next, std::memory_order_relaxed)) {
            item = static_cast<std::size_t>(from_back ? back - 1 : front);
            return true;
        }
    }
}

}  // namespace

void Workers::take_items(unsigned lane) const {
    auto take = [&](std::size_t item) { invoke_(fn_, order_ != nullptr ? order_[item] : item, lane); };
    std::size_t item;
    while (claim(remaining_[lane].items, false, item)) take(item);
    for (unsigned k = 1; k < lanes_; ++k) {
        std::atomic<std::uint64_t>& other = remaining_[(lane + k) % lanes_].items;
        while (claim(other, true, item)) take(item);
    }
}

void Workers::start(const std::size_t* cuts, const std::uint32_t* order, Invoke invoke, void* fn) const {
    invoke_ = invoke;
    fn_ = fn;
    order_ = order;
    assert(cuts[lanes_] <= 0xffffffffu);
    for (unsigned l = 0; l < lanes_; ++l) remaining_[l].items.store(pack(cuts[l], cuts[l + 1]), std::memory_order_relaxed);
    busy_.store(lanes_ - 1, std::memory_order_relaxed);
    bool sleeping;
    {
        // Under the lock: a worker about to sleep sees the new job first.
        std::lock_guard lock(mutex_);
        epoch_.fetch_add(1, std::memory_order_release);
        sleeping = sleepers_ > 0;
    }
    if (sleeping) wake_.notify_all();
    take_items(0);
    // Every worker leaves the job before the next is published: `busy_`
    // reaches 0 only after the last one stopped claiming items.
    for (unsigned k = 0; k < spins_; ++k) {
        if (busy_.load(std::memory_order_acquire) == 0) return;
        pause();
    }
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_.load(std::memory_order_acquire) == 0; });
}

void Workers::work(unsigned lane) {
    std::uint64_t seen = 0;
    for (;;) {
        std::uint64_t now = epoch_.load(std::memory_order_acquire);
        for (unsigned k = 0; k < spins_ && now == seen; ++k) {
            pause();
            now = epoch_.load(std::memory_order_acquire);
        }
        if (now == seen) {
            std::unique_lock lock(mutex_);
            ++sleepers_;
            wake_.wait(lock, [&] { return (now = epoch_.load(std::memory_order_acquire)) != seen; });
            --sleepers_;
        }
        if (stopping_.load(std::memory_order_relaxed)) return;
        seen = now;
        take_items(lane);
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // Through the lock: the caller either sees `busy_` at 0 before
            // it waits, or is waiting when notified.
            { std::lock_guard lock(mutex_); }
            done_.notify_one();
        }
    }
}

unsigned hardware_lanes() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxLanes); }

unsigned parse_lanes(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    unsigned value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return 0;
        value = value * 10 + static_cast<unsigned>(*c - '0');
        if (value > kMaxLanes) return 0;
    }
    return value;
}

}  // namespace graincove
