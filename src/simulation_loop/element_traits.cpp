/*
 * Fills a 256-entry traits table once from each catalogued element's properties, deriving span,
 * hot threshold and run-up rate, and hands the same static table to every caller.
 */
#include "simulation_loop/element_traits.h"

#include <algorithm>

#include "core/settings.h"
#include "physics/elements.h"
#include "simulation_loop/heat.h"

namespace graincove {

namespace {

std::array<ElementTraits, 256> build_table() {
    std::array<ElementTraits, 256> table{};
    // Codes from kElementCount up to 255 keep the default-constructed traits.
    for (int code = 0; code < kElementCount; ++code) {
        const auto e = static_cast<Element>(code);
        const ElementProperties& p = properties(e);
        ElementTraits& t = table[static_cast<std::size_t>(code)];
        t.melting_point = p.melting_point;
        t.boiling_point = p.boiling_point;
        // Clamped to at least 1 so a narrow or inverted melting/boiling gap still gives a positive
        // span; for example, melting 100 and boiling 100.5 give span 1.
        t.span = std::max(p.boiling_point - p.melting_point, 1.0f);
        t.hot_threshold = p.melting_point + kHotThresholdFraction * t.span;
        t.run_up_rate = (p.boiling_point - t.hot_threshold) / kRunUpDivisor;
        t.conductivity = p.conductivity;
        t.temperature_cap = temperature_cap(e);
        t.rigid = is_rigid(e);
        t.granular = is_granular(e);
        t.fast = is_fast_particle(e);
        t.vaporises = e == el::Water || e == el::SulfurVapor;
    }
    return table;
}

}  // namespace

const std::array<ElementTraits, 256>& element_traits_table() {
    // A function-local static, so the table is built on the first call only, with initialisation
    // serialised by the language.
    static const std::array<ElementTraits, 256> table = build_table();
    return table;
}

}  // namespace graincove
