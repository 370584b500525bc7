/*
 * Checks the functions behind the Preferences dialog as plain values, without building a dialog or
 * any widget. The first tests feed small tables of inputs to the helpers that clean text, parse
 * and clamp numbers, cut list settings down to what is shown, and compare old values with new
 * ones. The later tests walk the static page tables and dependency rules and check that each
 * reference in them resolves to a setting, a catalogue text or a panel. The names, order and
 * totals of those tables are pinned as well, so adding, moving or removing a row, panel or rule
 * means changing the expected figures here. The message catalogue has to be built before the first
 * lookup, which the shared fixture takes care of.
 */
#include "gui/preferences_pages.h"
#include "gui/preferences_values.h"

#include "core/message_catalogue.h"
#include "settings/app_settings.h"
#include "settings/format_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace quorvel {
namespace {

// Every test here uses this fixture, even those that look up no text, so each can also be run
// alone with the catalogue in place.
class PreferencesValues : public ::testing::Test {
protected:
    // googletest calls this once, before the first test of the suite, so the tests share one
    // catalogue and must not change it.
    static void SetUpTestSuite() { BuildMessageCatalogue(); }
};

// The order of the two steps shows in the result: "\t a " loses its trailing space first and its
// TAB second, which leaves " a". Dropping the TAB first would expose the leading space to the trim
// and give "a".
TEST_F(PreferencesValues, CleanTextTrimsSpacesThenDropsControlCharacters)
{
    struct Case { const char16_t* in; const char16_t* out; };
    const Case cases[] = {
        {u"  abc  ", u"abc"},
        {u"a\tb\r\nc", u"abc"},
        {u" \tx\t ", u"x"},
        {u"\t a ", u" a"},  // only spaces are trimmed; the TAB goes afterwards
        {u"", u""},
        {u"%filename%.%ext%", u"%filename%.%ext%"},
        {u"\n\n", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanText(QString::fromUtf16(c.in)), QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
}

// The letter case of the hex digits does not matter for the lookup. A colour without a name of its
// own gets the prefix plus its digits in upper case, so 123abc reads "Color #123ABC", and empty
// text leaves the bare prefix.
TEST_F(PreferencesValues, ColourNamesComeFromTheCatalogue)
{
    struct Case { const char* hex; const char* name; };
    const Case cases[] = {
        {"000000", "Black"}, {"c0c0c0", "Silver"}, {"FF8000", "Orange"}, {"804000", "Brown"},
        {"8000ff", "Violet"}, {"00FFFF", "Aqua"}, {"123abc", "Color #123ABC"}, {"", "Color #"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColourName(QString::fromLatin1(c.hex)), QString::fromLatin1(c.name)) << c.hex;
}

// Parsing takes an optional sign and the digits after it, and stops at the first other character:
// "12.9" gives 12. A leading space already counts as such a character, so " 5" gives 0. Numbers
// beyond 32 bits stick at the nearest limit instead of wrapping.
TEST_F(PreferencesValues, LeadingIntegerAndSpinClamp)
{
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {
        {"150", 150}, {"-42x", -42}, {"+7", 7}, {"", 0}, {"abc", 0}, {"12.9", 12}, {" 5", 0},
        {"99999999999", std::numeric_limits<int32_t>::max()}, {"-99999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(LeadingInteger(QString::fromLatin1(c.text)), c.value) << c.text;
    // The text is parsed first and then forced into the given range, so "150" in 1 to 100 becomes
    // 100 and "0" becomes 1.
    EXPECT_EQ(ClampedSpinValue(QStringLiteral("150"), 1, 100), 100);
    EXPECT_EQ(ClampedSpinValue(QStringLiteral("0"), 1, 100), 1);
    EXPECT_EQ(ClampedSpinValue(QStringLiteral("-250"), -100, 100), -100);
}

// Converting a float that does not fit into an int is undefined in C++, so 1e30 and the infinities
// must be limited to 1..999 hundredths before the conversion. NaN has no nearest limit and becomes
// the neutral 100. The lower limit also catches 0.004, whose 0.4 hundredths would otherwise round
// to 0.
TEST_F(PreferencesValues, GammaFromTheSettingIsClampedBeforeRounding)
{
    struct Case { float gamma; int hundredths; };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.0f, 100}, {1.5f, 150}, {0.01f, 1}, {9.99f, 999}, {0.0f, 1}, {-3.0f, 1}, {12.0f, 999},
        {1e30f, 999}, {-1e30f, 1}, {inf, 999}, {-inf, 1}, {std::numeric_limits<float>::quiet_NaN(), 100},
        {0.004f, 1}, {2.345f, 235},
    };
    for (const Case& c : cases) EXPECT_EQ(GammaHundredthsFromSetting(c.gamma), c.hundredths) << c.gamma;
}

// A comma works as the decimal mark ("1,75" gives 175) and text after the number is ignored
// ("1.25x" gives 125). Text without a number ends at the lower limit 1, unlike a NaN setting,
// which becomes 100.
TEST_F(PreferencesValues, GammaFromTypedText)
{
    struct Case { const char* text; int hundredths; const char* shown; };
    const Case cases[] = {
        {"1.5", 150, "1.50"}, {"0", 1, "0.01"}, {"12", 999, "9.99"}, {"2.345", 235, "2.35"},
        {"0.01", 1, "0.01"}, {"abc", 1, "0.01"}, {"1.25x", 125, "1.25"}, {"1,75", 175, "1.75"}, {"-4", 1, "0.01"},
    };
    for (const Case& c : cases) {
        const int v = GammaHundredthsFromText(QString::fromLatin1(c.text));
        EXPECT_EQ(v, c.hundredths) << c.text;
        // The text shown is made from the hundredths, not from what was typed, so "2.345" comes
        // back as "2.35" and "12" as "9.99".
        EXPECT_EQ(GammaText(v), QString::fromLatin1(c.shown)) << c.text;
    }
    // 100 hundredths must give exactly 1.0f, the neutral gamma, and a value turned into a float
    // must read back as the same hundredths.
    EXPECT_EQ(GammaFromHundredths(100), 1.0f);
    EXPECT_EQ(GammaHundredthsFromSetting(GammaFromHundredths(7)), 7);
}

// The flag is 0 only for the neutral set 0, 0, 100 and false. One step away in a single value is
// enough to raise it, as 99 in the third place shows.
TEST_F(PreferencesValues, ColourCorrectionFlagFollowsTheFourAdjustments)
{
    struct Case { int b, c, g; bool inv; int8_t flag; };
    const Case cases[] = {
        {0, 0, 100, false, 0}, {1, 0, 100, false, 1}, {0, -5, 100, false, 1},
        {0, 0, 99, false, 1},  {0, 0, 100, true, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ColourCorrectionFlag(c.b, c.c, c.g, c.inv), c.flag);
}

// Colours match whatever their letter case and surrounding spaces, so " ff8000 " is found as
// FF8000 at index 1. Font names also lose the spaces around them, but keep their letter case
// unless the caller asks for the looser search.
TEST_F(PreferencesValues, ListEntriesCompareByTheirLeadingCharacters)
{
    const QStringList colours = SplitListSetting(QStringLiteral("000000, ff8000 ,FFFFFF"));
    EXPECT_EQ(colours.size(), 3);
    EXPECT_EQ(FindColourEntry(colours, HexToColour(QStringLiteral("FF8000"))), 1);
    EXPECT_EQ(FindColourEntry(colours, HexToColour(QStringLiteral("123456"))), -1);
    // An empty setting means no entries. A plain QString::split would return one empty entry here.
    EXPECT_TRUE(SplitListSetting(QString()).isEmpty());

    const QStringList fonts = SplitListSetting(QStringLiteral("Arial, Tahoma ,Verdana"));
    EXPECT_EQ(FindFontEntry(fonts, QStringLiteral("Tahoma")), 1);
    EXPECT_EQ(FindFontEntry(fonts, QStringLiteral("tahoma")), -1);  // exact for adding
    EXPECT_EQ(FindFontEntryIgnoringCase(fonts, QStringLiteral("tahoma")), 1);
    EXPECT_EQ(AppendListEntry(QStringLiteral("A,B"), QStringLiteral("C")), QStringLiteral("A,B,C"));
}

// The limit counts distinct entries, and a wanted entry found beyond it is added at the end, so up
// to max + 1 can be shown. With max 2, "000000,111111,222222,333333" and 333333 wanted, the result
// is the first two plus 333333, selected at index 2. A wanted entry that the list does not hold is
// not added, and the selection is -1.
TEST_F(PreferencesValues, LongListsShowTheirFirstDistinctEntriesAndTheWantedOne)
{
    struct Case {
        const char* list;
        const char* wanted;
        int max;
        std::vector<const char*> shown;
        int selected;
    };
    const Case cases[] = {
        {"000000,FFFFFF,FF0000", "FFFFFF", 256, {"000000", "FFFFFF", "FF0000"}, 1},
        {"", "000000", 256, {}, -1},
        {"000000, ff8000 ,000000,FF8000,FFFFFF", "FFFFFF", 256, {"000000", "FF8000", "FFFFFF"}, 2},  // duplicates once
        {"000000,111111,222222,333333", "333333", 2, {"000000", "111111", "333333"}, 2},  // listed later: shown last
        {"000000,111111,222222,333333", "123456", 2, {"000000", "111111"}, -1},
        {"000000,111111,000000,111111,222222", "222222", 2, {"000000", "111111", "222222"}, 2},
        {"000000,111111,222222", "111111", 2, {"000000", "111111"}, 1},
    };
    for (const Case& c : cases) {
        const ShownColours shown = ShownColourEntries(QString::fromLatin1(c.list), HexToColour(QString::fromLatin1(c.wanted)), c.max);
        std::vector<uint32_t> expected;
        // Both sides are compared as colour numbers, so the spelling of the hex digits plays no
        // part.
        for (const char* hex : c.shown) expected.push_back(HexToColour(QString::fromLatin1(hex)));
        EXPECT_EQ(shown.colours, expected) << c.list << " " << c.max;
        EXPECT_EQ(shown.selected, c.selected) << c.list << " " << c.max;
    }

    // Fonts follow the same limit, with two ranks of match: an equal name anywhere in the list
    // wins, and only without one does a name differing in letter case count. For "A,b,C,B" with B
    // wanted and max 3, the shown b at index 1 is passed over and B is appended at index 3. Names
    // that differ only in case are distinct entries.
    struct FontCase {
        const char* list;
        const char* wanted;
        int max;
        const char* shown;  // joined by ","
        int selected;
    };
    const FontCase fonts[] = {
        {"Arial,Tahoma,Verdana", "Tahoma", 256, "Arial,Tahoma,Verdana", 1},
        {"Arial, Tahoma ,Arial", " tahoma ", 256, "Arial,Tahoma", 1},  // letter case ignored when none is equal
        {"A,B,C,D", "D", 2, "A,B,D", 2},
        {"A,B,c,C", "C", 2, "A,B,C", 2},       // the equal one beats an earlier one of another case
        {"A,b,C,B", "B", 3, "A,b,C,B", 3},     // an equal one further on beats a shown one of another case
        {"A,b,C,D", "B", 3, "A,b,C", 1},
        {"A,B,C,d", "D", 2, "A,B,d", 2},
        {"A,B,C", "Z", 2, "A,B", -1},
    };
    for (const FontCase& c : fonts) {
        const ShownFonts shown = ShownFontEntries(QString::fromLatin1(c.list), QString::fromLatin1(c.wanted), c.max);
        EXPECT_EQ(shown.names.join(u','), QString::fromLatin1(c.shown)) << c.list << " " << c.wanted;
        EXPECT_EQ(shown.selected, c.selected) << c.list << " " << c.wanted;
    }

    // These take the raw setting text instead of a split list, and must agree with the searches
    // above on spaces and letter case.
    EXPECT_TRUE(ListHoldsColour(QStringLiteral("000000, ff8000 "), HexToColour(QStringLiteral("FF8000"))));
    EXPECT_FALSE(ListHoldsColour(QStringLiteral("000000,FF8000"), HexToColour(QStringLiteral("123456"))));
    // Black is the number 0, so an empty list must not be read as holding one entry of value 0.
    EXPECT_FALSE(ListHoldsColour(QString(), 0));
    EXPECT_TRUE(ListHoldsFont(QStringLiteral("Arial, Tahoma "), QStringLiteral("Tahoma")));
    EXPECT_FALSE(ListHoldsFont(QStringLiteral("Arial,Tahoma"), QStringLiteral("tahoma")));
}

// This overload reads the stored settings, where gamma is a float. The loop tries every hundredth
// in the allowed range, because a conversion error at any one of them could raise the flag at 100
// or hide a real change beside it.
TEST_F(PreferencesValues, ColourCorrectionFollowsTheStoredAdjustments)
{
    AppSettings s;
    ResetSettings(s, false, {1920, 1080});
    EXPECT_EQ(ColourCorrectionFlag(s), 0);
    for (int hundredths = GammaMin; hundredths <= GammaMax; ++hundredths) {
        s.imageGamma = GammaFromHundredths(hundredths);
        ASSERT_EQ(ColourCorrectionFlag(s), hundredths == 100 ? 0 : 1) << hundredths;
    }
    // Gamma goes back to neutral so that the inversion alone must raise the flag.
    s.imageGamma = 1.0f;
    s.imageInvert = 1;
    EXPECT_EQ(ColourCorrectionFlag(s), 1);
}

// 256 and 512 are separate bits and 768 is both together, giving index 3. Any other bit makes the
// style unknown: 256 | 4 gives -1, not 1.
TEST_F(PreferencesValues, FontStyleFlagsAndBitDepths)
{
    struct Case { int flags; int index; };
    const Case cases[] = {{0, 0}, {256, 1}, {512, 2}, {768, 3}, {256 | 4, -1}, {8, -1}, {768 | 8, -1}};
    for (const Case& c : cases) EXPECT_EQ(FontStyleIndexFromFlags(c.flags), c.index) << c.flags;

    // Index 0 belongs to the value 0, and the listed depths follow from index 1, so 24 in {8, 24,
    // 32} is index 2. An unlisted depth gives -1, and an index outside the range, -1 included,
    // gives the value 0.
    const std::vector<int> depths{8, 24, 32};
    EXPECT_EQ(BitDepthIndex(depths, 0), 0);
    EXPECT_EQ(BitDepthIndex(depths, 24), 2);
    EXPECT_EQ(BitDepthIndex(depths, 16), -1);
    EXPECT_EQ(BitDepthIndex({32}, 24), -1);
    EXPECT_EQ(BitDepthValue(depths, 0), 0);
    EXPECT_EQ(BitDepthValue(depths, -1), 0);
    EXPECT_EQ(BitDepthValue(depths, 3), 32);
    EXPECT_EQ(BitDepthValue(depths, 4), 0);
}

// The order comes from the id, not the displayed name: sorting by name would put beta ("B") before
// Alpha ("First"). An entry with an empty name is left out.
TEST_F(PreferencesValues, ThemesSortedByIdNamelessLeftOut)
{
    const std::vector<ThemeEntry> registry{
        {QStringLiteral("zeta"), QStringLiteral("Zeta")},
        {QStringLiteral("Alpha"), QStringLiteral("First")},
        {QStringLiteral("hidden"), QString()},
        {QStringLiteral("beta"), QStringLiteral("B")},
    };
    const std::vector<ThemeEntry> choices = ThemeChoices(registry);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].id, QStringLiteral("Alpha"));
    EXPECT_EQ(choices[1].id, QStringLiteral("beta"));
    EXPECT_EQ(choices[2].id, QStringLiteral("zeta"));
}

// The numbers are the old and new toolbar values, the strings the old and new theme. When both
// pairs differ, as in the last case, only the theme change is reported.
TEST_F(PreferencesValues, InterfaceChangeThemeWinsOverToolbar)
{
    const QString a = QStringLiteral("a"), b = QStringLiteral("b");
    EXPECT_EQ(InterfaceChangeFor(2, 2, a, a), InterfaceChange::None);
    EXPECT_EQ(InterfaceChangeFor(1, 2, a, a), InterfaceChange::Toolbar);
    EXPECT_EQ(InterfaceChangeFor(2, 2, a, b), InterfaceChange::Theme);
    EXPECT_EQ(InterfaceChangeFor(0, 2, a, b), InterfaceChange::Theme);
}

// 1000000020 starts a minute, and the stored 1000000037 lies 17 seconds into it, so the stored
// date is kept; 1000000080 is the next minute and replaces it. Before zero the minute must be
// rounded down: -37 belongs to the one starting at -60, while division truncating towards zero
// would put it in minute 0 and lose the seconds.
TEST_F(PreferencesValues, DateKeepsItsSecondsWhileTheMinuteIsUnchanged)
{
    EXPECT_EQ(StoredDate(1000000037, 1000000020), 1000000037);
    EXPECT_EQ(StoredDate(1000000037, 1000000080), 1000000080);
    EXPECT_EQ(StoredDate(-37, -60), -37);
}

// ---------------------------------------------------------------- page tables

TEST_F(PreferencesValues, EveryRowResolvesThroughTheSettingsTableAndTheCatalogue)
{
    // Holds the settings met so far by address. Two rows resolving to the same setting would be
    // two controls editing one value, which the insert below reports.
    std::set<const SettingRow*> seen;
    const QString group = QStringLiteral("Preferences");
    // A missing key gives the NoStringError text instead of an empty string, so that is what a
    // lookup is compared with.
    auto known = [&](const char* key) {
        return CatalogueText(group, QString::fromLatin1(key)) != QString::fromUtf16(NoStringError);
    };
    int storing = 0;
    for (const RowRef& ref : AllPageRows()) {
        const PageRow& row = *ref.row;
        EXPECT_TRUE(known(row.label)) << row.label;
        for (const QString& entry : RowEntries(row)) EXPECT_TRUE(known(entry.toLatin1().constData())) << row.label;
        if (row.unit) { EXPECT_TRUE(known(row.unit)) << row.unit; }
        if (!row.key) {
            EXPECT_STREQ(ref.panel ? ref.panel->name : "", "pcx");  // the one row that stores nothing
            continue;
        }
        // The setting must be known to exist before its address goes into the set, hence the
        // ASSERT, which ends the test at the first row that does not resolve.
        const SettingRow* setting = RowSetting(row);
        ASSERT_NE(setting, nullptr) << row.group << "/" << row.key;
        EXPECT_TRUE(seen.insert(setting).second) << "edited twice: " << row.key;
        ++storing;
        if (row.unitKey) { EXPECT_NE(RowUnitSetting(row), nullptr) << row.unitKey; }
        // A row is of the colour list kind exactly when its list setting is a colour list; a
        // mismatch either way fails.
        if (row.listKey) { EXPECT_EQ(RowListSetting(row)->type == SettingType::ColourList, row.kind == ControlKind::ColourList); }
        if (row.kind == ControlKind::Choice) { EXPECT_FALSE(RowEntries(row).isEmpty()) << row.key; }
        if (row.kind == ControlKind::SliderSpin || row.kind == ControlKind::GammaSpin) { EXPECT_LT(row.min, row.max) << row.key; }
    }
    // Counts the rows with a key, so the pcx row skipped above is not among them.
    EXPECT_EQ(storing, 126);
}

// Pages are reached by position here, so their order matters as much as their names. The size
// checks are ASSERTs because the indexing after them would run past the end of a shorter table.
TEST_F(PreferencesValues, PagesPanelsAndScrollHeights)
{
    const auto pages = PreferencesPages();
    ASSERT_EQ(pages.size(), 9u);
    const char* names[] = {"General", "Interface", "Input", "Output", "Transform", "Adjustment", "Frame", "Watermark", "Advanced"};
    // Only rows placed directly on a page are counted; those inside its panels are checked
    // separately below.
    const size_t rowCounts[] = {3, 2, 1, 1, 12, 7, 1, 1, 6};
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_STREQ(pages[i].name, names[i]);
        EXPECT_EQ(pages[i].rows.size(), rowCounts[i]) << names[i];
    }

    const auto& input = pages[2].panels;
    ASSERT_EQ(input.size(), 5u);
    const char* inputNames[] = {"dds", "gif", "ico", "raw", "tiff"};
    for (size_t i = 0; i < 5; ++i) EXPECT_STREQ(input[i].name, inputNames[i]);
    EXPECT_EQ(input[3].rows.size(), 5u);

    const auto& output = pages[3].panels;
    ASSERT_EQ(output.size(), 23u);
    const char* outputNames[] = {"bmp", "dds", "exr", "gif", "hdr", "ico", "j2k", "jng", "jp2", "jpg", "jxr", "pbm",
                                 "pcx", "pfm", "pgm", "png", "ppm", "psd", "tga", "tiff", "wbmp", "webp", "xpm"};
    for (size_t i = 0; i < 23; ++i) {
        EXPECT_STREQ(output[i].name, outputNames[i]);
        // Each output panel opens with its bit depth row, and the panel name, the row's format,
        // the key and the setting's output format must all agree: panel "bmp" needs the key "BMP
        // BPP".
        const PageRow& first = output[i].rows[0];
        EXPECT_EQ(first.kind, ControlKind::BitDepth);
        EXPECT_STREQ(first.format, outputNames[i]);
        EXPECT_EQ(QString::fromLatin1(first.key), QString::fromLatin1(outputNames[i]).toUpper() + QStringLiteral(" BPP"));
        EXPECT_STREQ(RowSetting(first)->outputFormat, outputNames[i]);
    }

    EXPECT_EQ(pages[4].contentHeight, 375);
    EXPECT_EQ(pages[6].panels[0].contentHeight, 310);
    EXPECT_EQ(pages[7].panels[0].contentHeight, 610);
    EXPECT_EQ(pages[7].panels[1].contentHeight, 310);
    EXPECT_EQ(pages[7].panels[0].rows.size(), 20u);
    EXPECT_EQ(pages[7].panels[1].rows.size(), 10u);

    std::vector<const char*> hidden;
    for (const RowRef& ref : AllPageRows()) {
        if (ref.row->hidden) hidden.push_back(ref.row->key);
    }
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_STREQ(hidden[0], "Keep Subfolders");
}

// A rule refers to settings and panels by name, so a misspelt one would compile. The settings it
// watches and those it acts on must also have a row on some page.
TEST_F(PreferencesValues, DependencyRulesNameExistingRowsAndPanels)
{
    std::set<const SettingRow*> rowSettings;
    for (const RowRef& ref : AllPageRows()) rowSettings.insert(RowSetting(*ref.row));
    for (const DependencyRule& rule : DependencyRules()) {
        const SettingRow* controller = FindSetting(QString::fromLatin1(rule.group), QString::fromLatin1(rule.key));
        ASSERT_NE(controller, nullptr) << rule.key;
        EXPECT_TRUE(rowSettings.count(controller)) << rule.key;
        for (const SettingRow* target : RuleTargetRows(rule)) {
            ASSERT_NE(target, nullptr) << rule.key;
            EXPECT_TRUE(rowSettings.count(target)) << target->key;
        }
        // The rule's page is used directly as an index, so its numbering must follow the order of
        // the page table.
        const auto& page = PreferencesPages()[static_cast<size_t>(rule.page)];
        for (const char* name : rule.panels) {
            bool found = false;
            for (const PagePanel& p : page.panels) found = found || qstrcmp(p.name, name) == 0;
            EXPECT_TRUE(found) << name;
        }
        // Showing a format panel needs a page that has panels, while each other effect needs at
        // least one value to compare the controlling setting with.
        if (rule.effect == RuleEffect::ShowFormatPanel) {
            EXPECT_FALSE(page.panels.empty());
        } else {
            EXPECT_FALSE(rule.values.empty());
        }
    }
    EXPECT_EQ(DependencyRules().size(), 13u);
}

}  // namespace
}  // namespace quorvel
