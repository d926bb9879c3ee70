/*
 * Holds the layout package to a table of control names: each listed control must be in the main
 * layout with the kind the table gives it. The reader turns the file into name and kind pairs, and
 * the test looks each pair up in the loaded layout. Names ending in an underscore are matched as
 * prefixes against the layout's entries instead.
 */
#include "common/Text.h"
#include "common/exui/ControlType.h"
#include "common/exui/ExuiLayout.h"
#include "shell/MainLayoutPackage.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct NamedControl
{
    std::string name;
    std::string kind;
};

// layout_names.tsv: the names the main window's controls are known by, with their kit kinds, one a line after
// a header ("layout_name", "kind", "window"). A name ending in "_" stands for a family of controls named
// by that prefix and one word more.
std::vector<NamedControl> readNames()
{
    std::ifstream file(VANTIRO_LAYOUT_NAMES);
    std::vector<NamedControl> names;
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            // A line with fewer than two tabs is dropped without a word; the fixed count in the
            // test is what brings such a loss to light.
            continue;
        }
        names.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1)});
    }
    return names;
}

bool isFamily(const std::string& name)
{
    return !name.empty() && name.back() == '_';
}

} // namespace

TEST(LayoutNamesTest, EveryNamedControlIsInTheMainLayoutWithItsKind)
{
    const std::vector<NamedControl> names = readNames();
    // A file that cannot be opened yields no names, and the loop below would then pass without
    // checking anything.
    ASSERT_EQ(names.size(), 658U);
    Text error;
    const auto layout = MainLayoutPackage::Load(&error);
    ASSERT_TRUE(layout.has_value()) << error.ToUtf8();

    for (const NamedControl& named : names) {
        SCOPED_TRACE(named.name);
        const auto kind = ControlTypeFromName(Text::FromUtf8(named.kind));
        ASSERT_TRUE(kind.has_value());
        if (isFamily(named.name)) {
            int members = 0;
            for (const ExuiLayoutEntry& entry : layout->Entries()) {
                const std::string name = entry.name.ToUtf8();
                // The longer-than test keeps an entry named exactly like the prefix from counting
                // as a member.
                if (name.size() > named.name.size() && name.starts_with(named.name)) {
                    ++members;
                    EXPECT_EQ(entry.type, *kind) << name;
                }
            }
            EXPECT_GT(members, 0);
            continue;
        }
        const ExuiLayoutEntry* entry = layout->Find(Text::FromUtf8(named.name));
        if (entry == nullptr) {
            ADD_FAILURE() << "missing from the layout";
            continue;
        }
        EXPECT_EQ(entry->type, *kind);
    }
}
