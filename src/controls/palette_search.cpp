/*
 * Searches the palette and edits the search field held in MenuState. search_palette walks tabs,
 * their categories and their entries in order, so hit order is fixed for a given query. The
 * highlight is only an index into that list, and moving or picking reruns the search from
 * state.search_query. A changed query or any erase puts the highlight back on the first hit, and
 * search_layout pages the result row so the highlighted hit is in view.
 */
#include "controls/palette_search.h"

#include <algorithm>
#include <cctype>

#include "controls/menu_input.h"
#include "controls/palette.h"
#include "elements/element.h"

namespace graincove {

namespace {

// std::tolower needs a value that fits unsigned char, so UTF-8 bytes above 0x7F are cast rather
// than passed as negative chars.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool contains_ignoring_case(std::string_view text, std::string_view query) {
    if (query.empty()) return true;
    if (query.size() > text.size()) return false;
    for (std::size_t i = 0; i + query.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t j = 0; j < query.size() && same; ++j) same = lower(text[i + j]) == lower(query[j]);
        if (same) return true;
    }
    return false;
}

bool entry_matches(const PaletteEntry& entry, std::string_view query) {
    if (contains_ignoring_case(entry.label, query)) return true;
    // Tools match by label only; an element entry also matches by its element's name, looked up
    // only for codes below kElementCount.
    return !entry.is_tool() && entry.element < kElementCount && contains_ignoring_case(element_name(entry.element), query);
}

}  // namespace

std::vector<PaletteHit> search_palette(std::string_view query) {
    std::vector<PaletteHit> hits;
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        const PhaseInfo& p = phase_info(phase);
        for (std::size_t ci = 0; ci < p.categories.size(); ++ci) {
            const CategoryInfo& c = category_info(p.categories[ci]);
            for (std::size_t e = 0; e < c.entries.size(); ++e) {
                if (entry_matches(c.entries[e], query)) {
                    hits.push_back({phase, static_cast<int>(ci), p.categories[ci], static_cast<int>(e)});
                }
            }
        }
    }
    return hits;
}

void open_search(MenuState& state) {
    state.search_open = true;
    state.search_query.clear();
    state.search_highlight = 0;
    state.menu_bar_open = false;
    state.presets_open = false;
    state.open_menu = kNoOpenMenu;
}

void close_search(MenuState& state) {
    state.search_open = false;
    state.search_query.clear();
    state.search_highlight = 0;
}

void type_into_search(MenuState& state, std::string_view typed) {
    // Called every frame the field is open: only a changed query moves the
    // highlight back to the first result (else Up and Down would never hold).
    const std::size_t before = state.search_query.size();
    for (char c : typed) {
        // Control bytes and DEL are skipped; bytes of 0x80 and above are kept so UTF-8 characters
        // pass through.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
        if (state.search_query.size() >= kMaxSearchBytes) break;
        state.search_query += c;
    }
    // A multi-byte character cut at the limit is dropped whole.
    while (!state.search_query.empty() && (static_cast<unsigned char>(state.search_query.back()) & 0xC0) == 0xC0) {
        // Example: with 39 bytes kept and a two-byte character typed, only its lead byte fits at
        // 40; that byte matches 11xxxxxx, so it is removed and the query is back at 39.
        state.search_query.pop_back();
    }
    if (state.search_query.size() != before) state.search_highlight = 0;
}

void erase_search_character(MenuState& state) {
    std::string& q = state.search_query;
    while (!q.empty() && (static_cast<unsigned char>(q.back()) & 0xC0) == 0x80) q.pop_back();
    // Continuation bytes (10xxxxxx) were popped above, so this removes the lead byte: one whole
    // UTF-8 character, or one ASCII byte.
    if (!q.empty()) q.pop_back();
    state.search_highlight = 0;
}

void move_search_highlight(MenuState& state, int delta) {
    const int n = static_cast<int>(search_palette(state.search_query).size());
    // No wrap-around: moving up from the first hit stays there, and with no hits the highlight is
    // 0.
    state.search_highlight = n == 0 ? 0 : std::clamp(state.search_highlight + delta, 0, n - 1);
}

bool pick_search_result(MenuState& state, int index) {
    const std::vector<PaletteHit> hits = search_palette(state.search_query);
    const int i = index < 0 ? state.search_highlight : index;
    if (i < 0 || i >= static_cast<int>(hits.size())) return false;
    const PaletteHit& hit = hits[static_cast<std::size_t>(i)];
    choose_phase(state, hit.phase);
    // palette_category takes the position within the tab, not the category code.
    state.palette_category = static_cast<std::uint8_t>(hit.category_index);
    choose_entry(state, hit.entry);
    close_search(state);
    return true;
}

SearchLayout search_layout(float W, float H, float k, int result_count, int highlight) {
    SearchLayout layout;
    const float width = std::min(W - 16.0f * k, 640.0f * k);
    layout.field = {(W - width) / 2.0f, H - 90.0f * k, width, 52.0f * k};
    const int shown = std::clamp(result_count, 0, kMaxPaletteRow);
    // The highlighted result stays in view: the row scrolls a page at a time.
    const int h = std::clamp(highlight, 0, std::max(0, result_count - 1));
    // Pages start at multiples of kMaxPaletteRow: a highlight of kMaxPaletteRow + 1 shows the
    // second page, which starts at kMaxPaletteRow.
    layout.first = shown == 0 ? 0 : (h / kMaxPaletteRow) * kMaxPaletteRow;
    layout.count = std::min(kMaxPaletteRow, result_count - layout.first);
    // The entry row of a palette whose open category has `count` entries.
    const float count = static_cast<float>(layout.count);
    const float gap = 6.0f * k;
    // Each result is at most 180 k and at least 1 wide, and the row is centred on the canvas.
    const float room = std::max(1.0f, W - 16.0f * k - gap * (count - 1.0f));
    const float w = layout.count > 0 ? std::max(1.0f, std::min(180.0f * k, room / count)) : 0.0f;
    const float total = w * count + gap * std::max(0.0f, count - 1.0f);
    const float x0 = std::max(0.0f, W - total) / 2.0f;
    for (int i = 0; i < layout.count; ++i) {
        layout.results[static_cast<std::size_t>(i)] = {x0 + static_cast<float>(i) * (w + gap), H - 29.0f * k, w, 26.0f * k};
    }
    return layout;
}

}  // namespace graincove
