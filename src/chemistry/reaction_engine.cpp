// The reaction engine: selector and row tests, products, the pair, single
// and triple passes, and spawning of queued products.
//
// Sections: selectors · row check · products · gate · pair pass · single pass
// · triple pass · spawning.

#include "chemistry/reaction_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "chemistry/chemistry.h"
#include "chemistry/element_groups.h"
#include "chemistry/material_reactions.h"
#include "chemistry/neighbourhood.h"
#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"
#include "physics/gravity.h"

namespace graincove {

using namespace groups;

// =============================================================================
// Selectors
// =============================================================================

namespace {

[[gnu::always_inline]] inline bool matches(Selector selector, const Particle& p) {
    const Element e = p.element;
    switch (selector_kind(selector)) {
        case SelectorKind::Solid: return e == selector_element(selector) && p.state == MatterState::Solid;
        case SelectorKind::Molten: return e == selector_element(selector) && p.state == MatterState::Molten;
        case SelectorKind::Vapour: return e == selector_element(selector) && p.state == MatterState::Vapour;
        case SelectorKind::Any: return true;
        case SelectorKind::Element: return e == selector_element(selector);
        case SelectorKind::Never: return false;
        case SelectorKind::Powder: return p.state == MatterState::Solid && is_granular(e);
        case SelectorKind::Aqueous: return p.state == MatterState::Molten && is_watery(e);
        case SelectorKind::WetSoil: return e == el::Mud || (e == el::Dirt && p.level_a >= 0.5f);
        case SelectorKind::Igniter: return is_igniter(e);
        case SelectorKind::ReactiveGas: return is_reactive_gas(e);
        case SelectorKind::Combustible: return is_combustible(e);
        case SelectorKind::HotMaterial:
            if (is_igniter(e)) return true;
            return p.state != MatterState::Solid && is_hot_material_element(e) &&
                   p.temperature > properties(e).melting_point + 12.0f;
        case SelectorKind::Corrodible:
            return p.state != MatterState::Vapour && e != el::Water && !resists_acid(e);
        case SelectorKind::Radiation: return is_radiation(e);
        case SelectorKind::Extinguisher: return is_extinguisher(e);
    }
    return false;
}

}  // namespace

bool selector_matches(Selector selector, const Particle& p) { return matches(selector, p); }

// =============================================================================
// Row check
// =============================================================================

namespace {

bool condition_passes(const ReactionRow& row, std::span<Particle* const> reactants) {
    const float value = row.condition_value;
    if (row.condition_kind == ConditionKind::Always) return true;
    if (row.condition_kind == ConditionKind::AnyAbove) {
        return std::any_of(reactants.begin(), reactants.end(), [value](const Particle* p) { return p->temperature > value; });
    }
    if (row.condition_reactant >= reactants.size()) return false;
    const Particle& p = *reactants[row.condition_reactant];
    switch (row.condition_kind) {
        case ConditionKind::Above: return p.temperature > value;
        case ConditionKind::Below: return p.temperature < value;
        case ConditionKind::AboveIgnition: return p.temperature > ignition_temperature(p.element);
        case ConditionKind::AboveMelting: return p.temperature > value + properties(p.element).melting_point;
        default: return false;
    }
}

struct Refractory {
    std::uint16_t number = 0;
    std::uint32_t steps = 0;
};

/// Reaction number and refractory period of every table row, parsed once.
const std::array<Refractory, kReactionRowCount> kRowRefractory = [] {
    std::array<Refractory, kReactionRowCount> out{};
    for (int i = 0; i < kReactionRowCount; ++i) {
        const std::uint16_t number = reaction_number(reaction_table()[i].name);
        out[i] = {number, refractory_steps(number)};
    }
    return out;
}();

Refractory refractory_of(const ReactionRow& row) {
    const std::span<const ReactionRow, kReactionRowCount> table = reaction_table();
    const std::less<const ReactionRow*> before;  // well defined for any two pointers
    if (!before(&row, table.data()) && before(&row, table.data() + table.size())) {
        return kRowRefractory[&row - table.data()];
    }
    const std::uint16_t number = reaction_number(row.name);  // a row from outside the table
    return {number, refractory_steps(number)};
}

}  // namespace

bool row_check(const ReactionRow& row, std::span<Particle* const> reactants) {
    if (reactants.size() != row.reactant_count) return false;

    float stress = 0.0f;
    for (const Particle* p : reactants) stress = std::fmax(stress, p->impact_stress);
    if (stress < row.minimum_stress) return false;

    const auto [number, steps] = refractory_of(row);
    if (steps != 0) {
        for (const Particle* p : reactants) {
            if (p->reaction_mark == number && (p->cooldown > 0 || p->age < steps)) return false;
        }
    }
    return condition_passes(row, reactants);
}

// =============================================================================
// Products
// =============================================================================

bool queue_product(Particle& host, Element element, float temperature) {
    for (int slot = 0; slot < kCarriedSlots; ++slot) {
        if (host.carried[slot] == kNoElement) {
            host.carried[slot] = element;
            host.carried_temperature[slot] = temperature;
            return true;
        }
    }
    return false;
}

void apply_products(const ReactionRow& row, std::span<Particle* const> reactants, float temperature) {
    struct Outcome {
        Element element;
        float temperature;
        bool removed;
    };
    const std::size_t n = std::min<std::size_t>(reactants.size(), kMaxReactants);
    std::array<Outcome, kMaxReactants> before{};
    std::array<Outcome, kMaxReactants> after{};
    for (std::size_t i = 0; i < n; ++i) {
        before[i] = {reactants[i]->element, reactants[i]->temperature, false};
        after[i] = before[i];
    }

    for (std::size_t i = 0; i < n && i < row.product_count; ++i) {
        const ProductSpec& product = row.products[i];
        switch (product.kind) {
            case ProductKind::Become: after[i] = {product.element, temperature, false}; break;
            case ProductKind::BecomeAt: after[i] = {product.element, product.temperature, false}; break;
            case ProductKind::Keep:
                if (product.reactant_index < n) after[i] = before[product.reactant_index];
                break;
            case ProductKind::Remove: after[i].removed = true; break;
        }
    }

    // Extra products wait on the first surviving reactant until the end of the step.
    Particle* host = nullptr;
    for (std::size_t i = 0; i < n && host == nullptr; ++i) {
        if (!after[i].removed) host = reactants[i];
    }
    for (std::size_t i = n; i < row.product_count; ++i) {
        const ProductSpec& product = row.products[i];
        if (host == nullptr) break;
        if (product.kind == ProductKind::Become) queue_product(*host, product.element, temperature);
        if (product.kind == ProductKind::BecomeAt) queue_product(*host, product.element, product.temperature);
    }

    for (std::size_t i = 0; i < n; ++i) {
        if (after[i].removed) {
            reactants[i]->expired = 1;
        } else {
            convert_particle(*reactants[i], after[i].element, after[i].temperature);
        }
    }
}

void set_refractory_markers(const ReactionRow& row, std::span<Particle* const> reactants) {
    const auto [number, steps] = refractory_of(row);
    if (steps == 0) return;
    for (Particle* p : reactants) {
        p->reaction_mark = number;
        p->cooldown = steps;
        p->age = 0;
    }
}

// =============================================================================
// Gate
// =============================================================================

namespace {

bool is_watery_liquid(const ParticleKind& p) { return p.state == MatterState::Molten && is_watery(p.element); }

/// Water may quench the other particle.
bool quenchable(const ParticleKind& h) {
    if (is_igniter(h.element)) return true;
    return h.state != MatterState::Solid && is_hot_material_element(h.element) &&
           h.temperature > properties(h.element).melting_point + 12.0f;
}

/// The gate's answer for an element pair where the elements alone decide,
/// or `ByState` where the water and hot-material tests must look at the
/// particles. Tests 2 and 3 only ever open the gate, so they matter only for
/// pairs the element tests would turn away.
enum class GateAnswer : std::uint8_t { No, Yes, ByState };

constexpr GateAnswer gate_for_elements(Element a, Element b) {
    if (is_radiation(a) || is_radiation(b)) return GateAnswer::Yes;
    if (is_gate_eager(a) || is_gate_eager(b)) return GateAnswer::Yes;
    if (!(is_gate_inert(a) && is_gate_inert(b))) return GateAnswer::Yes;
    auto may_open = [](Element w, Element h) {
        return is_watery(w) && (is_granular(h) || is_igniter(h) || is_hot_material_element(h));
    };
    return may_open(a, b) || may_open(b, a) ? GateAnswer::ByState : GateAnswer::No;
}

constexpr std::array<GateAnswer, kElementCount * kElementCount> build_gate_table() {
    std::array<GateAnswer, kElementCount * kElementCount> table{};
    for (int a = 0; a < kElementCount; ++a) {
        for (int b = 0; b < kElementCount; ++b) {
            table[a * kElementCount + b] = gate_for_elements(static_cast<Element>(a), static_cast<Element>(b));
        }
    }
    return table;
}
constexpr std::array<GateAnswer, kElementCount * kElementCount> kGateTable = build_gate_table();

}  // namespace

bool reaction_gate(const Particle& a, const Particle& b) { return reaction_gate(kind_of(a), kind_of(b)); }

bool reaction_gate(const ParticleKind& a, const ParticleKind& b) {
    if (a.element >= kElementCount || b.element >= kElementCount) return false;
    const GateAnswer answer = kGateTable[a.element * kElementCount + b.element];
    if (answer != GateAnswer::ByState) return answer == GateAnswer::Yes;
    const bool a_wet = is_watery_liquid(a);
    const bool b_wet = is_watery_liquid(b);
    if ((is_granular(a.element) && b_wet) || (is_granular(b.element) && a_wet)) return true;
    return (a_wet && quenchable(b)) || (b_wet && quenchable(a));
}

// =============================================================================
// Pair pass
// =============================================================================

namespace {

constexpr float kReactionReach = 2.15f;  ///< of the radius sum

/// Places the pair in the row's position order; false when neither
/// orientation matches and passes the row check.
bool orient_pair(const ReactionRow& row, Particle& a, Particle& b, std::array<Particle*, 2>& order) {
    const Selector s1 = row.reactants[0];
    const Selector s2 = row.reactants[1];
    if (matches(s1, a) && matches(s2, b)) {
        order = {&a, &b};
        if (row_check(row, order)) return true;
    }
    if (matches(s1, b) && matches(s2, a)) {
        order = {&b, &a};
        if (row_check(row, order)) return true;
    }
    return false;
}

// The rows of the reaction table for a pair the gate let through.
bool react_table_rows(Particle& a, Particle& b, float d, float s, Vec2 n) {
    const PairGeometry geometry{d, s, n};
    const std::span<const ReactionRow, kReactionRowCount> table = reaction_table();
    // Rows that continue the scan never change an element, so the candidate
    // list taken here stays valid for the whole scan.
    for (const std::uint8_t r : pair_candidate_rows(a.element, b.element)) {
        const ReactionRow& row = table[r];
        std::array<Particle*, 2> order{};
        if (!orient_pair(row, a, b, order)) continue;
        if (row.handler == ReactionHandler::Generic) {
            apply_products(row, order, (a.temperature + b.temperature) * 0.5f);
            set_refractory_markers(row, order);
            return true;
        }
        if (run_pair_handler(row, a, b, *order[0], *order[1], geometry)) {
            set_refractory_markers(row, order);
            return true;
        }
    }
    return false;
}

}  // namespace

bool react_pair(Particle& a, Particle& b, float d, float s, Vec2 n) {
    if (!is_radiation(a.element) && d > kReactionReach * s && !is_radiation(b.element)) return false;
    if ((a.element == el::Stardust || b.element == el::Stardust) && stardust_contact(a, b)) return true;
    if (!reaction_gate(a, b)) return false;
    return react_table_rows(a, b, d, s, n);
}

bool pair_may_react(const ParticleKind& a, const ParticleKind& b) {
    if ((a.element == el::Stardust) != (b.element == el::Stardust)) return true;
    return !pair_candidate_rows(a.element, b.element).empty() && reaction_gate(a, b);
}

const std::uint8_t* pair_reaction_screen() {
    static const std::array<std::uint8_t, kElementCount * kElementCount> screen = [] {
        std::array<std::uint8_t, kElementCount * kElementCount> t{};
        for (int a = 0; a < kElementCount; ++a) {
            for (int b = 0; b < kElementCount; ++b) {
                const auto ea = static_cast<Element>(a);
                const auto eb = static_cast<Element>(b);
                std::uint8_t answer = 0;
                if ((ea == el::Stardust) != (eb == el::Stardust)) {
                    answer = 1;
                } else if (!pair_candidate_rows(ea, eb).empty()) {
                    const GateAnswer gate = kGateTable[a * kElementCount + b];
                    answer = gate == GateAnswer::Yes ? 1 : (gate == GateAnswer::ByState ? 2 : 0);
                }
                t[a * kElementCount + b] = answer;
            }
        }
        return t;
    }();
    return screen.data();
}

float pair_reaction_reach() { return kReactionReach; }

const std::uint8_t* reacts_beyond_reach() {
    static const std::array<std::uint8_t, kElementCount> table = [] {
        std::array<std::uint8_t, kElementCount> t{};
        for (int e = 0; e < kElementCount; ++e) t[e] = is_radiation(static_cast<Element>(e)) ? 1 : 0;
        return t;
    }();
    return table.data();
}

bool react_gated_pair(Particle& a, Particle& b, float d, float s, Vec2 n) {
    if (!is_radiation(a.element) && d > kReactionReach * s && !is_radiation(b.element)) return false;
    // A Stardust contact may change the pair; the gate is then asked again.
    if (a.element == el::Stardust || b.element == el::Stardust) return react_pair(a, b, d, s, n);
    return react_table_rows(a, b, d, s, n);
}

// =============================================================================
// Single pass
// =============================================================================

bool detail::react_single_rows(Particle& p) {
    if (is_radiation(p.element)) return false;
    const std::span<const ReactionRow, kReactionRowCount> table = reaction_table();
    for (const std::uint8_t r : single_candidate_rows(p.element)) {
        const ReactionRow& row = table[r];
        if (!matches(row.reactants[0], p)) continue;
        const std::array<Particle*, 1> reactants{&p};
        if (!row_check(row, reactants)) continue;
        // A lone particle transforms by itself only once it has lived the
        // row's refractory time (since creation or its last reaction):
        // otherwise every poured "O2", "Brine" or "Granite" would decompose
        // on its first substep and those palette entries could never exist.
        if (const auto [number, steps] = refractory_of(row); steps != 0 && p.age < steps) continue;
        if (row.handler == ReactionHandler::Generic) {
            apply_products(row, reactants, p.temperature);
        } else if (!run_single_handler(row, p)) {
            continue;  // rows of other handlers are not this pass's business
        }
        set_refractory_markers(row, reactants);
        return true;
    }
    return false;
}

// =============================================================================
// Triple pass
// =============================================================================

bool react_triple(Particle& a, Particle& b, Particle& c) {
    std::uint32_t mask = triple_row_mask(a.element) & triple_row_mask(b.element) & triple_row_mask(c.element);
    if (mask == 0) return false;
    const std::span<const ReactionRow, kReactionRowCount> table = reaction_table();
    const std::span<const std::uint8_t> rows = triple_rows();
    const std::array<std::array<Particle*, 3>, 6> orderings{{
        {&a, &b, &c}, {&a, &c, &b}, {&b, &a, &c}, {&b, &c, &a}, {&c, &a, &b}, {&c, &b, &a},
    }};
    while (mask != 0) {
        const int k = std::countr_zero(mask);
        mask &= mask - 1;
        const ReactionRow& row = table[rows[k]];
        for (const std::array<Particle*, 3>& order : orderings) {
            if (!matches(row.reactants[0], *order[0]) || !matches(row.reactants[1], *order[1]) ||
                !matches(row.reactants[2], *order[2])) {
                continue;
            }
            if (!row_check(row, order)) continue;
            apply_products(row, order, (a.temperature + b.temperature + c.temperature) / 3.0f);
            set_refractory_markers(row, order);
            return true;
        }
    }
    return false;
}

namespace {

/// Triple-row bits by reaction number, for the refractory test below.
const std::array<std::uint32_t, 93> kTripleBitByNumber = [] {
    std::array<std::uint32_t, 93> out{};
    for (std::uint16_t n = 0; n < out.size(); ++n) out[n] = triple_row_bit(n);
    return out;
}();

/// The triple row a particle is still refractory for (its bit), or 0. Rows
/// have distinct numbers, so a particle blocks at most one row, exactly as
/// `row_check` would.
std::uint32_t refractory_triple_bit(const Particle& p) {
    const std::uint16_t number = p.reaction_mark;
    if (number >= kTripleBitByNumber.size() || kTripleBitByNumber[number] == 0) return 0;
    const std::uint32_t steps = refractory_steps(number);
    return steps != 0 && (p.cooldown > 0 || p.age < steps) ? kTripleBitByNumber[number] : 0;
}

}  // namespace

void react_triples(const ChemistryScene& scene) {
    std::vector<Particle>& particles = scene.particles;
    const SpatialGrid& grid = scene.grid;
    const bool wrap = grid.wraps();
    const float reach2 = kTripleReach * kTripleReach;
    const std::size_t count = particles.size();
    ChemistryWorkspace& ws = scene.workspace;

    // A compact copy of what the neighbour scans read (position, element,
    // removal, refractory row), kept in step with the particles as they
    // react: the scans then stay in cache instead of touching whole records.
    constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
    std::vector<TripleEntry>& entries = ws.triple_entries;
    entries.resize(count);
    std::array<bool, kElementCount> present{};
    for (std::size_t i = 0; i < count; ++i) {
        const Particle& p = particles[i];
        const bool gone = p.expired || p.element >= kElementCount;
        entries[i] = {p.position, kUnknown, p.element, static_cast<std::uint8_t>(gone)};
        if (!gone) present[p.element] = true;
    }
    auto refresh = [&](std::size_t i) {
        const Particle& p = particles[i];
        entries[i].element = p.element;
        entries[i].gone = p.expired || p.element >= kElementCount;
        entries[i].blocked = kUnknown;
    };
    auto blocked = [&](std::size_t i) {
        if (entries[i].blocked == kUnknown) entries[i].blocked = refractory_triple_bit(particles[i]);
        return entries[i].blocked;
    };

    // Only rows whose elements are all present can fire. Elements that no
    // such row uses are left out on every side; when a reaction brings in a
    // new element the set grows and the lists are rebuilt, so the outcome is
    // that of trying every particle.
    std::uint32_t live = live_triple_rows(present);
    if (live == 0) return;
    auto usable = [&](const TripleEntry& e) { return !e.gone && (triple_row_mask(e.element) & live) != 0; };
    // Refractory rows in one sequential sweep (the fields sit in the record's
    // second cache line); particles that become usable later look theirs up
    // when first needed.
    for (std::size_t i = 0; i < count; ++i) {
        if (usable(entries[i])) entries[i].blocked = refractory_triple_bit(particles[i]);
    }

    // A's partners must each share a live row with A's current element;
    // the list is rebuilt whenever that element or the live rows change.
    std::vector<std::uint32_t>& list = ws.neighbours;
    auto collect = [&](std::size_t ia) {
        const Vec2 centre = entries[ia].position;
        const Element ea = entries[ia].element;
        list.clear();
        visit_cells_within(grid, centre, kTripleReach, [&](std::uint32_t j) {
            if (j == ia || j >= count) return true;
            const TripleEntry& e = entries[j];
            if (e.gone || (triple_pair_mask(ea, e.element) & live) == 0) return true;
            if (wrapped_offset(centre, e.position, scene.border.world, wrap).length_squared() <= reach2) list.push_back(j);
            return true;
        });
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    };

    // Per list entry: its element (kGone once removed) and the rows it can
    // still share with A, so that the quadratic partner loop stays in cache.
    constexpr Element kGone = 0xFF;
    std::vector<Element>& elements = ws.neighbour_elements;
    std::vector<std::uint32_t>& with_a = ws.neighbour_masks;
    auto describe = [&](std::size_t ia) {
        elements.resize(list.size());
        with_a.resize(list.size());
        const Element ea = entries[ia].element;
        const std::uint32_t open_for_a = live & ~blocked(ia);
        for (std::size_t k = 0; k < list.size(); ++k) {
            const TripleEntry& e = entries[list[k]];
            elements[k] = e.gone ? kGone : e.element;
            with_a[k] = e.gone ? 0 : triple_pair_mask(ea, e.element) & open_for_a & ~blocked(list[k]);
        }
    };

    for (std::size_t ia = 0; ia < count; ++ia) {
        if (!usable(entries[ia])) continue;
        collect(ia);
        if (list.size() < 2) continue;
        describe(ia);
        Particle& a = particles[ia];
        for (std::size_t i = 0; i + 1 < list.size() && !a.expired; ++i) {
            const std::uint32_t ab = with_a[i];
            if (ab == 0) continue;
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                if (elements[j] == kGone || (ab & with_a[j] & triple_pair_mask(elements[i], elements[j])) == 0) continue;
                if (!react_triple(a, particles[list[i]], particles[list[j]])) continue;

                const Element a_before = entries[ia].element;
                bool new_element = false;
                for (const std::size_t k : {ia, static_cast<std::size_t>(list[i]), static_cast<std::size_t>(list[j])}) {
                    refresh(k);
                    if (!entries[k].gone && !present[entries[k].element]) new_element = present[entries[k].element] = true;
                }
                const bool live_grew = new_element && live_triple_rows(present) != live;
                if (live_grew) live = live_triple_rows(present);
                if (live_grew || entries[ia].element != a_before) {
                    const std::uint32_t done = list[i];
                    collect(ia);
                    // Resume with the first partner after the one just used.
                    i = static_cast<std::size_t>(std::upper_bound(list.begin(), list.end(), done) - list.begin()) - 1;
                }
                describe(ia);
                break;  // this B is done; next B
            }
        }
    }
}

