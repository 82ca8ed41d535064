// What an element reacts with, in words, read off the reaction table.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chemistry/reaction_guide.h"
#include "elements/element.h"

namespace graincove {
namespace {

std::vector<std::string> lines_of(Element e) {
    std::vector<std::string> lines;
    for (const ReactionNote& n : reactions_of(e)) lines.push_back(reaction_line(n));
    return lines;
}

bool has_line(Element e, const std::string& line) {
    const std::vector<std::string> lines = lines_of(e);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct Expected {
    Element element;
    const char* line;
};

class ReactionGuideLines : public ::testing::TestWithParam<Expected> {};

// One line of each kind: a pair with a state (salt dissolving), a triple
// with a catalyst on either side, a temperature condition on the element
// and on its partner, a material reaction described by its handler, a
// single-particle row, a product made at a temperature that changes its
// state, and the Stardust rule from outside the table.
TEST_P(ReactionGuideLines, ListsTheReaction) {
    const Expected& x = GetParam();
    const std::vector<std::string> lines = lines_of(x.element);
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), x.line) != lines.end())
        << element_name(x.element) << " lacks \"" << x.line << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReactionGuideLines,
    ::testing::Values(
        Expected{el::Water, "Salt (Solid): Salt Water (on contact, when Molten)"},
        Expected{el::Nitrogen, "Hydrogen and Nickel: Ammonia (nearby, Nickel catalyst)"},
        Expected{el::Nickel, "Nitrogen and Hydrogen: Ammonia (nearby, as catalyst)"},
        Expected{el::Oxygen, "Oxygen, Hydrogen or Deuterium: Fire (on contact, one above 145 C)"},
        Expected{el::Thermite, "anything: Iron + Stone (on contact, anything 20 C above its melting point)"},
        Expected{el::Iron, "a watery liquid: Water (Vapour); the hot material sets (on contact, when Molten)"},
        Expected{el::Brine, "nothing else: Chlorine + Hydrogen + Alkaline Water (by itself)"},
        Expected{el::Hydrogen, "Oxygen: Water (Vapour) (on contact)"},
        Expected{el::Salt, "Stardust: Stardust (on contact)"}));

TEST(ReactionGuide, MostCommonFirstAndTheCommonRulesLast) {
    for (int e = 0; e < kElementCount; ++e) {
        const std::vector<ReactionNote> notes = reactions_of(static_cast<Element>(e));
        SCOPED_TRACE(std::string(element_name(static_cast<Element>(e))));
        for (std::size_t i = 1; i < notes.size(); ++i) {
            const ReactionNote& a = notes[i - 1];
            const ReactionNote& b = notes[i];
            ASSERT_LE(a.applies_to_all, b.applies_to_all) << reaction_line(b) << " before " << reaction_line(a);
            if (a.applies_to_all == b.applies_to_all) {
                ASSERT_LE(a.refractory_steps, b.refractory_steps) << reaction_line(a) << " / " << reaction_line(b);
            }
        }
        for (const ReactionNote& n : notes) {
            EXPECT_FALSE(n.partner.empty());
            EXPECT_FALSE(n.products.empty());
            EXPECT_FALSE(n.condition.empty());
        }
    }
}

TEST(ReactionGuide, LeavesOutWhatChangesNothingAndWhatCannotHappen) {
    // "R08 NH3 + Water -> Ammonia + Water" keeps both as they were.
    for (const std::string& line : lines_of(el::Ammonia)) EXPECT_NE(line.rfind("Water: ", 0), 0u) << line;
    // Silicon melts at 1414 C, above every particle's ceiling: it is never
    // hot molten material, so water never quenches it.
    for (const std::string& line : lines_of(el::Silicon)) EXPECT_EQ(line.find("watery liquid"), std::string::npos) << line;
    // Solid Salt in water and Salt with Water read alike: listed once.
    const std::vector<std::string> water = lines_of(el::Water);
    EXPECT_EQ(std::count_if(water.begin(), water.end(), [](const std::string& l) { return l.rfind("Salt", 0) == 0; }), 1);
    EXPECT_FALSE(has_line(el::Photon, "Stardust: Stardust (on contact)"));
}

}  // namespace
}  // namespace graincove
