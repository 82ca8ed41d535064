// Reactions in words, from the reaction table.
//
// Sections: states and selectors in words · one row seen from one element ·
// the list.

#include "chemistry/reaction_guide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "chemistry/material_reactions.h"
#include "chemistry/reaction_engine.h"
#include "chemistry/reaction_table.h"
#include "elements/element.h"

namespace graincove {

namespace {

// =============================================================================
// States and selectors in words
// =============================================================================

constexpr std::array<MatterState, 3> kStates{MatterState::Solid, MatterState::Molten, MatterState::Vapour};

// States a particle of the element can be in between the temperature floor
// and its ceiling.
bool state_possible(Element e, MatterState s) {
    const ElementProperties& p = properties(e);
    const float cap = temperature_cap(e);
    switch (s) {
        case MatterState::Solid: return p.melting_point > kTemperatureFloor;
        case MatterState::Molten: return p.melting_point <= cap;
        case MatterState::Vapour:
            return state_for(e, cap) == MatterState::Vapour || state_for(e, p.boiling_point) == MatterState::Vapour;
    }
    return false;
}

// A particle of the element in the state, as hot and as wet as it can be:
// if a selector takes it in no such particle, it never takes it.
Particle prototype(Element e, MatterState s) {
    Particle p{};
    p.element = e;
    p.state = s;
    p.temperature = temperature_cap(e);
    p.level_a = 1.0f;
    return p;
}

// Bit s set when the selector takes the element in state s.
unsigned matching_states(Selector selector, Element e) {
    unsigned mask = 0;
    for (MatterState s : kStates) {
        if (state_possible(e, s) && selector_matches(selector, prototype(e, s))) mask |= 1u << static_cast<unsigned>(s);
    }
    return mask;
}

unsigned possible_states(Element e) {
    unsigned mask = 0;
    for (MatterState s : kStates) {
        if (state_possible(e, s)) mask |= 1u << static_cast<unsigned>(s);
    }
    return mask;
}

std::string degrees(float t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g C", static_cast<double>(std::round(t)));
    return buffer;
}

// "A", "A or B", "A, B or C".
std::string either(const std::vector<std::string_view>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += (i + 1 == names.size()) ? " or " : ", ";
        out += names[i];
    }
    return out;
}

// Groups of more than three elements go by a name; smaller ones are listed.
std::string_view group_noun(SelectorKind kind) {
    switch (kind) {
        case SelectorKind::Any: return "anything";
        case SelectorKind::Powder: return "a powder";
        case SelectorKind::Aqueous: return "a watery liquid";
        case SelectorKind::WetSoil: return "wet soil";
        case SelectorKind::Combustible: return "a fuel";
        case SelectorKind::HotMaterial: return "hot molten material";
        case SelectorKind::Corrodible: return "most materials";
        default: return {};
    }
}

// What a selector takes, in words: an element (with its state when the
// selector asks for one), or a group.
std::string selector_text(Selector selector) {
    const SelectorKind kind = selector_kind(selector);
    switch (kind) {
        case SelectorKind::Element: return std::string(element_name(selector_element(selector)));
        case SelectorKind::Solid:
        case SelectorKind::Molten:
        case SelectorKind::Vapour: {
            const auto state = static_cast<MatterState>(static_cast<unsigned>(kind));
            return std::string(element_name(selector_element(selector))) + " (" +
                   std::string(matter_state_name(state)) + ")";
        }
        default: break;
    }
    if (std::string_view noun = group_noun(kind); !noun.empty()) return std::string(noun);
    std::vector<std::string_view> members;
    for (int e = 0; e < kElementCount; ++e) {
        if (matching_states(selector, static_cast<Element>(e)) != 0) members.push_back(element_name(static_cast<Element>(e)));
    }
    return either(members);
}

// What a material reaction does when its row names no product element.
std::string_view handler_effect(ReactionHandler handler) {
    switch (handler) {
        case ReactionHandler::AbsorbWater: return "the powder gets wet";
        case ReactionHandler::Radiation: return "heated, moderated or reflected";
        case ReactionHandler::Quench: return "Water (Vapour); the hot material sets";
        case ReactionHandler::Acid: return "corroded into Acid";
        case ReactionHandler::Extinguish: return "cooled by 90 C";
        default: return "changed";
    }
}

// =============================================================================
// One row seen from one element
// =============================================================================

bool is_catalyst(const ReactionRow& row, int position) {
    if (row.handler != ReactionHandler::Generic || row.reactant_count < 2) return false;
    const ProductSpec& p = row.products[static_cast<std::size_t>(position)];
    return p.kind == ProductKind::Keep && p.reactant_index == static_cast<std::uint64_t>(position);
}

// Element names the row makes, each once, in product order; kept reactants
// and removals make nothing new.
std::string made_elements(const ReactionRow& row) {
    std::vector<std::string> names;
    for (int i = 0; i < row.product_count; ++i) {
        const ProductSpec& p = row.products[static_cast<std::size_t>(i)];
        if (p.kind != ProductKind::Become && p.kind != ProductKind::BecomeAt) continue;
        std::string name(element_name(p.element));
        if (p.kind == ProductKind::BecomeAt) {
            const MatterState s = state_for(p.element, p.temperature);
            if (s != state_for(p.element, 22.0f)) name += " (" + std::string(matter_state_name(s)) + ")";
        }
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " + ") + n;
    return out;
}

// The row's temperature condition from the element's side; `own` is the
// element's position in the row.
std::string temperature_condition(const ReactionRow& row, int own, Element element) {
    const int at = static_cast<int>(row.condition_reactant);
    const bool mine = at == own;
    const std::string who = mine ? "" : selector_text(row.reactants[static_cast<std::size_t>(at)]) + " ";
    switch (row.condition_kind) {
        case ConditionKind::Always: return {};
        case ConditionKind::AnyAbove: return "one above " + degrees(row.condition_value);
        case ConditionKind::Above: return who + "above " + degrees(row.condition_value);
        case ConditionKind::Below: return who + "below " + degrees(row.condition_value);
        case ConditionKind::AboveIgnition:
            return mine ? "above " + degrees(ignition_temperature(element)) : who + "above its ignition point";
        case ConditionKind::AboveMelting:
            return mine ? "above " + degrees(properties(element).melting_point + row.condition_value)
                        : who + degrees(row.condition_value) + " above its melting point";
    }
    return {};
}

std::string_view contact_word(int reactants) {
    if (reactants == 1) return "by itself";
    if (reactants == 2) return "on contact";
    return "nearby";
}

void append(std::string& list, const std::string& item) {
    if (item.empty()) return;
    if (!list.empty()) list += ", ";
    list += item;
}

// The note for the element at position `own` of row `index`, or nothing
// when the row changes nothing there.
std::optional<ReactionNote> note_for(int index, int own, Element element) {
    const ReactionRow& row = reaction_row(index);
    const Selector mine = row.reactants[static_cast<std::size_t>(own)];
    const unsigned states = matching_states(mine, element);
    if (states == 0) return std::nullopt;

    ReactionNote note;
    note.row = index;
    note.applies_to_all = selector_kind(mine) == SelectorKind::Any;
    note.refractory_steps = refractory_steps(reaction_number(row.name));
    note.products = made_elements(row);
    if (note.products.empty()) {
        if (row.handler == ReactionHandler::Generic) return std::nullopt;  // every reactant kept as it was
        note.products = handler_effect(row.handler);
    }

    std::string partners;
    std::string condition(contact_word(row.reactant_count));
    for (int j = 0; j < row.reactant_count; ++j) {
        if (j == own) continue;
        const std::string name = selector_text(row.reactants[static_cast<std::size_t>(j)]);
        if (!partners.empty()) partners += " and ";
        partners += name;
        if (is_catalyst(row, j)) append(condition, name + " catalyst");
    }
    note.partner = partners.empty() ? "nothing else" : partners;
    if (is_catalyst(row, own)) append(condition, "as catalyst");
    if (states != possible_states(element)) {
        std::string when;
        for (MatterState s : kStates) {
            if (!(states & (1u << static_cast<unsigned>(s)))) continue;
            when += (when.empty() ? "when " : " or ") + std::string(matter_state_name(s));
        }
        append(condition, when);
    }
    append(condition, temperature_condition(row, own, element));
    note.condition = condition;
    return note;
}

}  // namespace

