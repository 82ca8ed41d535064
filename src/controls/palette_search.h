#pragma once
// Search over the palette: the entries of every tab whose label or element
// name holds the typed text (case-insensitive), a highlighted result that
// the arrow keys move and Enter picks, and where the field and the results
// sit over the palette. Pure functions of the menu state; no window.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "controls/menu_model.h"
#include "controls/menu_state.h"
#include "core/rect.h"

namespace graincove {

/// One palette entry found: where it stands in the palette.
struct PaletteHit {
    int phase = 0;           ///< tab
    int category_index = 0;  ///< index into the tab's categories
    int category = 0;        ///< category code
    int entry = 0;           ///< index into the category's entries
    constexpr bool operator==(const PaletteHit&) const = default;
};

/// Longest search text kept, in bytes.
inline constexpr std::size_t kMaxSearchBytes = 40;

/// Entries, tab by tab in palette order, whose label or element name
/// contains `query` ignoring case (every entry for an empty query). An
/// entry that stands in two categories ("CO2") is found in both.
std::vector<PaletteHit> search_palette(std::string_view query);

/// Opens the field, empty, over the palette (the menus close).
void open_search(MenuState& state);
void close_search(MenuState& state);
/// Appends typed text (control characters dropped, at most kMaxSearchBytes
/// kept) and goes back to the first result.
void type_into_search(MenuState& state, std::string_view typed);
/// Deletes the last character typed.
void erase_search_character(MenuState& state);
/// Moves the highlight by `delta` results, kept on the list.
void move_search_highlight(MenuState& state, int delta);
/// Picks result `index` (the highlighted one when negative) as a click on
/// its palette entry would: its tab and category open, the entry is
/// selected (a tool becomes the active tool). The field closes. False when
/// there is no such result.
bool pick_search_result(MenuState& state, int index = -1);

// =============================================================================
// Layout (canvas units, k = UI scale)
// =============================================================================

struct SearchLayout {
    Rect field;  ///< over the tab and category rows
    int first = 0;   ///< first result shown
    int count = 0;   ///< results shown
    std::array<Rect, kMaxPaletteRow> results{};  ///< in the entry row
};

/// The field and the row of results around the highlighted one.
SearchLayout search_layout(float canvas_width, float canvas_height, float k, int result_count, int highlight);

}  // namespace graincove
