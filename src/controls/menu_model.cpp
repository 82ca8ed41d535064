/*
 * Keeps the settings submenus as tables that map each display row to the small value stored in its
 * menu slot, and turns a chosen row into both that slot and the one matching field of the global
 * settings. Dropdown item labels are read back from the settings, or, for ambient temperature,
 * from the slot. A change summary compares two settings snapshots field by field. Every rectangle
 * for the dropdown, its submenus, the presets list, the logo and the three palette rows is
 * computed here from the UI scale k. Each rectangle is derived from a parent panel, so every
 * caller gets the same geometry.
 */
#include "controls/menu_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "controls/palette.h"
#include "core/settings.h"

namespace graincove {

namespace {

// -----------------------------------------------------------------------------
// Submenu tables: display order -> stored value
// -----------------------------------------------------------------------------
// clang-format off
constexpr std::array<MenuEntry, 10> kCanvasEntries{{
    {"360p", 0}, {"480p", 1}, {"720p", 2}, {"1080p", 3}, {"1440p", 4},
    {"4K", 5}, {"8K", 6}, {"16K", 7}, {"32K", 8}, {"64K", 9}}};
constexpr std::array<MenuEntry, 4> kGravityEntries{{
    {"Negative Gravity", 0}, {"Zero Gravity", 1}, {"Positive Gravity", 2}, {"Radial Gravity", 3}}};
constexpr std::array<MenuEntry, 3> kBorderEntries{{{"Void", 0}, {"Wraparound", 1}, {"Wall", 2}}};
// Cull entries are listed out of value order, so row index and stored value differ: the first row,
// "Medium", stores 2 and the last, "None", stores 0.
constexpr std::array<MenuEntry, 4> kCullEntries{{{"Medium", 2}, {"High", 3}, {"Low", 1}, {"None", 0}}};
// Shared by the three on/off menus; apply_menu_choice turns the stored value into a bool with v !=
// 0.
constexpr std::array<MenuEntry, 2> kSwitchEntries{{{"Enabled", 1}, {"Disabled", 0}}};
constexpr std::array<MenuEntry, 6> kParticleGravityEntries{{
    {"Off", 0}, {"XLow (500)", 1}, {"Low (1,000)", 2}, {"Medium (5,000)", 3},
    {"High (10,000)", 4}, {"XHigh (15,000)", 5}}};
// The stored value, not the row, indexes kAmbientTemperatures in apply_menu_choice: choosing row
// 1, "-100 C", stores 6.
constexpr std::array<MenuEntry, 7> kAmbientEntries{{
    {"-270 C", 0}, {"-100 C", 6}, {"-50 C", 5}, {"0 C", 4}, {"Ambient (22 C)", 1},
    {"50 C", 3}, {"High (100 C)", 2}}};
// Row 0 "XLow" stores 4 and row 1 "Low" stores 0, so slot comparisons must use values, never rows.
constexpr std::array<MenuEntry, 5> kSolverEntries{{{"XLow", 4}, {"Low", 0}, {"Mid", 1}, {"High", 2}, {"XHigh", 3}}};
constexpr std::array<MenuEntry, 5> kSolidBondEntries{{{"XLow", 0}, {"Low", 1}, {"Medium", 2}, {"High", 3}, {"XHigh", 4}}};
constexpr std::array<MenuEntry, 5> kPressureTempEntries{{{"XLow", 0}, {"Low", 1}, {"Mid", 2}, {"High", 3}, {"XHigh", 4}}};

// Indexed by menu slot, so the row order must follow MenuSlot; the third field is the submenu
// panel width at scale 1, larger for menus with longer entry labels.
const std::array<SettingsMenu, kSettingsMenuCount> kMenus{{
    {"Canvas Resolution",   kCanvasEntries,          150},
    {"Gravity",             kGravityEntries,         170},
    {"Border",              kBorderEntries,          150},
    {"Cull Physics",        kCullEntries,            150},
    {"Density Drag",        kSwitchEntries,          150},
    {"Perfect Elasticity",  kSwitchEntries,          150},
    {"Particle Gravity",    kParticleGravityEntries, 180},
    {"Ambient Temp",        kAmbientEntries,         190},
    {"Physics Solver",      kSolverEntries,          150},
    {"Solid Bonds",         kSolidBondEntries,       150},
    {"Pressure Temp",       kPressureTempEntries,    150},
    {"Pressure Prevention", kSwitchEntries,          150},
}};
// clang-format on

bool valid_menu(int menu) { return menu >= 0 && menu < kSettingsMenuCount; }

// Label of a stored value; a value outside the table falls back to the
// menu slot, which is always in range.
template <std::size_t N>
std::string_view label_of(const std::array<std::string_view, N>& labels, std::uint32_t value, std::uint8_t slot) {
    // Example: a value of 7 with N = 5 and slot 2 is out of range, so labels[2] is returned; the
    // min with N - 1 bounds the slot index as well.
    if (value < N) return labels[value];
    return labels[std::min<std::size_t>(slot, N - 1)];
}

std::string_view on_off(bool on) { return on ? "On" : "Off"; }

// A row of n equal buttons of preferred width `width` with `gap` between them,
// centred in [0, canvas_width]; shrunk to fit when the canvas is narrower.
void lay_out_row(std::span<Rect> out, int n, float canvas_width, float y, float width, float height, float gap,
                 float margin) {
    // A count of zero or less leaves `out` untouched.
    if (n <= 0) return;
    const float count = static_cast<float>(n);
    // Room for the buttons alone after both margins and all gaps, never below 1, so the division
    // below never gives a zero or negative width.
    const float room = std::max(1.0f, canvas_width - 2.0f * margin - gap * (count - 1.0f));
    // Each button gets its preferred width unless the room split n ways is smaller, and is never
    // under 1 unit.
    const float w = std::max(1.0f, std::min(width, room / count));
    const float total = w * count + gap * (count - 1.0f);
    // Centres the row. The total can exceed the canvas only once w sits at its floor of 1, and
    // then the row starts at 0. Example: canvas 800, n 3, width 150, gap 8, margin 0 gives room
    // 784, w 150, total 466 and x0 167.
    const float x0 = std::max(0.0f, canvas_width - total) / 2.0f;
    for (int i = 0; i < n; ++i) {
        out[static_cast<std::size_t>(i)] = {x0 + static_cast<float>(i) * (w + gap), y, w, height};
    }
}

}  // namespace

// =============================================================================
// Menu tables
// =============================================================================

const SettingsMenu& settings_menu(int menu) { return kMenus[static_cast<std::size_t>(std::clamp(menu, 0, 11))]; }

// Writes the menu slot first, then the one settings field the menu controls; canvas size and
// ambient temperature are looked up in side tables by the stored value instead of storing it
// directly.
void apply_menu_choice(int menu, int entry, MenuState& state) {
    if (!valid_menu(menu)) return;
    const SettingsMenu& m = kMenus[static_cast<std::size_t>(menu)];
    if (entry < 0 || static_cast<std::size_t>(entry) >= m.entries.size()) return;
    const std::uint8_t v = m.entries[static_cast<std::size_t>(entry)].value;
    state.slots[static_cast<std::size_t>(menu)] = v;
    SimSettings& s = settings();
    switch (menu) {
        case kSlotCanvas:
            // Example: choosing "1080p" (row 3) stores 3 and copies the width and height of
            // kCanvasResolutions[3].
            s.canvas_width = kCanvasResolutions[v].width;
            s.canvas_height = kCanvasResolutions[v].height;
            break;
        case kSlotGravity: s.gravity_mode = v; break;
        case kSlotBorder: s.border_mode = v; break;
        case kSlotCullPhysics: s.cull_physics = v; break;
        case kSlotDensityDrag: s.density_drag = v != 0; break;
        case kSlotPerfectElasticity: s.perfect_elasticity = v != 0; break;
        case kSlotParticleGravity: s.particle_gravity = v; break;
        // The setting receives degrees, not the choice, which is why settings_item_label reads
        // this menu's slot rather than the setting.
        case kSlotAmbientTemp: s.ambient_temperature = kAmbientTemperatures[v]; break;
        case kSlotPhysicsSolver: s.solver_quality = v; break;
        case kSlotSolidBonds: s.solid_bonds = v; break;
        case kSlotPressureTemp: s.pressure_temp = v; break;
        case kSlotPressurePrevention: s.pressure_prevention = v != 0; break;
        default: break;
    }
}

// Settings are reset before the slots because initial_menu_slots derives several slots from the
// current settings; the reverse order would rebuild them from the old values.
void reset_settings(MenuState& state) {
    settings() = SimSettings{};
    state.slots = initial_menu_slots();
}

namespace {

std::string degrees_label(float t) {
    char buffer[32];
    // %g drops trailing zeros, so -100.0 prints as "-100 C".
    std::snprintf(buffer, sizeof buffer, "%g C", static_cast<double>(t));
    return buffer;
}

template <std::size_t N>
std::string_view label_or_value(const std::array<std::string_view, N>& labels, std::uint32_t v) {
    // Unlike label_of there is no menu slot to fall back on, so an out-of-range value shows as
    // "?".
    return v < N ? labels[v] : std::string_view("?");
}

}  // namespace

// Each field of b that differs from a adds "Name: value" in a fixed order with the canvas last;
// every value shown describes b, the new settings.
std::string settings_change_summary(const SimSettings& a, const SimSettings& b) {
    std::vector<std::string> changes;
    const auto note = [&](bool changed, std::string_view name, std::string_view value) {
        if (changed) changes.push_back(std::string(name) + ": " + std::string(value));
    };
    std::string_view gravity = label_or_value(kGravityLabels, b.gravity_mode);
    // A label ending in " Gravity" loses that suffix, so the notice reads "Gravity: Radial"
    // instead of repeating the word.
    if (gravity.ends_with(" Gravity")) gravity.remove_suffix(std::string_view(" Gravity").size());
    note(a.gravity_mode != b.gravity_mode, "Gravity", gravity);
    note(a.ambient_temperature != b.ambient_temperature, "Ambient", degrees_label(b.ambient_temperature));
    note(a.border_mode != b.border_mode, "Border", label_or_value(kBorderLabels, b.border_mode));
    note(a.particle_gravity != b.particle_gravity, "Particle Gravity",
         label_or_value(kParticleGravityLabels, b.particle_gravity));
    note(a.cull_physics != b.cull_physics, "Cull Physics", label_or_value(kCullLabels, b.cull_physics));
    note(a.solver_quality != b.solver_quality, "Physics Solver", label_or_value(kSolverLabels, b.solver_quality));
    note(a.solid_bonds != b.solid_bonds, "Solid Bonds", label_or_value(kSolidBondLabels, b.solid_bonds));
    note(a.pressure_temp != b.pressure_temp, "Pressure Temp", label_or_value(kPressureTempLabels, b.pressure_temp));
    note(a.density_drag != b.density_drag, "Density Drag", on_off(b.density_drag));
    note(a.perfect_elasticity != b.perfect_elasticity, "Perfect Elasticity", on_off(b.perfect_elasticity));
    note(a.pressure_prevention != b.pressure_prevention, "Pressure Prevention", on_off(b.pressure_prevention));
    // The canvas is first named by its pixel size, then by a table label when one resolution
    // matches both dimensions exactly; a size outside the table stays in the form "1000x700".
    if (a.canvas_width != b.canvas_width || a.canvas_height != b.canvas_height) {
        std::string canvas = std::to_string(static_cast<int>(b.canvas_width)) + "x" +
                             std::to_string(static_cast<int>(b.canvas_height));
        for (const CanvasResolution& r : kCanvasResolutions) {
            if (r.width == b.canvas_width && r.height == b.canvas_height) canvas = std::string(r.label);
        }
        changes.push_back("Canvas: " + canvas);
    }
    // No differences give an empty string rather than a bare "Ctrl+Z undoes".
    if (changes.empty()) return {};
    std::string text;
    // Joins the changes with ", ", with no separator before the first.
    for (const std::string& c : changes) text += (text.empty() ? "" : ", ") + c;
    return text + ". Ctrl+Z undoes";
}

// =============================================================================
// Labels
// =============================================================================

std::string settings_item_label(int menu, const MenuState& state) {
    // An out-of-range menu gives an empty label.
    if (!valid_menu(menu)) return {};
    const SimSettings& s = settings();
    const auto slot = [&](int i) { return state.slots[static_cast<std::size_t>(i)]; };
    // Menus with no case below (canvas, gravity, border, cull physics) show only their name, with
    // no current value.
    std::string label(kMenus[static_cast<std::size_t>(menu)].name);
    switch (menu) {
        case kSlotDensityDrag: label += ": "; label += on_off(s.density_drag); break;
        case kSlotPerfectElasticity: label += ": "; label += on_off(s.perfect_elasticity); break;
        case kSlotPressurePrevention: label += ": "; label += on_off(s.pressure_prevention); break;
        case kSlotParticleGravity:
            label += ": ";
            // The settings value picks the label; the menu slot decides only when that value lies
            // outside the label table.
            label += label_of(kParticleGravityLabels, s.particle_gravity, slot(menu));
            break;
        case kSlotAmbientTemp:
            // The setting holds degrees, so the menu slot names the choice.
            label += ": ";
            label += label_of(kAmbientLabels, slot(menu), 1);
            break;
        case kSlotPhysicsSolver:
            label += ": ";
            label += label_of(kSolverLabels, s.solver_quality, slot(menu));
            break;
        case kSlotSolidBonds:
            label += ": ";
            label += label_of(kSolidBondLabels, s.solid_bonds, slot(menu));
            break;
        case kSlotPressureTemp:
            label += ": ";
            label += label_of(kPressureTempLabels, s.pressure_temp, slot(menu));
            break;
        default: break;
    }
    return label;
}

// Compares stored values, not rows, so the highlight is right for tables listed out of value order
// such as Cull Physics.
bool is_current_choice(int menu, int entry, const MenuState& state) {
    if (!valid_menu(menu)) return false;
    const SettingsMenu& m = kMenus[static_cast<std::size_t>(menu)];
    if (entry < 0 || static_cast<std::size_t>(entry) >= m.entries.size()) return false;
    return state.slots[static_cast<std::size_t>(menu)] == m.entries[static_cast<std::size_t>(entry)].value;
}

// =============================================================================
// Menu layout
// =============================================================================

Rect settings_panel_rect(float k) { return {8 * k, 30 * k, 210 * k, 450 * k}; }

// Items stack at a 34-unit pitch, 30 units tall, leaving 4-unit gaps. At scale 1, item 12 (Reset
// Settings) starts at y = 30 + 34 * 12 + 4 = 442 and ends at 472, inside the panel that ends at
// 480.
Rect settings_item_rect(int item, float k) {
    const Rect panel = settings_panel_rect(k);
    return {panel.x + 4 * k, panel.y + (34.0f * static_cast<float>(item) + 4) * k, panel.w - 8 * k, 30 * k};
}

// Height follows the entry count: 30 per entry plus 6, so Canvas Resolution with ten entries is
// 306 units tall at scale 1. The item position uses the same 0..11 clamp as settings_menu.
Rect submenu_panel_rect(int menu, float k) {
    const SettingsMenu& m = settings_menu(menu);
    const Rect item = settings_item_rect(std::clamp(menu, 0, 11), k);
    const float h = 30.0f * static_cast<float>(m.entries.size()) + 6.0f;
    return {item.x + item.w, item.y, m.panel_width * k, h * k};
}

Rect submenu_entry_rect(int menu, int entry, float k) {
    const Rect panel = submenu_panel_rect(menu, k);
    // Entries sit at a 30-unit pitch with a 3-unit top offset and 26-unit height, leaving 4-unit
    // gaps inside the submenu panel.
    return {panel.x + 4 * k, panel.y + (30.0f * static_cast<float>(entry) + 3) * k, panel.w - 8 * k, 26 * k};
}

Rect presets_panel_rect(float k) { return {226 * k, 30 * k, 230 * k, 126 * k}; }

// At scale 1, the fourth preset (item 3) starts 93 units below the panel top and ends at 119,
// inside the 126-unit panel.
Rect preset_item_rect(int item, float k) {
    const Rect panel = presets_panel_rect(k);
    return {panel.x + 4 * k, panel.y + (30.0f * static_cast<float>(item) + 3) * k, panel.w - 8 * k, 26 * k};
}

Rect logo_rect(float k) { return {504 * k, 4 * k, 28 * k, 28 * k}; }

// =============================================================================
// Palette layout
// =============================================================================

int palette_phase(const MenuState& state) { return std::min<int>(state.palette_phase, kPhaseCount - 1); }

// The stored category index is clamped to the chosen phase's list, so a phase with fewer
// categories still yields a valid category code.
int palette_category(const MenuState& state) {
    const PhaseInfo& phase = phase_info(palette_phase(state));
    const std::size_t i = std::min<std::size_t>(state.palette_category, phase.categories.size() - 1);
    return phase.categories[i];
}

// Builds three rows from the bottom up: phase tabs at H - 93, categories at H - 61 and entries at
// H - 29, all times k. Each row is 26 tall, so consecutive rows are 6 units apart.
PaletteLayout palette_layout(float canvas_width, float canvas_height, float k, int phase, int category_index) {
    PaletteLayout layout;
    const float W = canvas_width;
    const float H = canvas_height;
    lay_out_row(layout.tabs, kPhaseCount, W, H - 93 * k, 150 * k, 26 * k, 8 * k, 0.0f);

    const PhaseInfo& p = phase_info(std::clamp(phase, 0, kPhaseCount - 1));
    layout.category_count = static_cast<int>(p.categories.size());
    lay_out_row(layout.categories, layout.category_count, W, H - 61 * k, 112 * k, 26 * k, 8 * k, 0.0f);

    // A category index past the phase's list falls back to its last category.
    const std::size_t ci = static_cast<std::size_t>(std::clamp(category_index, 0, layout.category_count - 1));
    const CategoryInfo& c = category_info(p.categories[ci]);
    layout.entry_count = static_cast<int>(c.entries.size());
    // Entries share the width between 8-unit margins; a short row is capped so
    // that one or two entries do not become bars across the whole canvas.
    lay_out_row(layout.entries, layout.entry_count, W, H - 29 * k, 180 * k, 26 * k, 6 * k, 8 * k);
    return layout;
}

}  // namespace graincove