// =============================================================================
// The list
// =============================================================================

std::string reaction_line(const ReactionNote& note) {
    return note.partner + ": " + note.products + " (" + note.condition + ")";
}

std::vector<ReactionNote> reactions_of(Element element) {
    std::vector<ReactionNote> notes;
    if (element >= kElementCount) return notes;
    for (int index = 0; index < kReactionRowCount; ++index) {
        const ReactionRow& row = reaction_row(index);
        for (int own = 0; own < row.reactant_count; ++own) {
            if (std::optional<ReactionNote> note = note_for(index, own, element)) notes.push_back(std::move(*note));
        }
    }
    // The Stardust contact rule stands outside the table: Stardust turns
    // whatever it touches, except photons, into Stardust.
    if (element != el::Photon) {
        ReactionNote stardust;
        stardust.partner = element == el::Stardust ? "anything but Photon" : std::string(element_name(el::Stardust));
        stardust.products = std::string(element_name(el::Stardust));
        stardust.condition = std::string(contact_word(2));
        stardust.applies_to_all = element != el::Stardust;
        stardust.row = kReactionRowCount;
        notes.push_back(std::move(stardust));
    }

    std::stable_sort(notes.begin(), notes.end(), [](const ReactionNote& a, const ReactionNote& b) {
        if (a.applies_to_all != b.applies_to_all) return !a.applies_to_all;
        if (a.refractory_steps != b.refractory_steps) return a.refractory_steps < b.refractory_steps;
        return a.row < b.row;
    });
    // Two rows that read alike (solid Salt in water, and Salt with Water)
    // are one reaction to the reader: the more common one stays.
    const auto without_state = [](std::string_view partner) {
        for (MatterState s : kStates) {
            const std::string suffix = " (" + std::string(matter_state_name(s)) + ")";
            if (partner.ends_with(suffix)) return partner.substr(0, partner.size() - suffix.size());
        }
        return partner;
    };
    std::vector<ReactionNote> unique;
    for (ReactionNote& n : notes) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [&](const ReactionNote& u) {
            return without_state(u.partner) == without_state(n.partner) && u.products == n.products;
        });
        if (!seen) unique.push_back(std::move(n));
    }
    return unique;
}

}  // namespace graincove
