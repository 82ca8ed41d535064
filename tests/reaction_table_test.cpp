// The reaction table as data: row numbering, refractory periods and the
// candidate lists the passes rely on.

#include <algorithm>
#include <string_view>

#include "chemistry/reaction_engine.h"
#include "chemistry/reaction_table.h"
#include "chemistry_test_support.h"
#include "core/create.h"

namespace graincove {
namespace {

TEST(ReactionTable, MaterialRowsThenR01ToR92) {
    auto table = reaction_table();
    ASSERT_EQ(table.size(), 114u);
    EXPECT_EQ(table[0].name, "Radiation contact");
    EXPECT_EQ(table[21].name, "Plasma cools into fire");
    EXPECT_EQ(table[22].name, "R01 Water + Salt -> saltwater");
    EXPECT_EQ(table[113].name, "R92 Basalt + sulfuric acid + Water -> phosphate + Clay");
    for (int i = 0; i < 114; ++i) {
        std::uint16_t number = reaction_number(table[i].name);
        if (i >= 22) {
            EXPECT_EQ(number, i - 21) << table[i].name;
            EXPECT_EQ(table[i].handler, ReactionHandler::Generic) << table[i].name;
        } else if (i == 2) {
            EXPECT_EQ(number, 1);
        } else if (i == 3) {
            EXPECT_EQ(number, 14);
        } else {
            EXPECT_EQ(number, 0) << table[i].name;  // "Radiation ...", "Reactive ...", "Refrigerant ..." too
        }
        EXPECT_EQ(table[i].minimum_stress, 0.0f);
    }
}

struct NumberCase {
    std::string_view name;
    std::uint16_t number;
};

class ReactionNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReactionNumber, ParsesPrefixUpToFirstSpace) {
    EXPECT_EQ(reaction_number(GetParam().name), GetParam().number) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReactionNumber,
    ::testing::Values(NumberCase{"R01 Water + Salt -> saltwater", 1}, NumberCase{"R92 x", 92},
                      NumberCase{"R7", 7},               // no space: digits to the end
                      NumberCase{"R65535 x", 65535},     // largest 16-bit value
                      NumberCase{"R65536 x", 0},         // overflow
                      NumberCase{"R99999999999 x", 0},   // overflow far beyond 32 bits
                      NumberCase{"R x", 0},              // no digits
                      NumberCase{"R", 0}, NumberCase{"", 0},
                      NumberCase{"R1a x", 0},            // non-digit before the space
                      NumberCase{"Radiation contact", 0}, NumberCase{"r01 x", 0},
                      NumberCase{" R01 x", 0}));

TEST(RefractorySteps, NumberedRowsAndTheRowsWithoutCooldown) {
    // A few entries across the range, including the extremes.
    EXPECT_EQ(refractory_steps(1), 10u);
    EXPECT_EQ(refractory_steps(3), 600u);
    EXPECT_EQ(refractory_steps(41), 1u);
    EXPECT_EQ(refractory_steps(43), 216000u);
    EXPECT_EQ(refractory_steps(90), 3600u);
    for (std::uint16_t none : {0, 91, 92, 93, 65535}) EXPECT_EQ(refractory_steps(none), 0u) << none;

    // Rows that are never refractory: R91, R92 and every material row but
    // the two numbered ones (R01, R14).
    auto table = reaction_table();
    for (int i = 0; i < 114; ++i) {
        bool has_cooldown = refractory_steps(reaction_number(table[i].name)) != 0;
        bool expected = (i >= 22 && i < 112) || i == 2 || i == 3;
        EXPECT_EQ(has_cooldown, expected) << table[i].name;
    }
}

// The candidate lists must hold every row that could match: compare them
// with a full scan of the table over particles of every element, state,
// wetness and a very high temperature.
TEST(CandidateRows, HoldEveryRowThatCanMatchInTableOrder) {
    reset_process_state();
    auto table = reaction_table();
    const MatterState states[] = {MatterState::Solid, MatterState::Molten, MatterState::Vapour};
    auto variants = [&](Element e) {
        std::vector<Particle> out;
        for (MatterState s : states) {
            for (float wetness : {0.0f, 1.0f}) {
                Particle p = create_particle(e, 0, 0, 22.0f);
                p.temperature = 5000.0f;  // above every melting point: all hot materials qualify
                p.state = s;
                p.level_a = wetness;
                out.push_back(p);
            }
        }
        return out;
    };
    std::vector<std::vector<Particle>> all;
    for (int e = 0; e < kElementCount; ++e) all.push_back(variants(static_cast<Element>(e)));

    for (int ea = 0; ea < kElementCount; ++ea) {
        auto singles = single_candidate_rows(static_cast<Element>(ea));
        EXPECT_TRUE(std::is_sorted(singles.begin(), singles.end()));
        for (int r = 0; r < 114; ++r) {
            if (table[r].reactant_count != 1) continue;
            bool can = std::any_of(all[ea].begin(), all[ea].end(),
                                   [&](const Particle& p) { return selector_matches(table[r].reactants[0], p); });
            bool listed = std::find(singles.begin(), singles.end(), r) != singles.end();
            EXPECT_EQ(can, listed) << element_name(static_cast<Element>(ea)) << " / " << table[r].name;
        }
        for (int eb = 0; eb < kElementCount; ++eb) {
            auto pairs = pair_candidate_rows(static_cast<Element>(ea), static_cast<Element>(eb));
            EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end()));
            for (int r = 0; r < 114; ++r) {
                if (table[r].reactant_count != 2) continue;
                bool can = false;
                for (const Particle& a : all[ea]) {
                    for (const Particle& b : all[eb]) {
                        const Selector s1 = table[r].reactants[0];
                        const Selector s2 = table[r].reactants[1];
                        can = can || (selector_matches(s1, a) && selector_matches(s2, b)) ||
                              (selector_matches(s1, b) && selector_matches(s2, a));
                    }
                }
                bool listed = std::find(pairs.begin(), pairs.end(), r) != pairs.end();
                if (can != listed) {
                    ADD_FAILURE() << element_name(static_cast<Element>(ea)) << " + "
                                  << element_name(static_cast<Element>(eb)) << " / " << table[r].name;
                }
            }
        }
    }
}

