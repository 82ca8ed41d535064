#include "core/workers.h"

#include <algorithm>
#include <cstdlib>

namespace graincove {

Workers::Workers(unsigned lanes) : lanes_(std::clamp(lanes, 1u, kMaxLanes)) {
    threads_.reserve(lanes_ - 1);
    for (unsigned lane = 1; lane < lanes_; ++lane) threads_.emplace_back([this, lane] { work(lane); });
}

Workers::~Workers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

const Workers& Workers::serial() {
    static const Workers one(1);
    return one;
}

void Workers::take_items(unsigned lane) const {
    for (;;) {
        const std::size_t item = next_.fetch_add(1, std::memory_order_relaxed);
        if (item >= count_) return;
        invoke_(fn_, item, lane);
    }
}

void Workers::dispatch(std::size_t count, Invoke invoke, void* fn) const {
    {
        std::lock_guard lock(mutex_);
        invoke_ = invoke;
        fn_ = fn;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        busy_ = lanes_ - 1;
        ++epoch_;
    }
    wake_.notify_all();
    take_items(0);
    // Every worker leaves the job before the next is published: `busy_`
    // reaches 0 only after the last one stopped claiming items.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
}

void Workers::work(unsigned lane) {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || epoch_ != seen; });
            if (stopping_) return;
            seen = epoch_;
        }
        take_items(lane);
        bool last;
        {
            std::lock_guard lock(mutex_);
            last = --busy_ == 0;
        }
        if (last) done_.notify_one();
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
