#pragma once
// Counts calls of the global allocation functions, which the test binary
// replaces (allocation_counter_test.cpp), so tests can show that a warmed-up
// pass or step allocates nothing.

namespace graincove::testing {

/// Allocations made through operator new since the program started.
long allocation_count();

}  // namespace graincove::testing
