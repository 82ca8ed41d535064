#pragma once
// The brush: a disc around the pointer that places the selected palette entry
// on a packed lattice, erases, or applies the "Drag", "Heat", "Cool" or "Mix"
// tool. Called once per frame that has a simulation step due, so the tools'
// strengths are per frame at the fixed step of 1/60 s.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/palette.h"
#include "core/bond_table.h"
#include "core/particle.h"
#include "core/rect.h"
#include "core/vec2.h"

namespace graincove {

inline constexpr float kMinBrushRadius = 6.0f;
inline constexpr float kMaxBrushRadius = 640.0f;
inline constexpr float kDefaultBrushRadius = 26.0f;

struct BrushInput {
    Vec2 pointer;                  ///< world units
    Vec2 drag;                     ///< pointer movement since the previous frame, world units
    Rect area;                     ///< simulation area; the brush acts only inside it (edges included)
    PaletteEntry entry = initial_entry();  ///< what placement spawns
    std::uint8_t tool = kToolPlace;
    float radius = kDefaultBrushRadius;  ///< world units, 6..640
    bool free_placement = false;   ///< skip the overlap rules (never the same-element spacing)
    bool left_down = false;
    bool right_down = false;       ///< erases, also with the left button held
};

/// Erases (right button), places (left button, place tool) or applies the
/// active tool (left button) inside the disc. Particles are only appended or
/// removed with their relative order kept; the store never exceeds 1,000,000
/// particles nor 10,000 photons (the oldest photons give way).
void apply_brush(std::vector<Particle>& particles, BondTable& bonds, const BrushInput& input);

/// Shift + wheel: the radius times (or divided by) 1 + min(max(|w|, 1) x 0.08,
/// 0.45), kept within 6..640.
float scaled_brush_radius(float radius, float wheel);

/// Placement temperature: the entry's, with the 22-degree default standing
/// for the current ambient temperature.
float spawn_temperature(const PaletteEntry& entry);

/// The HUD's brush row, "Brush: <what the left button does> (<radius>)":
/// the palette entry's label when placing (`tool` 4), else the tool's name;
/// the radius in whole canvas units, e.g. "Brush: Saltwater (26)" or
/// "Brush: Heat (41)".
std::string brush_row(const PaletteEntry& entry, std::uint8_t tool, float radius);

/// Lattice spacing of an element at a temperature: its contact distance with
/// itself, 1.2 times that for a rigid element while Solid.
float lattice_spacing(const Particle& prototype);

}  // namespace graincove
