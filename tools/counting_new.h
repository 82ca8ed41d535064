#pragma once

#include <cstdint>

// Linking counting_new.cpp replaces the global operator new of the program
// with one that counts, so that a tool can show a steady-state step makes
// no allocation.
namespace graincove {
std::uint64_t allocations_so_far();
}
