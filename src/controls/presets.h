#pragma once
// The four ready-made scenes of the "Presets" menu: each writes a fixed set of
// settings (and the matching menu slots); three of them rebuild the particles
// as golden-angle spirals of shuffled element lists.

#include <cstddef>
#include <span>
#include <vector>

#include "controls/menu_state.h"
#include "core/particle.h"
#include "simulation/simulation.h"

namespace graincove {

enum Preset : int {
    kPresetParticleGravitySim = 0,
    kPresetPlanetaryDisk = 1,
    kPresetLifeFormingDisk = 2,
    kPresetPrimitivePlanet = 3,
};

/// Applies preset `index` (0..3; others change nothing): settings and menu
/// slots, the particles of the new canvas's simulation area (kept by preset
/// 0), and a grid rebuild. The frame loop resets the view afterwards.
void apply_preset(int index, Simulation& simulation, MenuState& state);

/// Rocky material of `n` entries, unshuffled: "Stone", "Iron", "Tungsten",
/// "Carbon", "Ice" runs, then eight rare elements in turn.
std::vector<Element> rocky_list(std::size_t n);
/// Life-forming material of `n` entries, unshuffled, by percentile of the index.
std::vector<Element> life_material_list(std::size_t n);

/// Fisher-Yates from the end with the global generator.
void shuffle_with_global_random(std::span<Element> list);

/// Angle step of the spirals, radians (the golden angle).
inline constexpr float kGoldenAngle = 2.3999631f;

}  // namespace graincove
