/*
 * Pins down how a message catalogue is built from a flat list of pairs and how group and key
 * lookups run over it. A fixture builds the built-in data afresh for its tests, which check the
 * texts as well as the layout behind them: entries numbered from 1, groups as adjoining ranges,
 * keys sorted within each range and an index by first character. Further tests feed small
 * hand-made lists to Build to reach duplicates, empty groups and rebuilding. The last two go
 * through the shared catalogue and the filling of placeholders. A lookup also changes what
 * CachedGroup and LastComparisons report, so the order of calls matters in the tests that read
 * them.
 */
#include "core/message_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace quorvel {
namespace {

// A failed lookup returns this text instead of an empty string, so comparing with it is how these
// tests tell missing from found.
const QString Marker = QString::fromUtf16(NoStringError);

// A view compares plain UTF-16 code units, independent of locale. It borrows the string's buffer,
// so the string must outlive it.
std::u16string_view Units(const QString& s)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())};
}

// Reads the group list directly, so finding a number leaves the lookup cache untouched. The
// comparison is exact: the name must be given in upper case, as the catalogue stores it.
int32_t GroupNumber(const MessageCatalogue& c, const QString& upperName)
{
    const auto& groups = c.Groups();
    // Slot 0 is the nameless entry that stands for no group, so the search starts at 1.
    for (size_t i = 1; i < groups.size(); ++i)
        if (groups[i].name == upperName) return static_cast<int32_t>(i);
    return -1;
}

class BuiltInCatalogue : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so no cached group carries over from
    // one test to the next.
    void SetUp() override { catalogue.Build(BuiltInCatalogueData()); }
    MessageCatalogue catalogue;
};

// The strings are UTF-16 so that a key can start with a character outside Latin-1, as the Omega
// case does.
struct LookupCase {
    const char16_t* group;
    const char16_t* key;
    const char16_t* expected;  // nullptr: the missing-entry marker
};

TEST_F(BuiltInCatalogue, LooksUpTextsWithoutRegardToCase)
{
    const LookupCase cases[] = {
        {u"msg", u"files converted", u"Files converted: %s1% of %s2%"},
        {u"MSG", u"FILES CONVERTED", u"Files converted: %s1% of %s2%"},
        {u"Msg", u"Invalid output folder",
         u"The following output folder is invalid or doesn't exist:\r\n%s1%\r\n\r\n"
         u"Please, correct the output path and try again!"},
        {u"menu", u"Output Format Options", u"Options..."},
        {u"Menu", u"Preferences", u"Preferences..."},
        {u"Menu", u"File", u"File"},
        {u"General", u"Preparing", u"Preparing..."},
        {u"Dialog", u"All Supported Files", u"All Supported Files"},
        {u"Dialog", u"Convert Progress", u"Converting"},
        // The same key in several groups gives each group's own text.
        {u"Preferences", u"Title", u"Preferences..."},
        {u"About", u"Title", u"About..."},
        {u"custom-converter", u"TITLE", u"Find a File Converter"},
        {u"Uninstall", u"Title", u"Uninstall"},
        // Key, key + ":" and override texts of the Preferences group.
        {u"Preferences", u"Medium", u"Medium"},
        {u"Preferences", u"Text", u"Text:"},
        {u"Preferences", u"Watermark Text", u"Text"},
        {u"Preferences", u"Text Alignment", u"Text Alignment:"},
        {u"Preferences", u"Save window position", u"Save Window's Coords:"},
        {u"Preferences", u"Top-Left", u"Top-Left"},
        {u"Preferences", u"X-Offset", u"X-Offset:"},
        {u"Preferences", u"Clean Recent Files", u"Clean Recent Files List on Exit"},
        // Missing entries.
        {u"Msg", u"No such key", nullptr},
        {u"Nowhere", u"Error", nullptr},
        {u"", u"Error", nullptr},
        {u"Msg", u"", nullptr},
        {u"Msg", u"Files converted ", nullptr},
        {u"Msg", u"Files", nullptr},
        {u"Msg", u"\u03A9mega", nullptr},  // first character beyond the index
        {u"Uninstall", u"Zzz", nullptr},
    };
    for (const LookupCase& c : cases) {
        const QString group = QString::fromUtf16(c.group);
        const QString key = QString::fromUtf16(c.key);
        const QString expected = c.expected ? QString::fromUtf16(c.expected) : Marker;
        EXPECT_EQ(catalogue.Text(group, key), expected) << group.toStdString() << " / " << key.toStdString();
    }
}