TEST(CandidateRows, TripleRowsAndTheirPresenceTest) {
    auto rows = triple_rows();
    ASSERT_EQ(rows.size(), 22u);  // every three-reactant row but the wet-soil one
    EXPECT_EQ(rows.front(), 51);  // R30
    EXPECT_EQ(rows.back(), 113);  // R92
    for (std::uint8_t r : rows) EXPECT_EQ(reaction_row(r).reactant_count, 3);

    const std::uint32_t r39 = 1u << 4;  // fifth triple row
    ASSERT_EQ(reaction_number(reaction_row(rows[4]).name), 39);
    std::array<bool, kElementCount> present{};
    EXPECT_EQ(live_triple_rows(present), 0u);
    present[el::Quartz] = present[el::Clay] = present[el::Water] = true;
    EXPECT_EQ(live_triple_rows(present), 0u);  // R39 still lacks "Sand"
    present[el::Sand] = true;
    EXPECT_EQ(live_triple_rows(present), r39);

    // Element masks name the rows an element appears in; pair masks need two
    // different positions, so a pair of the same element fits no row here.
    EXPECT_EQ(triple_row_mask(el::Iron), 1u << 1);  // R32 only
    EXPECT_EQ(triple_row_mask(el::Gravel), 0u);
    EXPECT_EQ(triple_pair_mask(el::Sand, el::Quartz), r39);
    EXPECT_EQ(triple_pair_mask(el::Quartz, el::Sand), r39);
    EXPECT_EQ(triple_pair_mask(el::Sand, el::Sand), 0u);
    EXPECT_EQ(triple_pair_mask(el::Sand, el::Water), 0u);
}

}  // namespace
}  // namespace graincove
