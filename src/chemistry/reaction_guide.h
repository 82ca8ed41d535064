#pragma once
// What an element reacts with, in words, derived from the reaction table and
// the material reactions: for each row one of the element's states can take
// part in, the other reactants, what comes out and under which condition
// (contact, temperature, state, catalyst). The element guide of the palette
// shows these; nothing here is written per element.

#include <cstdint>
#include <string>
#include <vector>

#include "core/particle.h"

namespace graincove {

struct ReactionNote {
    std::string partner;    ///< "Salt", "Fire or Plasma", "CH4 and Ammonia", "nothing else"
    std::string products;   ///< "Salt Water", "Iron + Stone", or what a material reaction does
    std::string condition;  ///< "on contact", "nearby, Nickel catalyst", "on contact, above 145 C"
    /// Steps the reaction keeps a particle from repeating it (0: it can
    /// happen on every contact): the rarer a reaction, the larger.
    std::uint32_t refractory_steps = 0;
    /// The element takes part as "anything" (radiation, Stardust,
    /// refrigerant, a burning neighbour): true of every element alike.
    bool applies_to_all = false;
    int row = 0;  ///< reaction table row; the Stardust contact rule comes after the table
};

/// One line of text: "<partner>: <products> (<condition>)".
std::string reaction_line(const ReactionNote& note);

/// Every reaction the element can take part in, most common first: the
/// element's own reactions before those that touch every element alike,
/// then by refractory period (a reaction that can happen on every contact
/// first), then in table order. A reaction that changes nothing is left out;
/// two that read the same are listed once.
std::vector<ReactionNote> reactions_of(Element element);

}  // namespace graincove