TEST_F(BuiltInCatalogue, EveryBuiltInEntryIsFound)
{
    QString group;
    int entries = 0;
    // Walks the raw pairs with the same markers the build obeys: a group pair sets the group for
    // the entries after it, and the end pair stops the walk.
    for (const CataloguePair& pair : BuiltInCatalogueData()) {
        const QString first = QString::fromUtf16(pair.first);
        if (first == u"_END_") break;
        if (first == u"_GROUP_") {
            group = QString::fromUtf16(pair.second);
            continue;
        }
        ++entries;
        // This also demands that a key repeated within a group carries the same text, since a
        // lookup can return only one of them.
        EXPECT_EQ(catalogue.Text(group, first), QString::fromUtf16(pair.second))
            << group.toStdString() << " / " << first.toStdString();
    }
    // The extra one is the unused position 0, which leaves 0 free to mean "none" in the index.
    EXPECT_EQ(catalogue.Keys().size(), entries + 1);
}

TEST_F(BuiltInCatalogue, GroupsHoldTheirEntriesInDataOrder)
{
    struct Expected {
        const char* name;
        int count;
    };
    // Stored names are upper case. The counts must be updated whenever entries are added to or
    // removed from the built-in data.
    const Expected expected[] = {{"MENU", 16},       {"GENERAL", 8},           {"MSG", 37},
                                 {"DIALOG", 11},      {"PREFERENCES", 245},     {"ABOUT", 3},
                                 {"CUSTOM-CONVERTER", 4}, {"UNINSTALL", 3}};
    const auto& groups = catalogue.Groups();
    // Fatal on a mismatch, because the loop below indexes the groups by position.
    ASSERT_EQ(groups.size(), std::size(expected) + 1);
    EXPECT_TRUE(groups[0].name.isEmpty());
    int32_t next = 1;
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& g = groups[i + 1];
        EXPECT_EQ(g.name, QLatin1String(expected[i].name));
        // Ranges adjoin without gaps: MENU takes 1 to 16, so GENERAL must start at 17 and end at
        // 24.
        EXPECT_EQ(g.first, next) << expected[i].name;
        EXPECT_EQ(g.last - g.first + 1, expected[i].count) << expected[i].name;
        next = g.last + 1;
    }
    // The counts add up to 327, so the last range ends at 327 and the list holds 328 with position
    // 0.
    EXPECT_EQ(catalogue.Keys().size(), next);
}

TEST_F(BuiltInCatalogue, KeysAreUpperCasedSortedAndIndexedByFirstCharacter)
{
    const auto& groups = catalogue.Groups();
    const QStringList& keys = catalogue.Keys();
    for (size_t gi = 1; gi < groups.size(); ++gi) {
        const auto& g = groups[gi];
        // Zero means that no key of the group starts with that character; no real entry has
        // position 0.
        int32_t expectedIndex[256] = {};
        for (int32_t k = g.first; k <= g.last; ++k) {
            EXPECT_EQ(keys[k], keys[k].toUpper());
            // The order holds only within a group; the key before the first one belongs to another
            // group or is the unused position.
            if (k > g.first) {
                // Equal neighbours are allowed, since duplicate keys are kept side by side.
                EXPECT_LE(Units(keys[k - 1]), Units(keys[k]));
            }
            const int c = keys[k].front().unicode();
            // Only the first position is recorded, as that is where a search has to begin. The
            // array access relies on built-in keys being non-empty and starting below character
            // 256.
            if (expectedIndex[c] == 0) expectedIndex[c] = k;
        }
        for (int c = 0; c < 256; ++c)
            EXPECT_EQ(g.index[c], expectedIndex[c]) << g.name.toStdString() << " slot " << c;
    }
}

