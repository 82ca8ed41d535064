#pragma once
// Shared set-up of the chemistry tests.

#include <gtest/gtest.h>

#include "core/create.h"
#include "core/random.h"
#include "core/settings.h"
#include "elements/element.h"

namespace graincove::testing {

/// Fresh process state for every test: default settings, identity counter
/// and random generator back at their start.
class ChemistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_state();
        reset_random();
    }
};

/// A particle of `e` at `temperature`, at rest at `position`.
inline Particle make(Element e, float temperature, Vec2 position = {0.0f, 0.0f}) {
    Particle p = create_particle(e, position.x, position.y, temperature);
    p.velocity = {0.0f, 0.0f};
    return p;
}

}  // namespace graincove::testing
