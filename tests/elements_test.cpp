#include <gtest/gtest.h>

#include "physics/elements.h"

namespace graincove {
namespace {

TEST(Elements, SmokeNamesAndStates) {
    EXPECT_EQ(element_name(el::Water), "Water");
    EXPECT_EQ(state_for(el::Water, 120.0f), MatterState::Vapour);
}

}  // namespace
}  // namespace graincove