TEST_F(BuiltInCatalogue, CachedGroupFollowsLookups)
{
    const int32_t msg = GroupNumber(catalogue, QStringLiteral("MSG"));
    const int32_t menu = GroupNumber(catalogue, QStringLiteral("MENU"));
    ASSERT_GT(msg, 0);
    ASSERT_GT(menu, 0);
    // Building alone selects no group.
    EXPECT_EQ(catalogue.CachedGroup(), 0);

    catalogue.Text(QStringLiteral("Msg"), QStringLiteral("Error"));
    EXPECT_EQ(catalogue.CachedGroup(), msg);
    // A missing key keeps the group.
    catalogue.Text(QStringLiteral("msg"), QStringLiteral("No such key"));
    EXPECT_EQ(catalogue.CachedGroup(), msg);
    // A missing group resets it, and the next lookup scans again.
    EXPECT_EQ(catalogue.Text(QStringLiteral("Nowhere"), QStringLiteral("Error")), Marker);
    EXPECT_EQ(catalogue.CachedGroup(), 0);
    // A text is checked here, not just the number, to show that the reset leaves the catalogue
    // usable.
    EXPECT_EQ(catalogue.Text(QStringLiteral("Msg"), QStringLiteral("Error")), QStringLiteral("Error"));
    EXPECT_EQ(catalogue.CachedGroup(), msg);
    catalogue.Text(QStringLiteral("Menu"), QStringLiteral("Exit"));
    EXPECT_EQ(catalogue.CachedGroup(), menu);
    // Slot 0 has an empty name, yet an empty group name must not match it; it counts as a missing
    // group.
    EXPECT_EQ(catalogue.Text(QString(), QStringLiteral("Exit")), Marker);
    EXPECT_EQ(catalogue.CachedGroup(), 0);
}

TEST_F(BuiltInCatalogue, SearchStopsAtTheFirstGreaterKey)
{
    // Msg keys starting with I, sorted: IMPORT COMPLETE, INTERNET CONNECTION
    // PROBLEMS, INVALID HEIGHT, INVALID OUTPUT FOLDER, INVALID WATERMARK FONT,
    // INVALID WATERMARK IMAGE, INVALID WIDTH; the group's next key is NEW UPDATE.
    struct Case {
        const char* group;
        const char* key;
        bool found;
        // Keys compared during the lookup, including the one that ends it. "Invalid label" passes
        // IMPORT, INTERNET and INVALID HEIGHT and stops at INVALID OUTPUT FOLDER, which makes 4.
        int comparisons;
    };
    const Case cases[] = {
        {"Msg", "Quit", false, 0},                  // no key starts with Q
        {"Menu", "Zoom", false, 0},
        {"Msg", "Import complete", true, 1},
        {"Msg", "Invalid label", false, 4},         // between INVALID HEIGHT and INVALID OUTPUT FOLDER
        {"Msg", "Invalid width", true, 7},
        {"Msg", "Ivy", false, 8},                   // runs past the I keys, stops at NEW UPDATE
        {"Uninstall", "Uzz", false, 1},             // runs past the group's last entry
    };
    for (const Case& c : cases) {
        // The lookup must come first, because LastComparisons reports on the latest one.
        const QString text = catalogue.Text(QLatin1String(c.group), QLatin1String(c.key));
        EXPECT_EQ(text != Marker, c.found) << c.key;
        EXPECT_EQ(catalogue.LastComparisons(), c.comparisons) << c.key;
    }
}

TEST(MessageCatalogueBuild, DuplicateKeysGiveTheTextThatSortsFirst)
{
    const CataloguePair data[] = {
        {u"_GROUP_", u"g"},   {u"key", u"beta"}, {u"KEY", u"alpha"}, {u"Kez", u"z"},
        {u"_GROUP_", u"Empty"}, {u"_GROUP_", u"h"}, {u"key", u"other"},
        {u"_END_", u""},      {u"after", u"end"},
    };
    MessageCatalogue c;
    c.Build(data);
    // The nameless slot plus three groups; the one without entries still counts.
    ASSERT_EQ(c.Groups().size(), 4u);
    EXPECT_EQ(c.Keys().size(), 5);  // entries after the end are not read
    // An empty group is a range whose first lies beyond its last, so loops over it do nothing.
    EXPECT_GT(c.Groups()[2].first, c.Groups()[2].last);
    // Both keys become KEY, and equal keys are ordered by text: "alpha" comes before "beta", so
    // the search meets it first although it was listed second.
    EXPECT_EQ(c.Text(QStringLiteral("G"), QStringLiteral("key")), QStringLiteral("alpha"));
    EXPECT_EQ(c.Text(QStringLiteral("g"), QStringLiteral("kez")), QStringLiteral("z"));
    EXPECT_EQ(c.Text(QStringLiteral("empty"), QStringLiteral("key")), Marker);
    EXPECT_EQ(c.Text(QStringLiteral("H"), QStringLiteral("KEY")), QStringLiteral("other"));
    EXPECT_EQ(c.Text(QStringLiteral("h"), QStringLiteral("after")), Marker);
}

