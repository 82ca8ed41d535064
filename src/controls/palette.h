#pragma once
// The element palette: five phase tabs, 23 categories and their entries
// (67 element entries and the four tools).

#include <cstdint>
#include <span>
#include <string_view>

#include "core/particle.h"

namespace graincove {

/// Tools of the "Tool" category; 4 means "place the selected entry".
enum Tool : std::uint8_t { kToolDrag = 0, kToolHeat = 1, kToolCool = 2, kToolMix = 3, kToolPlace = 4 };
inline constexpr std::uint8_t kNoTool = 0xFF;

struct PaletteEntry {
    std::string_view label;
    float spawn_temperature = 22.0f;  ///< degrees Celsius
    Element element = kNoElement;     ///< kNoElement for tool entries
    std::uint8_t tool = kNoTool;      ///< tool index for tool entries
    bool is_tool() const { return element == kNoElement; }
};

struct PhaseInfo {
    std::string_view name;
    std::uint32_t colour;  ///< 0xRRGGBB
    std::span<const std::uint8_t> categories;
};

struct CategoryInfo {
    std::string_view name;
    std::uint32_t colour;  ///< 0xRRGGBB
    std::span<const PaletteEntry> entries;
};

inline constexpr int kPhaseCount = 5;
inline constexpr int kCategoryCount = 23;
inline constexpr std::uint8_t kToolCategory = 22;

const PhaseInfo& phase_info(int phase);
const CategoryInfo& category_info(int category);

/// The entry the program starts with: "Water" at 22 degrees.
const PaletteEntry& initial_entry();

}  // namespace graincove
