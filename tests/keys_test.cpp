// The key table: every key the window layer reports (and so every key the
// frame loop can act on) has a row in the help, and the help shows them all.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/keys.h"

namespace graincove {
namespace {

TEST(KeyTable, EveryKeyTheProgramReadsHasARow) {
    std::set<int> covered;
    for (const KeyBinding& b : key_table()) {
        EXPECT_FALSE(b.keys.empty());
        EXPECT_FALSE(b.action.empty()) << b.keys;
        for (platform::Key k : b.handled_keys()) covered.insert(static_cast<int>(k));
    }
    for (int k = 0; k < platform::kKeyCount; ++k) {
        EXPECT_TRUE(covered.count(k)) << "key " << k << " of platform::Key is read but the help has no row for it";
    }
}

TEST(KeyTable, HelpListsEveryRowThenTheFolders) {
    const std::vector<HelpRow> rows = help_rows("/s", "/p");
    ASSERT_EQ(rows.size(), key_table().size() + 2);
    for (std::size_t i = 0; i < key_table().size(); ++i) {
        EXPECT_EQ(rows[i].keys, key_table()[i].keys);
        EXPECT_EQ(rows[i].action, key_table()[i].action);
    }
    EXPECT_EQ(rows[rows.size() - 2].action, "/s");
    EXPECT_EQ(rows.back().action, "/p");
    const auto has = [&](std::string_view keys) {
        return std::any_of(rows.begin(), rows.end(), [&](const HelpRow& r) { return r.keys == keys; });
    };
    for (std::string_view keys : {"Left button", "Right button", "Middle button drag", "Wheel", "Shift + wheel"}) {
        EXPECT_TRUE(has(keys)) << keys;
    }
}

}  // namespace
}  // namespace graincove