TEST(MessageCatalogueBuild, RebuildingReplacesTheCatalogue)
{
    const CataloguePair first[] = {{u"_GROUP_", u"A"}, {u"x", u"1"}, {u"_GROUP_", u"B"}, {u"y", u"2"}, {u"_END_", u""}};
    const CataloguePair second[] = {{u"_GROUP_", u"B"}, {u"z", u"3"}, {u"_END_", u""}};
    MessageCatalogue c;
    EXPECT_EQ(c.Text(QStringLiteral("A"), QStringLiteral("x")), Marker);  // nothing built yet
    c.Build(first);
    EXPECT_EQ(c.Text(QStringLiteral("B"), QStringLiteral("y")), QStringLiteral("2"));
    // Leaves group 2 cached on purpose: the second list has only group 1, so a cache that survived
    // the rebuild would point past its groups.
    EXPECT_EQ(c.CachedGroup(), 2);
    c.Build(second);
    EXPECT_EQ(c.CachedGroup(), 0);
    EXPECT_EQ(c.Text(QStringLiteral("B"), QStringLiteral("y")), Marker);
    EXPECT_EQ(c.Text(QStringLiteral("B"), QStringLiteral("z")), QStringLiteral("3"));
    EXPECT_EQ(c.Text(QStringLiteral("A"), QStringLiteral("x")), Marker);
}

TEST(MessageCatalogueGlobal, BuildsTheBuiltInDataAndFormats)
{
    BuildMessageCatalogue();
    BuildMessageCatalogue();  // built twice when the command line leads on to the window
    EXPECT_EQ(CatalogueText(QStringLiteral("msg"), QStringLiteral("files converted")),
              QStringLiteral("Files converted: %s1% of %s2%"));
    EXPECT_EQ(FillPlaceholders(CatalogueText(QStringLiteral("Msg"), QStringLiteral("Files converted")),
                               QString::number(3), QString::number(10)),
              QStringLiteral("Files converted: 3 of 10"));
    // Eight groups and the nameless slot; building twice must replace the groups, not append them.
    EXPECT_EQ(Catalogue().Groups().size(), 9u);
}

TEST(FillPlaceholdersTest, ReplacesInOrder)
{
    struct Case {
        const char* text;
        // An empty value leaves its placeholder standing, so "(%s1%/%s2%)" with only "7" gives
        // "(7/%s2%)".
        const char* s1;
        const char* s2;
        const char* s3;
        const char* s4;
        const char* expected;
    };
    // Values go in one after another, %s1% first. With "%s2%" and "y", the text "%s1%" turns into
    // "%s2%" and then into "y"; the reverse pair stops at "%s1%" because that step is already
    // over.
    const Case cases[] = {
        {"Files converted: %s1% of %s2%", "3", "10", "", "", "Files converted: 3 of 10"},
        {"Files converted: %s1% of %s2%", "", "10", "", "", "Files converted: %s1% of 10"},
        {"", "a", "b", "c", "d", ""},
        {"%S1% and %s1%", "x", "", "", "", "x and x"},
        {"%s4%%s3%%s2%%s1%", "1", "2", "3", "4", "4321"},
        {"%s1%", "%s2%", "y", "", "", "y"},          // a filled value is filled again later
        {"%s2%", "a", "%s1%", "", "", "%s1%"},       // but never by an earlier step
        {"(%s1%/%s2%)", "7", "", "", "", "(7/%s2%)"},
        {"no placeholders", "a", "b", "c", "d", "no placeholders"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FillPlaceholders(QLatin1String(c.text), QLatin1String(c.s1), QLatin1String(c.s2),
                                   QLatin1String(c.s3), QLatin1String(c.s4)),
                  QLatin1String(c.expected))
            << c.text;
    }
}

}  // namespace
}  // namespace quorvel