// =============================================================================
// Spawning
// =============================================================================

int spawn_pending_products(const ChemistryScene& scene) {
    std::vector<Particle>& particles = scene.particles;
    const std::size_t hosts = particles.size();
    int spawned = 0;
    for (std::size_t i = 0; i < hosts; ++i) {
        prefetch_ahead(particles, i, offsetof(Particle, carried));
        for (int slot = 0; slot < kCarriedSlots; ++slot) {
            const Element element = particles[i].carried[slot];
            if (element == kNoElement) continue;
            const float temperature = particles[i].carried_temperature[slot];
            particles[i].carried[slot] = kNoElement;
            particles[i].carried_temperature[slot] = 0.0f;
            if (spawned >= kMaxSpawnsPerStep || element >= kElementCount) continue;

            const float u1 = random_uniform();
            const float u2 = random_uniform();
            const Vec2 host_position = particles[i].position;
            const Vec2 host_velocity = particles[i].velocity;
            Particle product = create_particle(element, host_position.x + 4.0f * (2.0f * u1 - 1.0f),
                                               host_position.y + 4.0f * (2.0f * u2 - 1.0f), temperature);
            product.velocity = 0.55f * host_velocity;
            apply_border(product, scene.border);
            particles.push_back(product);  // may reallocate: the host is read by index only
            ++spawned;
        }
    }
    return spawned;
}

}  // namespace graincove
