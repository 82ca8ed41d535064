// Element catalogue data and the particle factory.
//
// Sections: property table · colour table · lookups · creation and conversion.

#include "physics/elements.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/random.h"
#include "core/settings.h"

namespace graincove {

namespace {

// One catalogue row, indexed by the Element value. The rigid flag is checked at compile time
// against is_rigid.
struct ElementRow {
    // Display name, returned as a view into this static table.
    std::string_view name;
    ElementProperties props;
    bool rigid;
};

// =============================================================================
// Property table
// =============================================================================
// clang-format off
constexpr std::array<ElementRow, kElementCount> kElements{{
//   name                      {melting, boiling, bond_strength, cohesion, conductivity, solid, molten, vapour}, rigid
    {"Water",                         {0,     100,         280,   50,   0.7,  0.58,  0.05,  0.012}, false},  // 0
    {"Brine",                       {-12,     108,         260,   82,  0.84,  0.62, 0.055,  0.012}, false},  // 1
    {"Iron",                        {170,     445,     2600000,   54,  1.35,   2.4,  1.16,   0.11}, true },  // 2
    {"Tungsten",                    {342,     680,     3000000,   58,   1.4,  3.35,  1.52,   0.14}, true },  // 3
    {"Sand",                        {190,     500,          72,   28,  0.45,  0.78,  0.78,   0.08}, false},  // 4
    {"Sawdust",                     {210,     360,          28,   10,  0.18,  0.36,   0.3,   0.06}, false},  // 5
    {"Salt",                        {250,     520,          92,   32,   0.5,  0.92,   0.7,   0.08}, false},  // 6
    {"Dirt",                        {210,     500,         200,   18,  0.32,  0.78,  0.78,   0.08}, false},  // 7
    {"Mud",                         {130,     480,         500,   20,  0.36,  0.78,  0.78,   0.08}, false},  // 8
    {"Silt",                        {175,     490,          92,   24,  0.34,  0.72,   0.7,   0.07}, false},  // 9
    {"Gravel",                      {225,     520,         120,   30,  0.48,   1.2,     1,   0.09}, false},  // 10
    {"Organic Mush",                {170,     340,          48,   14,  0.22,  0.52,  0.42,   0.06}, false},  // 11
    {"Clay",                        {180,     500,         120,   22,   0.3,  0.84,  0.72,   0.07}, false},  // 12
    {"Silica Dust",                 {250,     560,          72,   24,  0.45,  1.15,  0.92,   0.08}, false},  // 13
    {"Iron Oxide",                  {250,     550,         140,   28,  0.54,   1.3,  1.08,   0.09}, false},  // 14
    {"Organic Matter",              {180,     350,          58,   14,  0.22,  0.55,  0.43,   0.07}, false},  // 15
    {"Carbonic Sediment",           {200,     400,          64,   16,  0.24,   0.7,  0.55,   0.06}, false},  // 16
    {"Organic Residue",             {180,     350,          42,   12,   0.2,  0.52,   0.4,   0.06}, false},  // 17
    {"Bacteria",                     {50,     100,           0,    0,   0.3,   0.2,   0.2,   0.05}, false},  // 18
    {"Carbon",                      {260,     520,          80,   20,  0.35,  0.78,  0.78,   0.08}, false},  // 19
    {"Silicon",                    {1414,    3265,     2000000,   55,   0.9,  2.33,   1.9,   0.15}, true },  // 20
    {"Aluminum",                    {660,    2519,     1800000,   48,   1.2,   2.7,   2.3,   0.14}, true },  // 21
    {"Magnesium",                   {650,    1091,     1000000,   44,     1,  1.74,  1.45,   0.12}, true },  // 22
    {"Calcium",                     {842,    1484,      900000,   42,   0.8,  1.55,   1.3,   0.12}, true },  // 23
    {"Sodium",                       {98,     883,      450000,   38,  0.75,  0.97,   0.8,    0.1}, true },  // 24
    {"Chloride",                    {801,    1413,      600000,   45,  0.35,   1.8,   1.5,   0.12}, true },  // 25
    {"Phosphate",                   {190,     500,          96,   32,  0.42,     1,  0.76,   0.08}, false},  // 26
    {"Carbonate",                   {180,     500,          88,   30,   0.4,  0.94,  0.72,   0.08}, false},  // 27
    {"Gunpowder",                   {120,     210,          36,   14,  0.42,  0.64,  0.48,    0.1}, false},  // 28
    {"Thermite",                    {230,     520,          86,   38,  0.74,  1.02,  0.82,    0.1}, false},  // 29
    {"Snow",                          {2,     100,          54,   84,  0.32,   0.3,   0.4,   0.06}, false},  // 30
    {"Stone",                       {225,     520,      115350,   38,   0.7,  1.55,  1.05,    0.1}, true },  // 31
    {"Pebble",                      {225,     520,          72,   38,   0.7,  1.55,  1.05,    0.1}, false},  // 32
    {"Coal",                        {260,     390,      620000,   24,   0.3,  0.86,  0.66,   0.08}, true },  // 33
    {"Quartz",                      {250,     560,     1050000,   30,  0.52,  1.22,  0.96,   0.09}, true },  // 34
    {"Ice",                           {0,     100,      430000,   90,   0.6,  0.54,   0.4,   0.06}, true },  // 35
    {"Titanium",                    {285,     560,    15200000,   52,  0.95,   1.7,  1.14,    0.1}, true },  // 36
    {"Lead",                        {145,     330,     1300000,   42,  0.82,   2.1,  1.36,   0.12}, true },  // 37
    {"Copper",                      {215,     460,     1850000,   48,  1.45,   1.6,  1.08,    0.1}, true },  // 38
    {"Nickel",                      {220,     470,     1900000,   48,  1.18,  1.72,  1.16,    0.1}, true },  // 39
    {"Basalt",                      {220,     520,      120000,   38,  0.64,   1.6,   1.1,    0.1}, true },  // 40
    {"Granite",                     {230,     540,      130000,   40,  0.66,  1.62,  1.12,    0.1}, true },  // 41
    {"Limestone",                   {180,     500,       88000,   34,  0.58,  1.42,     1,   0.09}, true },  // 42
    {"Olivine",                     {260,     560,     1100000,   42,  0.72,   1.8,   1.2,   0.11}, true },  // 43
    {"Pyrite",                      {200,     450,      720000,   38,  0.74,  1.68,  1.12,    0.1}, true },  // 44
    {"CO2 Ice",                     {-78,     -57,      180000,   70,  0.32,  0.64,  0.08,   0.01}, true },  // 45
    {"Methane Ice",                {-182,    -161,      120000,   58,  0.24,  0.46,  0.06,  0.008}, true },  // 46
    {"Complex Organics",            {180,     360,          62,   22,  0.24,  0.62,  0.46,   0.06}, false},  // 47
    {"Polymer-like Material",       {160,     320,          88,   24,   0.2,  0.58,  0.44,   0.06}, false},  // 48
    {"Lipid",                        {40,     300,          34,   28,  0.18,   0.5,  0.36,   0.06}, false},  // 49
    {"Sugar",                       {185,     350,          52,   30,  0.26,  0.68,   0.5,   0.06}, false},  // 50
    {"Protein",                     {250,     500,          76,   26,   0.3,  0.72,  0.54,   0.07}, false},  // 51
    {"Amino Acid",                  {250,     500,          68,   26,  0.34,  0.74,  0.56,   0.07}, false},  // 52
    {"Diamond",                     {355,     700,    34000000,   34,  0.95,   2.9,   1.8,   0.14}, true },  // 53
    {"Ceramic",                     {275,     580,     1150000,   26,  0.24,  1.26,  0.98,   0.08}, true },  // 54
    {"Acid",                        {-12,     120,          24,   52,  0.65,  0.62,  0.48,   0.07}, false},  // 55
    {"Carbonic Acid",                 {0,     100,          18,   48,  0.62,  0.58,  0.46,   0.06}, false},  // 56
    {"Sulfuric Acid",                {10,     337,          26,   62,  0.88,  0.72,   0.6,   0.08}, false},  // 57
    {"Base",                        {-10,     106,          32,   58,  0.62,  0.64,   0.5,   0.07}, false},  // 58
    {"Alkaline Water",               {-4,     104,          26,   56,  0.72,  0.58, 0.052,  0.012}, false},  // 59
    {"Salt Water",                   {-8,     103,         260,   84,  0.82,  0.58,  0.05,   0.06}, false},  // 60
    {"Hydrocarbons",                {-40,     200,          20,   34,   0.2,  0.46,  0.32,  0.008}, false},  // 61
    {"Amino Acid Solution",          {20,     110,          34,   48,  0.58,  0.62, 0.052,  0.012}, false},  // 62
    {"Lava",                        {175,     540,       72000,   46,  0.88,  1.65,  1.28,   0.11}, false},  // 63
    {"Mercury",                     {-39,     357,      900000,   74,   1.1,  2.15,  1.52,   0.11}, true },  // 64
    {"Oil",                         {-20,     315,          18,   34,  0.18,  0.46,  0.34,   0.07}, false},  // 65
    {"Fire",                       {-900,    -800,           0,    0,   1.2,  0.04, 0.006,  0.006}, false},  // 66
    {"CO2",                         {-78,     -57,           0,    0,  0.34,  0.12,  0.01,   0.01}, false},  // 67
    {"CO",                         {-205,    -191,           0,    0,  0.25,   0.1, 0.008,  0.008}, false},  // 68
    {"SO2",                         {-73,     -10,           0,    0,  0.28,  0.13,  0.01,   0.01}, false},  // 69
    {"CH4",                        {-183,    -162,           0,    0,  0.35,  0.07, 0.005,  0.005}, false},  // 70
    {"Ammonia",                     {-78,     -33,           0,    0,  0.38,  0.09, 0.007,  0.007}, false},  // 71
    {"Argon",                      {-189,    -186,           0,    0,  0.18,  0.02, 0.006,  0.006}, false},  // 72
    {"H2S",                         {-86,     -60,           0,    0,  0.24,  0.03, 0.007,  0.007}, false},  // 73
    {"Sulfur Vapor",                {115,     445,           0,    0,   0.2,  0.03, 0.007,  0.007}, false},  // 74
    {"Ozone",                      {-193,    -112,           0,    0,   0.4,  0.04, 0.008,  0.008}, false},  // 75
    {"Chlorine",                   {-101,     -34,           0,    0,   0.3,  0.05, 0.009,  0.009}, false},  // 76
    {"Oxygen",                     {-219,    -183,           0,    0,  0.42,  0.08, 0.008,  0.008}, false},  // 77
    {"Nitrogen",                   {-210,    -196,           0,    0,   0.3,  0.09, 0.008,  0.008}, false},  // 78
    {"Hydrogen",                   {-259,    -253,           0,    0,  0.55,  0.05, 0.004,  0.004}, false},  // 79
    {"Refrigerant",                {-900,    -800,           0,    0,  0.82,  0.08, 0.008,  0.008}, false},  // 80
    {"Plasma",                     {-900,    -800,           0,    0,   1.8,  0.05, 0.005,  0.005}, false},  // 81
    {"Uranium",                     {250,     520,     1900000,   45,  1.05,  2.05,  1.32,   0.12}, true },  // 82
    {"Deuterium",                   {-20,     140,         180,   96,  0.92,   0.7,  0.52,  0.008}, false},  // 83
    {"Proton",                     {-900,    -800,           0,    0,  0.12,  0.04,  0.03,  0.024}, false},  // 84
    {"Neutron",                    {-900,    -800,           0,    0,  0.06,  0.04,  0.03,  0.024}, false},  // 85
    {"Photon",                     {-900,    -800,           0,    0,     0,  0.04,  0.03,  0.024}, false},  // 86
    {"Graphite",                    {260,     560,      900000,   22,  0.78,  0.92,   0.7,   0.08}, true },  // 87
    {"Plutonium",                   {240,     520,     1850000,   46,  1.12,     2,   1.3,   0.12}, true },  // 88
    {"Stardust",                   {-100,     500,           0,    0,  0.08,     8,     6,   0.06}, false},  // 89
}};

// The code predicate `is_rigid` serves the hot paths; it must say what the
// table's rigid column says.
constexpr bool rigid_column_matches_predicate() {
    // Runs during constant evaluation, so it can only call is_rigid because that function can be
    // evaluated at compile time. It compares every element index from 0 to kElementCount - 1.
    for (std::size_t e = 0; e < kElementCount; ++e) {
        if (kElements[e].rigid != is_rigid(static_cast<Element>(e))) return false;
    }
    return true;
}
// A row whose rigid flag differs from is_rigid stops the build instead of misbehaving at run time.
static_assert(rigid_column_matches_predicate(), "is_rigid disagrees with the rigid column");

// =============================================================================
// Colour table, 0xRRGGBBAA by state: Solid, Molten, Vapour
// =============================================================================
constexpr std::array<std::array<std::uint32_t, 3>, kElementCount> kColours{{
    {0xA8E5F9F5, 0x2E7BE1EB, 0xB8E0F45C},  //  0 "Water"
    {0xB4DCE8F5, 0x3094CCEB, 0xB4E0EE5C},  //  1 "Brine"
    {0xA8AEB2FF, 0xFF7220F5, 0xBE80706E},  //  2 "Iron"
    {0x707C8AFF, 0xFF7E2CF5, 0xB88E846E},  //  3 "Tungsten"
    {0xD6AE53FF, 0xFF8B2EF5, 0xE7C6865F},  //  4 "Sand"
    {0x9C7242FF, 0xD26628F0, 0xA276545C},  //  5 "Sawdust"
    {0xECEAD6FF, 0xEEBE74F2, 0xE6DAB45E},  //  6 "Salt"
    {0x705234FF, 0xA6562EEE, 0x966C565A},  //  7 "Dirt"
    {0x483424FF, 0x7C442AEE, 0x845E4C5A},  //  8 "Mud"
    {0xA48E66FF, 0xB87440EE, 0xBCA4845E},  //  9 "Silt"
    {0xA48E66FF, 0xB87440EE, 0xBCA4845E},  // 10 "Gravel"
    {0x665E38FF, 0x8E6A30EC, 0x8E80545A},  // 11 "Organic Mush"
    {0xB29C7EFF, 0xDA803AF0, 0xBEA8905E},  // 12 "Clay"
    {0xB29C7EFF, 0xDA803AF0, 0xBEA8905E},  // 13 "Silica Dust"
    {0xB29C7EFF, 0xDA803AF0, 0xBEA8905E},  // 14 "Iron Oxide"
    {0x605C36FF, 0x88642CEC, 0x80744E58},  // 15 "Organic Matter"
    {0x7E7048FF, 0x9E6A30EC, 0xA08A5C5A},  // 16 "Carbonic Sediment"
    {0x665E38FF, 0x8E6A30EC, 0x8E80545A},  // 17 "Organic Residue"
    {0x36BE48F5, 0x44CC52E8, 0x60D86C60},  // 18 "Bacteria"
    {0x2A2C2EFF, 0x6C422AEE, 0x5856525E},  // 19 "Carbon"
    {0x7E8894FF, 0xFF8E3AF5, 0xC0A2946C},  // 20 "Silicon"
    {0xC4CAD2FF, 0xFFA446F5, 0xD2B2A06C},  // 21 "Aluminum"
    {0xB2BEC2FF, 0xFF9A3AF5, 0xCCAA966C},  // 22 "Magnesium"
    {0xD4D0BEFF, 0xFFAE46F5, 0xD8BAA46C},  // 23 "Calcium"
    {0xBEBED0FF, 0xFF9230F5, 0xCCA4946C},  // 24 "Sodium"
    {0xE0E2D6FF, 0xFFB852F5, 0xDCC2AE6C},  // 25 "Chloride"
    {0xE0DABCFF, 0xE0B65CF0, 0xE2D4A85E},  // 26 "Phosphate"
    {0xE0DABCFF, 0xE0B65CF0, 0xE2D4A85E},  // 27 "Carbonate"
    {0x343430FF, 0x8C482CF2, 0x6E605669},  // 28 "Gunpowder"
    {0x7C5244FF, 0xFF5618F6, 0xD27E5C6C},  // 29 "Thermite"
    {0xDCF5FFF8, 0x4298E0EB, 0xC2E8F85A},  // 30 "Snow"
    {0x7E8488FF, 0xFF5B18F8, 0xB08E806C},  // 31 "Stone"
    {0x7E8488FF, 0xFF5B18F8, 0xB08E806C},  // 32 "Pebble"
    {0x222426FF, 0x783E26EE, 0x5C58545F},  // 33 "Coal"
    {0xD2DCE2FA, 0xFEAE4AF2, 0xDACCBC60},  // 34 "Quartz"
    {0xDCF5FFF8, 0x4298E0EB, 0xC2E8F85A},  // 35 "Ice"
    {0xBABECAFF, 0xFF8834F5, 0xCAA29470},  // 36 "Titanium"
    {0x5C6270FF, 0xE6743EF2, 0xA4828269},  // 37 "Lead"
    {0xBE663AFF, 0xFF8224F5, 0xCC84646C},  // 38 "Copper"
    {0xB0B8BEFF, 0xFF802AF5, 0xC69E8E6C},  // 39 "Nickel"
    {0x7A7E80FF, 0xF66622F5, 0xB290806A},  // 40 "Basalt"
    {0x7A7E80FF, 0xF66622F5, 0xB290806A},  // 41 "Granite"
    {0x7A7E80FF, 0xF66622F5, 0xB290806A},  // 42 "Limestone"
    {0x7E9A5CFF, 0xF6842CF5, 0xB0A6826A},  // 43 "Olivine"
    {0xC0A64CFF, 0xF68028F5, 0xCEA67A6A},  // 44 "Pyrite"
    {0xBEE0EEF8, 0x569ACEE8, 0xBCE4F45C},  // 45 "CO2 Ice"
    {0xBEE0EEF8, 0x569ACEE8, 0xBCE4F45C},  // 46 "Methane Ice"
    {0x765E42FF, 0xB26830EE, 0xA484625E},  // 47 "Complex Organics"
    {0x765E42FF, 0xB26830EE, 0xA484625E},  // 48 "Polymer-like Material"
    {0xDABC4AFA, 0xEEA630EE, 0xE2CA7A5E},  // 49 "Lipid"
    {0xE8DCBCFA, 0xE0A85CEE, 0xE4D2A85E},  // 50 "Sugar"
    {0xE8DCBCFA, 0xE0A85CEE, 0xE4D2A85E},  // 51 "Protein"
    {0xE8DCBCFA, 0xE0A85CEE, 0xE4D2A85E},  // 52 "Amino Acid"
    {0xB2EEFAFF, 0xFCC270F5, 0xD4E0E26E},  // 53 "Diamond"
    {0xD6D2C2FF, 0xF6964CF0, 0xD6C4B05C},  // 54 "Ceramic"
    {0xAADC52F5, 0x78EC42EB, 0x96FF5C6E},  // 55 "Acid"
    {0x9ADC74F5, 0x56E068EB, 0x92F48064},  // 56 "Carbonic Acid"
    {0xE4CE54F5, 0xDABA36EB, 0xEEDA7064},  // 57 "Sulfuric Acid"
    {0x76E2EEF5, 0x46D8E6EB, 0x82F4FF6E},  // 58 "Base"
    {0x94E2E8F5, 0x44D2DAEB, 0x84F4F864},  // 59 "Alkaline Water"
    {0xAEDCECF5, 0x2692C6EB, 0xB2DAE660},  // 60 "Salt Water"
    {0x483A2CFA, 0x5C4826EE, 0xA090705E},  // 61 "Hydrocarbons"
    {0xC4B07EF5, 0xB69A5CEB, 0xD2BE8E5E},  // 62 "Amino Acid Solution"
    {0x52261EFF, 0xFF4814F8, 0xD25E426E},  // 63 "Lava"
    {0xB0BCCAFF, 0x8A9EB8F5, 0xAEC2D670},  // 64 "Mercury"
    {0x362C26FF, 0x483A26EE, 0x806C4C5E},  // 65 "Oil"
    {0xFF6818B4, 0xFF6818B4, 0xFF6818B4},  // 66 "Fire"
    {0xA2B0BA52, 0xA2B0BA52, 0xA2B0BA52},  // 67 "CO2"
    {0xAEB8C250, 0xAEB8C250, 0xAEB8C250},  // 68 "CO"
    {0xE0D28E5A, 0xE0D28E5A, 0xE0D28E5A},  // 69 "SO2"
    {0xBCDCE854, 0xBCDCE854, 0xBCDCE854},  // 70 "CH4"
    {0xA0E8C658, 0xA0E8C658, 0xA0E8C658},  // 71 "Ammonia"
    {0xB2CAE854, 0xB2CAE854, 0xB2CAE854},  // 72 "Argon"
    {0xD2C67658, 0xD2C67658, 0xD2C67658},  // 73 "H2S"
    {0xD2C67658, 0xD2C67658, 0xD2C67658},  // 74 "Sulfur Vapor"
    {0x7EA6F45E, 0x7EA6F45E, 0x7EA6F45E},  // 75 "Ozone"
    {0xAEE05C5C, 0xAEE05C5C, 0xAEE05C5C},  // 76 "Chlorine"
    {0x8AC0FF58, 0x8AC0FF58, 0x8AC0FF58},  // 77 "Oxygen"
    {0xA8B6C64E, 0xA8B6C64E, 0xA8B6C64E},  // 78 "Nitrogen"
    {0xCCECFF56, 0xCCECFF56, 0xCCECFF56},  // 79 "Hydrogen"
    {0x52DAEC60, 0x52DAEC60, 0x52DAEC60},  // 80 "Refrigerant"
    {0xBA56FFAA, 0xBA56FFAA, 0xBA56FFAA},  // 81 "Plasma"
    {0x5CBC52FF, 0xAAEE2AF5, 0x94FF5470},  // 82 "Uranium"
    {0x78D4F2F5, 0x20BAE8EE, 0x8CECFF6C},  // 83 "Deuterium"
    {0xFF5252E6, 0xFF5252E6, 0xFF5252E6},  // 84 "Proton"
    {0x9CDEFFE1, 0x9CDEFFE1, 0x9CDEFFE1},  // 85 "Neutron"
    {0xFFFFFFF5, 0xFFFFFFF5, 0xFFFFFFF5},  // 86 "Photon"
    {0x303636FF, 0x765842EE, 0x5C64645C},  // 87 "Graphite"
    {0x56E052FF, 0xBAFF36F5, 0x98FF5E74},  // 88 "Plutonium"
    {0xF6E05896, 0xF6E05896, 0xF6E05896},  // 89 "Stardust"
}};
// clang-format on

Element checked(Element e) {
    // An element byte outside the catalogue is an internal error.
    if (e >= kElementCount) std::abort();
    // Returns e unchanged; because it aborts for any value at or above kElementCount, every
    // kElements and kColours index below stays in bounds.
    return e;
}

}  // namespace

// =============================================================================
// Lookups
// =============================================================================

const ElementProperties& properties(Element e) { return kElements[checked(e)].props; }

// The view points into the static table, so it remains valid for the whole program.
std::string_view element_name(Element e) { return kElements[checked(e)].name; }

// Picks the column for the state: Solid, Molten and Vapour map to columns 0, 1 and 2.
std::uint32_t element_rgba(Element e, MatterState s) {
    // A state whose integer value is above 2 falls back to column 0, the solid colour.
    return kColours[checked(e)][static_cast<int>(s) <= 2 ? static_cast<int>(s) : 0];
}

// The same lookup as element_rgba, unpacked by colour_from_rgba.
Colour element_colour(Element e, MatterState s) { return colour_from_rgba(element_rgba(e, s)); }


// The state depends only on the element and the temperature. It uses melting point for every
// element and boiling point for just two elements.
MatterState state_for(Element e, float temperature) {
    const ElementProperties& p = properties(e);
    // The test is strict, so water at exactly 0 is Molten, not Solid.
    if (temperature < p.melting_point) return MatterState::Solid;
    // Only Water and SulfurVapor turn into Vapour by temperature. Water at 100 is Vapour, but Iron
    // at 500 (boiling point 445) stays Molten. Rows with melting point -900 are Molten at any
    // temperature above that.
    if ((e == el::Water || e == el::SulfurVapor) && temperature >= p.boiling_point) return MatterState::Vapour;
    // Every other case at or above the melting point is Molten.
    return MatterState::Molten;
}

// Reads the mass column that matches the state.
float mass_for(Element e, MatterState s) {
    const ElementProperties& p = properties(e);
    switch (s) {
        case MatterState::Solid: return p.solid_mass;
        case MatterState::Molten: return p.molten_mass;
        case MatterState::Vapour: return p.vapour_mass;
    }
    // Reached only for a state value outside the three enumerators, and gives the molten mass.
    return p.molten_mass;
}

// Vapour weighs one fifth of its vapour mass under gravity. For example, water vapour uses 0.2 *
// 0.012 = 0.0024, while other states use their ordinary mass.
float gravity_mass_for(Element e, MatterState s) {
    return s == MatterState::Vapour ? 0.2f * properties(e).vapour_mass : mass_for(e, s);
}

// =============================================================================
// Creation and conversion
// =============================================================================

float base_radius(Element e) { return (e == el::Bacteria || e == el::Photon) ? 2.2f : 4.0f; }

namespace {

// Sets the starting speed of fast particles in create_particle: 360 for Proton, 420 for Neutron
// and 1200 for every other element. decay.cpp's emit overwrites this velocity with its own speeds.
float fast_particle_speed(Element e) {
    switch (e) {
        case el::Proton: return 360.0f;
        case el::Neutron: return 420.0f;
        default: return 1200.0f;
    }
}
}  // namespace

// Builds a particle with a new id, a state-consistent temperature, mass, velocity, radius, timers
// and seed. Fields not set here keep the defaults of Particle.
Particle create_particle(Element e, float x, float y, float temperature) {
    Particle p;
    // fetch_add returns the value before the increment, so each call takes the next id from the
    // shared counter.
    p.id = runtime().next_particle_id.fetch_add(1);
    // Validating first means every later lookup on e is in range.
    p.element = checked(e);
    p.position = {x, y};
    // fmin/fmax return the other operand for NaN: a NaN request becomes the cap.
    p.temperature = std::fmin(temperature, temperature_cap(e));
    // The state comes from the capped temperature, and both masses follow from that state, so they
    // always agree with it.
    p.state = state_for(e, p.temperature);
    p.mass = mass_for(e, p.state);
    p.gravity_mass = gravity_mass_for(e, p.state);

    // Vapour starts at rest. Fast particles get a uniformly random direction at a fixed speed.
    // Everything else gets a small random drift.
    if (p.state == MatterState::Vapour) {
        p.velocity = {0.0f, 0.0f};
    } else if (is_fast_particle(e)) {
        float theta = 2.0f * std::numbers::pi_v<float> * random_uniform();
        float speed = fast_particle_speed(e);
        // For theta = pi / 2 and speed 420 the velocity is about (0, 420).
        p.velocity = {speed * std::cos(theta), speed * std::sin(theta)};
    } else {
        float u1 = random_uniform();
        float u2 = random_uniform();
        // Each component maps u to 16u - 8; for example, u = 0.25 gives -4 and u = 0.75 gives 4.
        p.velocity = {16.0f * u1 - 8.0f, 16.0f * u2 - 8.0f};
    }

    // Bacteria and Photon get radius 2.2 and every other element 4.0.
    p.radius = base_radius(e);
    // A photon lives 5 + 15u seconds, for example 12.5 s at u = 0.5. A neutron decays after 120 +
    // 180u seconds, for example 210 s at u = 0.5. decay_stage counts both timers down.
    if (e == el::Photon) p.life_timer = 5.0f + 15.0f * random_uniform();
    if (e == el::Neutron) p.decay_timer = 120.0f + 180.0f * random_uniform();
    // The multiply-add is done in uint32 arithmetic, which wraps modulo 2^32. Particles with
    // distinct ids below 2^32 therefore get distinct, deterministic seeds.
    p.seed = static_cast<std::uint32_t>(p.id) * 2654435769u + 2246822507u;
    return p;
}

// Changes a particle's element in place. The id, position, velocity and seed stay as they were;
// temperature, state, radius, levels, flags and timers are reset for the new element.
void convert_particle(Particle& p, Element e, float temperature) {
    Element old = p.element;
    p.element = checked(e);
    // The temperature is clamped to the global range first, then to the element's cap. A NaN
    // request becomes kTemperatureCeiling, because fmin returns the ceiling and fmax keeps it, and
    // the cap then lowers it if needed.
    float t = std::fmax(kTemperatureFloor, std::fmin(temperature, kTemperatureCeiling));
    t = std::fmin(t, temperature_cap(e));
    p.temperature = t;
    p.state = state_for(e, t);
    // Mass and gravity mass are refreshed only when the element differs from the old one.
    if (e != old) {
        p.mass = mass_for(e, p.state);
        p.gravity_mass = gravity_mass_for(e, p.state);
    }
    // Radius, levels and flags go back to the values a fresh particle of e would have.
    p.radius = base_radius(e);
    p.level_a = 0.0f;
    p.level_b = 0.0f;
    p.flag_a = 0;
    p.flag_b = 0;
    // The timers are drawn anew even when e equals the old element, so converting a neutron to a
    // neutron restarts its decay countdown. Every other element gets 0.
    p.decay_timer = e == el::Neutron ? 120.0f + 180.0f * random_uniform() : 0.0f;
    p.life_timer = e == el::Photon ? 5.0f + 15.0f * random_uniform() : 0.0f;
    // Any reaction countdown carried by the old element is dropped.
    p.reaction_timer = 0.0f;
}

}  // namespace graincove
