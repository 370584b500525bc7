/*
 * Drives the preferences dialog through its real widgets and checks what reaches the settings, the
 * settings file and the hooks. The fixture holds one AppSettings, and the dialogs under test read
 * it when filled and write it when stored, so a test sets its starting values before it builds a
 * dialog. Questions, saving, applying a change and the colour, font and image requesters are
 * replaced by hooks that answer from fixture fields and mostly record their calls. A typical test
 * fills a dialog, moves its controls, then stores directly or clicks OK, and compares settings,
 * counters or file bytes. Tests that depend on focus, keys or final geometry show the window and
 * wait until it is exposed first.
 */
#include "gui/preferences_dialog.h"

#include "core/message_catalogue.h"
#include "engine/host/format_table.h"
#include "settings/app_settings.h"
#include "settings/settings_file.h"
#include "test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace quorvel {
namespace {

// A "RRGGBB" text as the requester would answer it.
QColor ToQColorForTest(const QString& hex)
{
    // Red sits in the lowest byte of the packed value, so "FF8000" unpacks to red FF, green 80 and
    // blue 00. Reading the bytes in the other order would swap red and blue, and the dialog would
    // then take a listed colour for a new one.
    const uint32_t c = HexToColour(hex);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Every setting as "group/key=value", one a line.
std::string Snapshot(const AppSettings& s)
{
    // The rows come from the settings table itself, so a setting added there is compared without a
    // change here. Keeping one setting per line makes a failed comparison point at the setting
    // that differs.
    QStringList out;
    for (const SettingRow& row : SettingsTable())
        out.append(QString::fromLatin1(row.group) + u'/' + QString::fromLatin1(row.key) + u'=' + SettingText(s, row));
    return out.join(u'\n').toStdString();
}

// A file that cannot be opened gives an empty array, just like an empty file, so the callers first
// assert that a save succeeded.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test its own settings, hooks and temporary directory. The hook lambdas capture the
// fixture, so a dialog must not call them after the fixture has gone.
class PreferencesDialogTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The input and the output formats are both
    // added to the one shared table, which is why that table is static and the tests must leave it
    // unchanged.
    static void SetUpTestSuite()
    {
        BuildMessageCatalogue();
        BuildInputFormats(formats);
        BuildOutputFormats(formats);
    }

    void SetUp() override
    {
        // A screen size of 1920 by 1080 is passed in rather than asked of the machine, so the
        // starting settings do not depend on the display the tests run on.
        ResetSettings(s, false, {1920, 1080});
        // Saves go to the temporary directory, which keeps the tests away from a user's own
        // settings file.
        s.settingsFilePath = dir.file(QStringLiteral("config.ini"));
        // Title and text are joined by a bar so that one string comparison checks both.
        hooks.askQuestion = [this](const QString& title, const QString& text) {
            questions.append(title + u'|' + text);
            return answerYes;
        };
        // Counts the call and also really writes the file, so tests can check both how often a
        // save happens and what can be read back afterwards.
        hooks.save = [this](const AppSettings& saved) {
            ++saves;
            return SaveSettings(saved);
        };
        hooks.applyInterfaceChange = [this](InterfaceChange c) { applied.push_back(c); };
        // Records the colour the requester was preset to, then answers with nextColour. An empty
        // optional plays the part of a requester the user cancelled.
        hooks.pickColour = [this](const QColor& initial, QWidget*) -> std::optional<QColor> {
            colourPresets.push_back(initial);
            return nextColour;
        };
        // The preset is kept as family and size in one string, for example "Arial/14". As with
        // colours, an empty answer means the user cancelled.
        hooks.pickFont = [this](const QString& family, int size, QWidget*) -> std::optional<FontChoice> {
            fontPresets.append(family + u'/' + QString::number(size));
            return nextFont;
        };
        hooks.selectImage = [](QLineEdit* field) { field->setText(QStringLiteral("/tmp/mark.png")); };
    }

    // Removes a dialog that a test left open through OpenPreferencesDialog. The guarded pointer is
    // null if the dialog has already been destroyed, and deleting null does nothing.
    void TearDown() override
    {
        delete open.data();
    }

    // Builds and fills a dialog in one step. Filling reads the settings as they are at that
    // moment, so later changes to s do not show in the controls, while StorePreferences still
    // writes into the same s.
    std::unique_ptr<PreferencesDialog> Make(int startPage = 0)
    {
        auto d = std::make_unique<PreferencesDialog>(s, formats, themes, hooks, startPage);
        d->FillPreferences();
        return d;
    }

    // The row of a setting, as the row class of its kind.
    template <class T = PreferenceRow>
    const T& R(PreferencesDialog& d, const char* group, const char* key)
    {
        // Finds the row by its setting and then casts it to the requested class. Naming a class
        // such as SpinRow therefore also tests that the page was built with that kind of control,
        // while the default accepts any kind of row.
        const PreferenceRow* w = d.Row(QString::fromLatin1(group), QString::fromLatin1(key));
        EXPECT_NE(w, nullptr) << group << "/" << key;
        const T* row = dynamic_cast<const T*>(w);
        EXPECT_NE(row, nullptr) << group << "/" << key << ": another kind of row";
        return *row;
    }

    static inline FormatTable formats;
    // Handed to OpenPreferencesDialog, which uses it to tell whether a dialog is already open. It
    // turns null by itself when the dialog is destroyed.
    QPointer<PreferencesDialog> open;
    test::TempDir dir;
    AppSettings s;
    PreferencesHooks hooks;
    // Three cases in one list: the theme that a reset selects, a second named theme, and one
    // without a display name, which the theme list must leave out. They are not in the order of
    // their ids, so the tests can see the sorting.
    std::vector<ThemeEntry> themes{{QStringLiteral("handdrawn"), QStringLiteral("Hand Drawn")},
                                   {QStringLiteral("Flat"), QStringLiteral("Flat")},
                                   {QStringLiteral("anon"), QString()}};
    // The question is answered with No unless a test says otherwise, so a reset cannot happen by
    // accident.
    bool answerYes = false;
    QStringList questions;
    int saves = 0;
    std::vector<InterfaceChange> applied;
    // Must be set before the button is clicked, because the hook reads it during the click. It
    // keeps its value between clicks until a test changes it.
    std::optional<QColor> nextColour;
    std::vector<QColor> colourPresets;
    std::optional<FontChoice> nextFont;
    QStringList fontPresets;
};

TEST_F(PreferencesDialogTest, FrameListHeaderAndButtons)
{
    auto d = Make();
    EXPECT_EQ(d->size(), QSize(600, 350));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Preferences..."));
    // Pages are counted from zero, so row 3 is the fourth page, "Output", and row 6 further down
    // is the seventh, "Frame".
    ASSERT_EQ(d->PageList()->count(), 9);
    EXPECT_EQ(d->PageList()->item(3)->text(), QStringLiteral("Output"));
    EXPECT_EQ(d->PageList()->size(), QSize(120, 295));
    EXPECT_EQ(d->Header()->size(), QSize(450, 30));
    EXPECT_TRUE(d->Header()->font().bold());
    EXPECT_EQ(d->Header()->text(), QStringLiteral("General"));
    EXPECT_EQ(d->DefaultsButton()->text(), QStringLiteral("Defaults"));
    EXPECT_EQ(d->OkButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(d->CancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(d->OkButton()->size(), QSize(80, 25));
    // The buttons are compared by position only, left to right: Defaults, OK, Cancel. Their exact
    // places may change without breaking the test.
    EXPECT_LT(d->DefaultsButton()->x(), d->OkButton()->x());
    EXPECT_LT(d->OkButton()->x(), d->CancelButton()->x());

    // Only the list is touched here. The page and the header have to follow through the list's own
    // selection change.
    d->PageList()->setCurrentRow(6);
    EXPECT_EQ(d->CurrentPage(), 6);
    EXPECT_EQ(d->Header()->text(), QStringLiteral("Frame"));
    // The inactive highlight is the active one, so the choice stays visible without focus.
    const QPalette p = d->PageList()->palette();
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), p.color(QPalette::Active, QPalette::Highlight));
}

// Filling and storing must be exact opposites for reset settings. A control that rounds, trims or
// reorders a value would show up as a changed line, and a changed theme or icon size as a pending
// change.
TEST_F(PreferencesDialogTest, FillThenStoreLeavesResetSettingsUnchanged)
{
    const std::string before = Snapshot(s);
    auto d = Make();
    d->StorePreferences();
    EXPECT_EQ(Snapshot(s), before);
    EXPECT_EQ(d->PendingChange(), InterfaceChange::None);
}

TEST_F(PreferencesDialogTest, FillThenStoreKeepsEditedValuesToo)
{
    // The values lie away from the reset ones and go through different kinds of row: lists,
    // numbers with a unit, spin boxes, colours, fonts, texts and the date. A row that stored its
    // default instead of the setting would be noticed.
    s.updateRange = 4;
    s.imageRotation = 270;
    s.doImageResize = 1;
    s.imageWidthUnit = 1;
    s.imageBrightness = -37;
    s.imageGamma = 2.5f;
    // Has to agree with the brightness and gamma set above. Storing works this flag out again from
    // the adjustment values, so a 0 here would come back as 1 and the snapshots would differ.
    s.doImageColorCorrection = 1;
    s.solidTopColor = QStringLiteral("12AB9F");
    s.fontColor = QStringLiteral("FF8000");
    s.font = QStringLiteral("Verdana");
    s.textXOffset = -12;
    s.text = QStringLiteral("(c) me");
    s.doWatermark = 2;
    s.image = QStringLiteral("/x/y.png");
    s.fileTimestamp = 2;
    // This is 31 seconds past a full minute. The date field shows minutes only, so the round trip
    // succeeds only if the hidden seconds are kept.
    s.customTimestamp = 1234567891;
    s.outFoldersNumber = 17;
    // The row of this setting is never shown, yet its value has to pass through fill and store
    // like the others.
    s.keepSubfolders = 0;
    const std::string before = Snapshot(s);
    auto d = Make();
    d->StorePreferences();
    EXPECT_EQ(Snapshot(s), before);
}

TEST_F(PreferencesDialogTest, EveryControlIsTiedToItsLabel)
{
    auto d = Make();
    for (const auto& w : d->Rows()) {
        ASSERT_NE(w->Control(), nullptr) << w->Row().label;
        // The buddy link lets a label's shortcut and a screen reader lead to the control. Both the
        // link and the accessible name are checked, since either can be lost without any visible
        // change.
        EXPECT_EQ(w->Label()->buddy(), w->Control()) << w->Row().label;
        QString name = w->Label()->text();
        // The accessible name is the label without its closing colon, so "Text:" on the page is
        // expected as "Text". Labels without a colon are compared as they are.
        if (name.endsWith(u':')) name.chop(1);
        EXPECT_EQ(w->Control()->accessibleName(), name) << w->Row().label;
        // Labels read in full at the default font.
        EXPECT_LE(w->Label()->sizeHint().width(), w->Label()->width()) << w->Label()->text().toStdString();
    }
}

TEST_F(PreferencesDialogTest, EveryControlLiesInsideItsRowAndItsPage)
{
    auto d = Make();
    d->show();
    // Waits for the window to be on screen, so the rectangles compared below are the final ones.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    for (const auto& w : d->Rows()) {
        const QRect row = w->Container()->rect();
        // Only direct children are looked at, because their geometry is given in the container's
        // coordinates, the same ones rect() uses. Widgets nested deeper are placed relative to
        // another parent and could not be compared this way.
        for (QWidget* child : w->Container()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(row.contains(child->geometry())) << w->Row().label << ": " << child->metaObject()->className();
        // The row fits the page area (450 wide, less a scroll bar where it scrolls).
        EXPECT_LE(w->Container()->width(), 450) << w->Row().label;
        EXPECT_GE(w->Container()->width(), 420) << w->Row().label;
    }
}

TEST_F(PreferencesDialogTest, TabReachesEveryControlOfEveryPage)
{
    auto d = Make();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    s.doImageRotation = 1;
    s.doImageResize = 1;
    for (int page = 0; page < PageCount; ++page) {
        d->ShowPreferencesPage(page);
        std::set<QWidget*> reached;
        QWidget* w = d->PageList();
        // The focus chain is a ring, so the walk ends when it is back at the page list. The test
        // for i == 0 lets it leave the starting point, and the limit of 5000 steps stops the loop
        // if the ring never returns there.
        for (int i = 0; i < 5000 && (i == 0 || w != d->PageList()); ++i) {
            w = w->nextInFocusChain();
            reached.insert(w);
        }
        for (const auto& row : d->Rows()) {
            // isVisibleTo asks whether the control would show in the dialog, which skips rows in
            // panels that are closed at present. Disabled rows are still checked, since the focus
            // chain contains them too.
            if (row->Page() != page || !row->Control()->isVisibleTo(d.get())) continue;
            EXPECT_TRUE(reached.count(row->Control())) << row->Row().label;
            // Being in the chain is not enough: it also holds widgets that Tab passes over. The
            // focus policy decides whether Tab really stops there.
            EXPECT_NE(row->Control()->focusPolicy() & Qt::TabFocus, 0) << row->Row().label;
        }
    }
    for (QPushButton* b : {d->OkButton(), d->CancelButton(), d->DefaultsButton()})
        EXPECT_NE(b->focusPolicy() & Qt::TabFocus, 0);
}

// One line of the rule table: when the controlling row has the given value, the target row must be
// in the given state. The last field says whether that state is about being enabled or about being
// shown.
struct RuleCase {
    const char* group;
    const char* key;
    int value;            // index or check state given to the controlling control
    const char* targetGroup;
    const char* target;
    bool enabledOrShown;
    bool visibility;      // false: the rule enables
};

TEST_F(PreferencesDialogTest, DependencyRulesOnFillAndOnChange)
{
    // For example, "RAW Load As" at 1 must enable "RAW Image Width", while at 0 it must disable
    // "RAW Header Size". "RAW Tone Mapping" is checked at 2, 3 and 4 and is enabled only at 4, so
    // both sides of that border are covered.
    const RuleCase cases[] = {
        {"Input", "RAW Load As", 0, "Input", "RAW Header Size", false, false},
        {"Input", "RAW Load As", 1, "Input", "RAW Image Width", true, false},
        {"Input", "RAW Load As", 2, "Input", "RAW Image Height", true, false},
        {"Input", "RAW Load As", 2, "Input", "RAW Tone Mapping", false, false},
        {"Input", "RAW Load As", 3, "Input", "RAW Header Size", false, false},
        {"Input", "RAW Load As", 3, "Input", "RAW Tone Mapping", false, false},
        {"Input", "RAW Load As", 4, "Input", "RAW Tone Mapping", true, false},
        {"Input", "RAW Load As", 5, "Input", "RAW Header Size", false, false},
        {"Transform", "Do Image Rotation", 0, "Transform", "Image Rotation Back Color", false, false},
        {"Transform", "Do Image Rotation", 1, "Transform", "Image Rotation", true, false},
        {"Transform", "Do Image Resize", 0, "Transform", "Image Resize Algorithm", false, false},
        {"Transform", "Do Image Resize", 1, "Transform", "Keep Aspect Ratio", true, false},
        {"Transform", "Do Image Resize", 0, "Transform", "Do Image Flip Vertical", true, false},
        {"Adjustment", "Do Image Threshold", 0, "Adjustment", "Image Threshold", false, false},
        {"Adjustment", "Do Image Threshold", 1, "Adjustment", "Image Threshold", true, false},
        {"Advanced", "File Timestamp", 1, "Advanced", "Custom Timestamp", false, false},
        {"Advanced", "File Timestamp", 2, "Advanced", "Custom Timestamp", true, false},
        {"Watermark", "Text Size", 0, "Watermark", "Text Scale", false, true},
        {"Watermark", "Image Size", 0, "Watermark", "Image Scale", false, true},
    };
    for (const RuleCase& c : cases) {
        // At fill time, from the setting ...
        ResetSettings(s, false, {1920, 1080});
        // The value goes in through the settings table, so one line of code serves any numeric
        // setting. FindSetting is dereferenced at once, which means a case has to name a setting
        // that exists.
        SetSettingNumber(s, *FindSetting(QString::fromLatin1(c.group), QString::fromLatin1(c.key)), c.value);
        auto d = Make();
        const auto& target = R(*d, c.targetGroup, c.target);
        // isHidden reports on the row itself and not on its parents. The dialog is never shown in
        // this test, so isVisible would be false for each row and prove nothing.
        auto state = [&] { return c.visibility ? !target.Container()->isHidden() : target.Container()->isEnabled(); };
        EXPECT_EQ(state(), c.enabledOrShown) << c.key << "=" << c.value << " fill: " << c.target;

        // ... and on a change of the control, from the opposite state.
        ResetSettings(s, false, {1920, 1080});
        // A second dialog on freshly reset settings, so the result below can come only from the
        // change signal and not from the value used at fill time.
        auto e = Make();
        const auto& controller = R(*e, c.group, c.key);
        const auto& target2 = R(*e, c.targetGroup, c.target);
        if (const auto* check = dynamic_cast<const CheckRow*>(&controller)) {
            // The box is first put into the opposite state. Qt sends a change signal only for a
            // real change, so setting the wanted state directly might run no rule at all.
            check->Check()->setChecked(c.value == 0);
            check->Check()->setChecked(c.value == 1);
        } else {
            // The same detour for a list: value 0 goes by way of 1, and any other value by way of
            // 0. Without it, choosing the index already selected would send no signal.
            R<ListRow>(*e, c.group, c.key).Combo()->setCurrentIndex(c.value == 0 ? 1 : 0);
            R<ListRow>(*e, c.group, c.key).Combo()->setCurrentIndex(c.value);
        }
        const bool after = c.visibility ? !target2.Container()->isHidden() : target2.Container()->isEnabled();
        EXPECT_EQ(after, c.enabledOrShown) << c.key << "=" << c.value << " change: " << c.target;
    }
}

TEST_F(PreferencesDialogTest, RulesCanOnlyBeReadFromRowsWithARuleValue)
{
    auto d = Make();
    // The dialog's real rules must pass the check without a complaint. This also shows that the
    // problems reported below come from the altered rules and not from the dialog.
    EXPECT_EQ(d->RuleProblems(DependencyRules()), QStringList());
    struct Case {
        const char* name;
        DependencyRule rule;
    };
    // Each rule is wrong in exactly one way, so exactly one problem is expected. Two would mean
    // that one mistake is reported twice, and none that the rule would silently do nothing on the
    // page.
    const Case cases[] = {
        {"a text row as controller",
         {.group = "Watermark", .key = "Text", .effect = RuleEffect::Enable, .values = {1}, .rows = {"Font"}}},
        {"a number row as controller",
         {.group = "Transform", .key = "Image Width", .effect = RuleEffect::Show, .values = {1}, .rows = {"Image Height"}}},
        {"a colour list as controller",
         {.group = "Watermark", .key = "Font Color", .effect = RuleEffect::Enable, .values = {0}, .rows = {"Font"}}},
        {"a choice row for a format panel",
         {.group = "Watermark", .key = "Do Watermark", .effect = RuleEffect::ShowFormatPanel, .page = PageIndex::Watermark}},
        {"a controller no row edits",
         {.group = "Watermark", .key = "Fonts", .effect = RuleEffect::Enable, .values = {1}, .rows = {"Font"}}},
        {"a missing target row",
         {.group = "Frame", .key = "Do Frame", .effect = RuleEffect::Enable, .values = {1}, .rows = {"Fonts"}}},
        {"a missing panel",
         {.group = "Frame", .key = "Do Frame", .effect = RuleEffect::Show, .values = {1}, .panels = {"dotted"},
          .page = PageIndex::Frame}},
    };
    for (const Case& c : cases) {
        const QStringList problems = d->RuleProblems(std::span<const DependencyRule>(&c.rule, 1));
        EXPECT_EQ(problems.size(), 1) << c.name << ": " << problems.join(u';').toStdString();
    }
}

TEST_F(PreferencesDialogTest, RowsNamingWhatIsNotThereAreFoundWhenBound)
{
    using K = ControlKind;
    // This row and the next are the companions a font list looks up by key: a number row for the
    // size and a choice row for the style. They are built beside each tested row so that only the
    // row under test can cause a problem.
    const PageRow size{.label = "Font Size", .kind = K::Number, .group = "Watermark", .key = "Font Size", .unit = "Points"};
    const PageRow style{.label = "Font Style", .kind = K::Choice, .group = "Watermark", .key = "Font Style",
                        .entries = "Regular|Bold"};
    struct Case {
        const char* name;
        PageRow row;
        int problems;
    };
    // The cases pair broken rows with sound ones. A choice without a group and key is allowed to
    // store nothing, but one that names a setting which does not exist is a problem.
    const Case cases[] = {
        {"a text row of no setting", {.label = "Text", .kind = K::Text, .group = "Watermark", .key = "Nope"}, 1},
        {"a choice that stores nothing", {.label = "Compression", .kind = K::Choice, .entries = "RLE"}, 0},
        {"a choice of no setting",
         {.label = "Compression", .kind = K::Choice, .group = "Output", .key = "Nope", .entries = "RLE"}, 1},
        {"a colour list without its list",
         {.label = "Font Color", .kind = K::ColourList, .group = "Watermark", .key = "Font Color"}, 1},
        {"a font list whose size row is no number row",
         {.label = "Font", .kind = K::FontList, .group = "Watermark", .key = "Font", .listKey = "Fonts",
          .sizeKey = "Font Style"}, 1},
        {"a font list whose style row is missing",
         {.label = "Font", .kind = K::FontList, .group = "Watermark", .key = "Font", .listKey = "Fonts",
          .styleKey = "Font Effect"}, 1},
        {"a sound font list",
         {.label = "Font", .kind = K::FontList, .group = "Watermark", .key = "Font", .listKey = "Fonts",
          .sizeKey = "Font Size", .styleKey = "Font Style"}, 0},
    };
    const std::vector<ThemeEntry> noThemes;
    const RowContext context{s, formats, hooks, noThemes, nullptr};
    for (const Case& c : cases) {
        // Declared before the rows, so it is destroyed after them and the row objects never
        // outlive the page their controls were built on.
        QWidget page;
        page.resize(450, 255);
        std::vector<std::unique_ptr<PreferenceRow>> rows;
        // The row under test goes in first, which is what lets rows.front() find it again below.
        for (const PageRow* row : {&c.row, &size, &style}) {
            rows.push_back(MakePreferenceRow(*row, 0, context));
            rows.back()->Build(&page, 0);
        }
        // Linking comes after the loop because it searches the other rows by key. Linked earlier,
        // a font list would not find its size and style rows and would report problems that are
        // not there.
        const QStringList problems = rows.front()->Link(RowFinder(rows));
        EXPECT_EQ(problems.size(), c.problems) << c.name << ": " << problems.join(u';').toStdString();
    }
}

TEST_F(PreferencesDialogTest, LongListsShowTheirFirstEntriesAndKeepEveryStoredOne)
{
    // 1,000 distinct colours; the selected one is listed past the first 256.
    QStringList colours;
    // The factor keeps the colours distinct and within 24 bits: the largest is 999 * 4099 =
    // 4,094,901, below 16,777,216. Repeated colours would make it unclear which entry was
    // selected.
    for (int i = 0; i < 1000; ++i) colours.append(ColourToHex(static_cast<uint32_t>(i * 4099)));
    s.fontColors = colours.join(u',');
    // Entry 900 lies beyond the shown part of the list, and so does font 500 below. The dialog
    // therefore has to add the selected entry specially.
    s.fontColor = colours[900];
    QStringList fonts;
    for (int i = 0; i < 600; ++i) fonts.append(QStringLiteral("Face %1").arg(i));
    s.fonts = fonts.join(u',');
    s.font = fonts[500];
    const AppSettings before = s;
    auto d = Make();
    const auto& colour = R<ColourListRow>(*d, "Watermark", "Font Color");
    // The first ShownListMax entries take the indexes from 0 to ShownListMax - 1, and the selected
    // one follows at index ShownListMax. That makes one entry more than the limit.
    ASSERT_EQ(colour.Combo()->count(), ShownListMax + 1);
    EXPECT_EQ(colour.Combo()->currentIndex(), ShownListMax);
    EXPECT_EQ(colour.Combo()->currentData().toUInt(), HexToColour(colours[900]));
    const auto& font = R<FontListRow>(*d, "Watermark", "Font");
    ASSERT_EQ(font.Combo()->count(), ShownListMax + 1);
    EXPECT_EQ(font.Combo()->currentText(), fonts[500]);
    // A store must write the selection only. Writing back the shown entries would cut the stored
    // lists down to the ones in the combo box.
    d->StorePreferences();
    EXPECT_EQ(Snapshot(s), Snapshot(before));

    // A colour and a font listed but not shown are shown once chosen; the lists stay as they are.
    nextColour = ToQColorForTest(colours[700]);
    colour.Button()->click();
    // Colour 700 was stored but not shown, so it becomes the second extra entry. The colour list
    // in the settings already holds it and must not get it twice.
    EXPECT_EQ(colour.Combo()->count(), ShownListMax + 2);
    EXPECT_EQ(colour.Combo()->currentData().toUInt(), HexToColour(colours[700]));
    nextFont = FontChoice{fonts[400], 14, 0};
    font.Button()->click();
    EXPECT_EQ(font.Combo()->count(), ShownListMax + 2);
    EXPECT_EQ(font.Combo()->currentText(), fonts[400]);
    EXPECT_EQ(s.fontColors, before.fontColors);
    EXPECT_EQ(s.fonts, before.fonts);
    // A new one is appended after every stored entry.
    nextColour = QColor(0x12, 0x34, 0x57);
    colour.Button()->click();
    EXPECT_EQ(s.fontColors, before.fontColors + QStringLiteral(",123457"));
    d->OkButton()->click();
    EXPECT_EQ(s.fontColor, QStringLiteral("123457"));
    EXPECT_EQ(s.font, fonts[400]);
    EXPECT_EQ(s.fonts, before.fonts);
    // Read back from disk to show that the long lists survive the file as well as memory. The path
    // has to be set first, because loading takes it from the settings object.
    AppSettings reread;
    reread.settingsFilePath = s.settingsFilePath;
    ASSERT_TRUE(LoadSettings(reread, {1920, 1080}));
    EXPECT_EQ(reread.fontColors, before.fontColors + QStringLiteral(",123457"));
    EXPECT_EQ(reread.fonts, before.fonts);
}

TEST_F(PreferencesDialogTest, PanelsFollowTheirLists)
{
    auto d = Make();
    // Only the dds output panel shows; png input has none.
    for (const char* f : {"dds", "gif", "ico", "raw", "tiff"})
        EXPECT_TRUE(d->Panel(PageIndex::Input, QString::fromLatin1(f))->isHidden() ||
                    d->ScrollerOf(PageIndex::Input, QString::fromLatin1(f)) != nullptr)
            << f;
    for (const char* f : {"dds", "gif", "ico", "raw", "tiff"})
        EXPECT_FALSE(d->Panel(PageIndex::Input, QString::fromLatin1(f))->isVisibleTo(d.get())) << f;
    int shownOutput = 0;
    for (const PagePanel& p : PreferencesPages()[3].panels) {
        // Visibility is asked relative to the page and not to the dialog. The General page is in
        // front, so measured against the dialog even the open panel would count as not visible.
        const bool shown = d->Panel(PageIndex::Output, QString::fromLatin1(p.name))->isVisibleTo(d->PageWidget(3));
        // The bool adds 0 or 1, so the sum counts the panels that are open. It must end at exactly
        // one.
        shownOutput += shown;
        EXPECT_EQ(shown, qstrcmp(p.name, "dds") == 0) << p.name;
    }
    EXPECT_EQ(shownOutput, 1);

    QWidget* page7 = d->PageWidget(7);
    auto text = [&] { return d->Panel(PageIndex::Watermark, QStringLiteral("text"))->isVisibleTo(page7); };
    auto picture = [&] { return d->Panel(PageIndex::Watermark, QStringLiteral("picture"))->isVisibleTo(page7); };
    const auto& type = R<ListRow>(*d, "Watermark", "Do Watermark");
    EXPECT_FALSE(text());
    EXPECT_FALSE(picture());
    // The type list is taken through its states in turn: 1 opens the text panel, 2 the picture
    // panel and 0 neither. Going from 1 straight to 2 also checks that the old panel closes when
    // the new one opens.
    type.Combo()->setCurrentIndex(1);
    EXPECT_TRUE(text());
    EXPECT_FALSE(picture());
    type.Combo()->setCurrentIndex(2);
    EXPECT_FALSE(text());
    EXPECT_TRUE(picture());
    type.Combo()->setCurrentIndex(0);
    EXPECT_FALSE(text() || picture());

    QWidget* page6 = d->PageWidget(6);
    const auto& frame = R<ListRow>(*d, "Frame", "Do Frame");
    EXPECT_FALSE(d->Panel(PageIndex::Frame, QStringLiteral("solid"))->isVisibleTo(page6));
    frame.Combo()->setCurrentIndex(1);
    EXPECT_TRUE(d->Panel(PageIndex::Frame, QStringLiteral("solid"))->isVisibleTo(page6));

    // Scrolling pages and panels, with their content heights.
    ASSERT_NE(d->ScrollerOf(PageIndex::Transform), nullptr);
    // The height of the content inside the scroll area, not of the part in view. Rows added to a
    // page or panel change this number, while a page that fits, such as General, has no scroll
    // area at all.
    EXPECT_EQ(d->ScrollerOf(PageIndex::Transform)->widget()->height(), 375);
    EXPECT_EQ(d->ScrollerOf(PageIndex::Frame, QStringLiteral("solid"))->widget()->height(), 310);
    EXPECT_EQ(d->ScrollerOf(PageIndex::Watermark, QStringLiteral("text"))->widget()->height(), 610);
    EXPECT_EQ(d->ScrollerOf(PageIndex::Watermark, QStringLiteral("picture"))->widget()->height(), 310);
    EXPECT_EQ(d->ScrollerOf(PageIndex::General), nullptr);

    // The hidden rows stay hidden.
    EXPECT_TRUE(R(*d, "Advanced", "Keep Subfolders").Container()->isHidden());
    EXPECT_TRUE(R(*d, "Watermark", "Text Scale").Container()->isHidden());
    EXPECT_TRUE(R(*d, "Watermark", "Image Scale").Container()->isHidden());
    // With a single entry the list stays at index 0, and at that value the rule hides "Text
    // Scale". This is why that row remains out of sight.
    EXPECT_EQ(R<ListRow>(*d, "Watermark", "Text Size").Combo()->count(), 1);
}

TEST_F(PreferencesDialogTest, BitDepthOutsideTheListShowsNothingAndStoresZero)
{
    // A number the list does not offer. The combo box then has no selection, and storing turns
    // that into 0 instead of keeping 24 or picking an entry the user never chose.
    s.ddsBpp = 24;
    auto d = Make();
    const auto& bpp = R<ListRow>(*d, "Output", "DDS BPP");
    ASSERT_EQ(bpp.Combo()->count(), 2);  // "Auto" and 32
    EXPECT_EQ(bpp.Combo()->itemText(0), QStringLiteral("Auto"));
    EXPECT_EQ(bpp.Combo()->itemText(1), QStringLiteral("32"));
    EXPECT_EQ(bpp.Combo()->currentIndex(), -1);
    d->StorePreferences();
    EXPECT_EQ(s.ddsBpp, 0);

    // The counterpart with a listed value. The entry at index 1 has to store 32, the bit depth,
    // and not its position in the list.
    s.ddsBpp = 32;
    auto e = Make();
    EXPECT_EQ(R<ListRow>(*e, "Output", "DDS BPP").Combo()->currentIndex(), 1);
    e->StorePreferences();
    EXPECT_EQ(s.ddsBpp, 32);
}

TEST_F(PreferencesDialogTest, TypedSpinValuesSettleClampedWithTheirSliders)
{
    auto d = Make();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));

    // The spin box value, the slider position and the shown text are listed separately because
    // they can differ. Brightness 40 puts its slider at 140, as the slider starts from 0 and is
    // offset by 100, and gamma is held in hundredths but shown with two decimals.
    struct Case { const char* group; const char* key; const char* typed; int value; int slider; const char* shown; };
    // Values outside the range must settle at the nearer end. A typed gamma of "12" would be 1200
    // hundredths and becomes 999, shown as "9.99", while "0" becomes 1, shown as "0.01".
    const Case cases[] = {
        {"Output", "JPG Quality", "150", 100, 100, "100"},
        {"Output", "JPG Quality", "0", 1, 1, "1"},
        {"Adjustment", "Image Brightness", "-250", -100, 0, "-100"},
        {"Adjustment", "Image Contrast", "40", 40, 140, "40"},
        {"Adjustment", "Image Gamma", "1.5", 150, 150, "1.50"},
        {"Adjustment", "Image Gamma", "0", 1, 1, "0.01"},
        {"Adjustment", "Image Gamma", "12", 999, 999, "9.99"},
        {"Advanced", "Out Folders Number", "77", 50, 50, "50"},
    };
    for (const Case& c : cases) {
        const auto& w = R<SpinRow>(*d, c.group, c.key);
        w.Spin()->setFocus();
        w.Spin()->clear();
        QTest::keyClicks(w.Spin(), QString::fromLatin1(c.typed));
        // Return ends the typing. Only then is the text read, clamped and passed on to the slider,
        // so the checks have to follow this key.
        QTest::keyClick(w.Spin(), Qt::Key_Return);
        EXPECT_EQ(w.Spin()->value(), c.value) << c.key << " " << c.typed;
        EXPECT_EQ(w.Slider()->value(), c.slider) << c.key << " " << c.typed;
        EXPECT_EQ(w.Spin()->text(), QString::fromLatin1(c.shown)) << c.key << " " << c.typed;
    }

    // Moving a slider sets its spin box, less the offset.
    const auto& brightness = R<SpinRow>(*d, "Adjustment", "Image Brightness");
    // The other direction of the link: slider position 130 less the offset of 100 gives a
    // brightness of 30.
    brightness.Slider()->setValue(130);
    EXPECT_EQ(brightness.Spin()->value(), 30);
    const auto& gamma = R<SpinRow>(*d, "Adjustment", "Image Gamma");
    gamma.Slider()->setValue(237);
    EXPECT_EQ(gamma.Spin()->text(), QStringLiteral("2.37"));
    d->StorePreferences();
    EXPECT_FLOAT_EQ(s.imageGamma, 2.37f);
    EXPECT_EQ(s.imageBrightness, 30);
    // No control was set for this flag. It follows from the brightness of 30 and the gamma of 2.37
    // when the values are stored.
    EXPECT_EQ(s.doImageColorCorrection, 1);
}

TEST_F(PreferencesDialogTest, GammaArrowsStepInHundredthsWithinTheRange)
{
    struct Case { float gamma; int steps; int value; const char* shown; };
    // One step is one hundredth: 1.50 is held as 150, and a step up gives 151. At 9.99 and at 0.01
    // the value has to stay where it is instead of wrapping round or leaving the range.
    const Case cases[] = {{1.5f, 1, 151, "1.51"}, {9.99f, 1, 999, "9.99"}, {0.01f, -3, 1, "0.01"}, {1.0f, -2, 98, "0.98"}};
    for (const Case& c : cases) {
        s.imageGamma = c.gamma;
        auto d = Make();
        const auto& g = R<SpinRow>(*d, "Adjustment", "Image Gamma");
        g.Spin()->stepBy(c.steps);
        EXPECT_EQ(g.Spin()->value(), c.value) << c.gamma;
        EXPECT_EQ(g.Spin()->text(), QString::fromLatin1(c.shown)) << c.gamma;
        EXPECT_EQ(g.Slider()->value(), c.value) << c.gamma;
    }
}

TEST_F(PreferencesDialogTest, GammaFromTheFileIsClampedBeforeItReachesTheControl)
{
    struct Case { float gamma; int spin; };
    // Limits are applied while the value is still a float, since 1e12 or infinity has no place in
    // an int and converting it would be undefined. Not-a-number compares with nothing, so it needs
    // its own answer, 100 for a gamma of 1.00. An ordinary 1.234 becomes 123.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 100}, {std::numeric_limits<float>::infinity(), 999},
        {-std::numeric_limits<float>::infinity(), 1}, {1e12f, 999}, {-2.0f, 1}, {1.234f, 123},
    };
    for (const Case& c : cases) {
        s.imageGamma = c.gamma;
        auto d = Make();
        EXPECT_EQ(R<SpinRow>(*d, "Adjustment", "Image Gamma").Spin()->value(), c.spin) << c.gamma;
        EXPECT_EQ(R<SpinRow>(*d, "Adjustment", "Image Gamma").Slider()->value(), c.spin) << c.gamma;
    }
}

TEST_F(PreferencesDialogTest, ColourCorrectionIsSetByItsRuleOnOk)
{
    struct Case { const char* key; int value; int8_t flag; };
    const Case cases[] = {
        {"Image Brightness", 0, 0}, {"Image Brightness", 5, 1}, {"Image Contrast", -1, 1}, {"Image Invert", 1, 1},
    };
    for (const Case& c : cases) {
        ResetSettings(s, false, {1920, 1080});
        s.doImageColorCorrection = c.flag ? 0 : 1;  // the opposite, so the rule must act
        // Only one adjustment is moved away from its neutral value in each case, so the flag can
        // be traced to that one setting. The brightness of 0 is the case where it must be cleared.
        SetSettingNumber(s, *FindSetting(QStringLiteral("Adjustment"), QString::fromLatin1(c.key)), c.value);
        auto d = Make();
        d->StorePreferences();
        EXPECT_EQ(s.doImageColorCorrection, c.flag) << c.key << "=" << c.value;
    }
    ResetSettings(s, false, {1920, 1080});
    // The smallest step away from neutral, 101 hundredths instead of 100, is already enough to
    // need the correction.
    s.imageGamma = 1.01f;
    auto d = Make();
    d->StorePreferences();
    EXPECT_EQ(s.doImageColorCorrection, 1);
}

TEST_F(PreferencesDialogTest, ColourAndFontListsFallBackToTheirFirstEntry)
{
    // Neither this colour nor the font below is in its list. Each combo box falls back to entry 0,
    // and the store then replaces the unknown values with "000000" and "Arial".
    s.fontColor = QStringLiteral("123456");
    s.font = QStringLiteral("Nope Sans");
    auto d = Make();
    const auto& colour = R<ColourListRow>(*d, "Watermark", "Font Color");
    EXPECT_EQ(colour.Combo()->count(), 9);
    EXPECT_EQ(colour.Combo()->currentIndex(), 0);
    EXPECT_EQ(colour.Combo()->itemText(0), QStringLiteral("Black"));
    EXPECT_EQ(colour.Combo()->itemText(3), QStringLiteral("Orange"));
    EXPECT_EQ(R<FontListRow>(*d, "Watermark", "Font").Combo()->currentText(), QStringLiteral("Arial"));
    d->StorePreferences();
    EXPECT_EQ(s.fontColor, QStringLiteral("000000"));
    EXPECT_EQ(s.font, QStringLiteral("Arial"));

    // With no list to fall back on, the font in use becomes the only entry. Filling writes it into
    // the font list setting at once, which is why s.fonts is checked before any store.
    s.fonts.clear();
    s.font = QStringLiteral("Liberation Serif");
    auto e = Make();
    EXPECT_EQ(s.fonts, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(R<FontListRow>(*e, "Watermark", "Font").Combo()->count(), 1);
    EXPECT_EQ(R<FontListRow>(*e, "Watermark", "Font").Combo()->currentText(), QStringLiteral("Liberation Serif"));
}

TEST_F(PreferencesDialogTest, ANewListColourReachesTheSettingAtOnceEvenOnCancel)
{
    const QString before = s.fontColors;
    auto d = Make();
    const auto& colour = R<ColourListRow>(*d, "Watermark", "Font Color");
    // Selects Orange, so the requester has to be preset to FF8000. With the reset selection still
    // in place, a preset taken from the setting would look the same as one taken from the list.
    colour.Combo()->setCurrentIndex(3);
    nextColour = QColor(0x12, 0x34, 0x56);
    colour.Button()->click();
    ASSERT_EQ(colourPresets.size(), 1u);
    EXPECT_EQ(colourPresets[0], QColor(0xFF, 0x80, 0x00));  // preset to the selected entry
    // The new colour is appended to the setting during the click, long before OK. The rest of the
    // test depends on this difference between the list, which grows at once, and the selected
    // colour, which waits for a store.
    EXPECT_EQ(s.fontColors, before + QStringLiteral(",123456"));
    EXPECT_EQ(colour.Combo()->count(), 10);
    EXPECT_EQ(colour.Combo()->currentText(), QStringLiteral("Color #123456"));

    // A colour already listed is only selected.
    nextColour = QColor(0xFF, 0xFF, 0x00);
    colour.Button()->click();
    EXPECT_EQ(colour.Combo()->count(), 10);
    EXPECT_EQ(colour.Combo()->currentText(), QStringLiteral("Yellow"));
    EXPECT_EQ(s.fontColors, before + QStringLiteral(",123456"));

    // A cancelled requester changes nothing.
    nextColour.reset();
    colour.Button()->click();
    EXPECT_EQ(colour.Combo()->currentText(), QStringLiteral("Yellow"));

    d->CancelButton()->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(s.fontColors, before + QStringLiteral(",123456"));
    EXPECT_EQ(s.fontColor, QStringLiteral("FFFFFF"));  // the selection was not stored
    // Cancel does not save, so the test saves by itself to show that the longer list reaches the
    // file. The text searched for is the last colour of the reset list followed by the new one.
    ASSERT_TRUE(SaveSettings(s));
    EXPECT_TRUE(ReadAll(s.settingsFilePath).contains("8000FF,123456"));

    // The background list grows its own setting.
    auto e = Make();
    nextColour = QColor(0xAB, 0xCD, 0xEF);
    // The two colour lists look alike on the page but keep separate settings, so a colour added to
    // one must not turn up in the other.
    R<ColourListRow>(*e, "Watermark", "Back Color").Button()->click();
    EXPECT_TRUE(s.backColors.endsWith(QStringLiteral(",ABCDEF")));
    EXPECT_FALSE(s.fontColors.contains(QStringLiteral("ABCDEF")));
}

TEST_F(PreferencesDialogTest, ColourButtonTakesOnlyAConfirmedNewColour)
{
    s.solidLeftColor = QStringLiteral("abc");  // not six digits: black
    auto d = Make();
    const auto& left = R<ColourButtonRow>(*d, "Frame", "Solid Left Color");
    EXPECT_EQ(left.Edit()->text(), QStringLiteral("000000"));
    EXPECT_TRUE(left.Edit()->isReadOnly());
    nextColour.reset();
    left.Button()->click();
    EXPECT_EQ(left.Edit()->text(), QStringLiteral("000000"));
    nextColour = QColor(0x0A, 0x00, 0xFF);
    left.Button()->click();
    EXPECT_EQ(left.Edit()->text(), QStringLiteral("0A00FF"));
    // Two requests were made and the last one counts. It was preset from the field, which still
    // showed black because the first request was cancelled.
    EXPECT_EQ(colourPresets.back(), QColor(0, 0, 0));
    d->StorePreferences();
    EXPECT_EQ(s.solidLeftColor, QStringLiteral("0A00FF"));
}

TEST_F(PreferencesDialogTest, FontRequesterAddsTheNameAndSetsSizeAndStyle)
{
    auto d = Make();
    const auto& font = R<FontListRow>(*d, "Watermark", "Font");
    const auto& style = R<ListRow>(*d, "Watermark", "Font Style");
    const auto& size = R<NumberRow>(*d, "Watermark", "Font Size");
    const auto& effect = R<ListRow>(*d, "Watermark", "Font Effect");
    // Moved away from 0 so that the check after the loop can tell whether choosing a font resets
    // the effect list.
    effect.Combo()->setCurrentIndex(1);

    struct Case { const char* family; int size; int flags; const char* selected; int style; const char* fonts; };
    // The cases share one dialog, so each expected font list builds on the one before.
    // "Liberation, Mono" loses its comma because commas separate the names in the setting.
    // "verdana" is stored as a new name since its case differs, yet the combo box selects the
    // "Verdana" it already has. "Tahoma" is listed already and adds nothing.
    const Case cases[] = {
        {"Liberation, Mono", 22, 768, "Liberation Mono", 3, "Arial,Tahoma,Verdana,Liberation Mono"},
        {"verdana", 9, 256, "Verdana", 1, "Arial,Tahoma,Verdana,Liberation Mono,verdana"},
        {"Tahoma", 11, 512 | 4, "Tahoma", 1, "Arial,Tahoma,Verdana,Liberation Mono,verdana"},
    };
    for (const Case& c : cases) {
        nextFont = FontChoice{QString::fromLatin1(c.family), c.size, c.flags};
        font.Button()->click();
        EXPECT_EQ(font.Combo()->currentText(), QString::fromLatin1(c.selected)) << c.family;
        EXPECT_EQ(size.Edit()->text(), QString::number(c.size)) << c.family;
        EXPECT_EQ(style.Combo()->currentIndex(), c.style) << c.family;
        EXPECT_EQ(s.fonts, QString::fromLatin1(c.fonts)) << c.family;
    }
    // The first request was preset with the font and size a reset gives. Later presets follow the
    // choices made in the loop and are not checked.
    EXPECT_EQ(fontPresets.first(), QStringLiteral("Arial/14"));
    EXPECT_EQ(effect.Combo()->currentIndex(), 1);  // the effect list is left alone

    nextFont.reset();
    font.Button()->click();
    EXPECT_EQ(font.Combo()->currentText(), QStringLiteral("Tahoma"));
}

TEST_F(PreferencesDialogTest, PictureButtonAndTextFields)
{
    auto d = Make();
    const auto& image = R<PictureTextRow>(*d, "Watermark", "Image");
    image.Button()->click();
    EXPECT_EQ(image.Edit()->text(), QStringLiteral("/tmp/mark.png"));
    // Tabs and line ends are removed and blanks at both ends are trimmed, so "two", a tab and
    // "parts" join to "twoparts". The file name mask below loses its outer blanks in the same way.
    R<TextRow>(*d, "Watermark", "Text").Edit()->setText(QStringLiteral("  two\tparts\r\n "));
    R<TextRow>(*d, "Advanced", "Filename Mask").Edit()->setText(QStringLiteral(" %filename%_x.%ext% "));
    d->StorePreferences();
    EXPECT_EQ(s.image, QStringLiteral("/tmp/mark.png"));
    EXPECT_EQ(s.text, QStringLiteral("twoparts"));
    EXPECT_EQ(s.filenameMask, QStringLiteral("%filename%_x.%ext%"));
}

TEST_F(PreferencesDialogTest, NumberFieldsTakeDigitsAndStoreTheLeadingInteger)
{
    // The resize rule disables the width row while this is 0, and a disabled field takes neither
    // focus nor keys.
    s.doImageResize = 1;
    auto d = Make();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    // The field has to be on the page in front before it can receive the focus and the typed keys.
    d->ShowPreferencesPage(4);
    const auto& width = R<NumberRow>(*d, "Transform", "Image Width");
    width.Edit()->setFocus();
    ASSERT_EQ(width.Unit()->count(), 2);
    EXPECT_EQ(width.Unit()->itemText(1), QStringLiteral("percent"));
    EXPECT_EQ(R<NumberRow>(*d, "Watermark", "Font Size").Unit()->itemText(0), QStringLiteral("points"));
    EXPECT_EQ(R<NumberRow>(*d, "Input", "RAW Header Size").Unit()->itemText(0), QStringLiteral("bytes"));
    width.Edit()->clear();
    // Letters and the minus sign are refused key by key while the digits around them are kept, so
    // "12a-3" leaves "123".
    QTest::keyClicks(width.Edit(), QStringLiteral("12a-3"));
    EXPECT_EQ(width.Edit()->text(), QStringLiteral("123"));
    width.Unit()->setCurrentIndex(1);
    R<NumberRow>(*d, "Frame", "Solid Top").Edit()->clear();  // an emptied field stores 0
    // Changed after the dialog was filled. The 0 expected at the end can therefore come only from
    // storing the emptied field, not from a value that was 0 all along.
    s.solidTop = 9;
    d->StorePreferences();
    EXPECT_EQ(s.imageWidth, 123);
    EXPECT_EQ(s.imageWidthUnit, 1);
    EXPECT_EQ(s.solidTop, 0);
}

TEST_F(PreferencesDialogTest, DateFieldShowsTheMaskAndKeepsItsValue)
{
    s.customTimestamp = 1700000059;  // 2023/11/14 22:14:19 as local fields
    auto d = Make();
    const auto& date = R<DateRow>(*d, "Advanced", "Custom Timestamp");
    EXPECT_EQ(date.Date()->text(), QStringLiteral("2023/11/14 22:14"));
    d->StorePreferences();
    // The display stops at 22:14, but the 19 seconds must still be there after a store. Rebuilding
    // the time from the shown text would lose them and change the setting each time the dialog is
    // confirmed.
    EXPECT_EQ(s.customTimestamp, 1700000059);
    // The fields are read as UTC, so the stored number does not depend on the time zone of the
    // machine. The leap day also checks a date that exists only in some years.
    date.Date()->setDateTime(QDateTime(QDate(2024, 2, 29), QTime(8, 5), Qt::UTC));
    d->StorePreferences();
    EXPECT_EQ(s.customTimestamp, QDateTime(QDate(2024, 2, 29), QTime(8, 5), Qt::UTC).toSecsSinceEpoch());
}

TEST_F(PreferencesDialogTest, GeneralAndInterfacePages)
{
    // A language the list does not offer. The single entry, English, is selected instead, and
    // storing writes "en" over the old value.
    s.language = QStringLiteral("de");
    auto d = Make();
    const auto& language = R<ListRow>(*d, "General", "Language");
    ASSERT_EQ(language.Combo()->count(), 1);
    EXPECT_EQ(language.Combo()->currentText(), QStringLiteral("English"));
    const auto& theme = R<ListRow>(*d, "Interface", "UI Theme");
    // The built-in icons first, then the named themes by id.
    ASSERT_EQ(theme.Combo()->count(), 3);
    EXPECT_EQ(theme.Combo()->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(theme.Combo()->itemData(0).toString(), QString());
    EXPECT_EQ(theme.Combo()->itemText(1), QStringLiteral("Flat"));
    EXPECT_EQ(theme.Combo()->currentText(), QStringLiteral("Hand Drawn"));
    const auto& size = R<ListRow>(*d, "Interface", "UI Size");
    EXPECT_EQ(size.Combo()->currentIndex(), 2);
    // Every "UI Size" the setting has, 48 and 64 pixels too.
    QStringList sizes;
    for (int i = 0; i < size.Combo()->count(); ++i) sizes << size.Combo()->itemText(i);
    EXPECT_EQ(sizes, (QStringList{"Small", "Medium", "Large", "Extra Large", "Huge"}));
    // Theme and icon size are changed together. Just one change is reported, and the theme takes
    // precedence over the size.
    theme.Combo()->setCurrentIndex(1);
    size.Combo()->setCurrentIndex(4);
    d->StorePreferences();
    EXPECT_EQ(s.language, QStringLiteral("en"));
    EXPECT_EQ(s.uiTheme, QStringLiteral("Flat"));
    EXPECT_EQ(s.uiSize, 4);
    EXPECT_EQ(d->PendingChange(), InterfaceChange::Theme);

    // The built-in icons chosen: an empty "UI Theme".
    auto b = Make();
    R<ListRow>(*b, "Interface", "UI Theme").Combo()->setCurrentIndex(0);
    b->StorePreferences();
    EXPECT_EQ(s.uiTheme, QString());
    EXPECT_EQ(b->PendingChange(), InterfaceChange::Theme);
    // A new dialog has to read the empty theme back as entry 0. Otherwise the next OK would
    // replace the built-in icons with another theme.
    auto c = Make();
    EXPECT_EQ(R<ListRow>(*c, "Interface", "UI Theme").Combo()->currentIndex(), 0);

    // Without any themes only "None" is offered, and the setting, already empty, stays empty.
    themes.clear();
    auto e = Make();
    const auto& none = R<ListRow>(*e, "Interface", "UI Theme");
    ASSERT_EQ(none.Combo()->count(), 1);
    EXPECT_EQ(none.Combo()->currentText(), QStringLiteral("None"));
    e->StorePreferences();
    EXPECT_EQ(s.uiTheme, QString());

    // Themes installed but none with a name: the theme in use stays.
    s.uiTheme = QStringLiteral("anon");
    themes = {{QStringLiteral("anon"), QString()}};
    auto f = Make();
    f->StorePreferences();
    EXPECT_EQ(s.uiTheme, QStringLiteral("anon"));
}

TEST_F(PreferencesDialogTest, OkStoresSavesAndAppliesTheIconSize)
{
    auto d = Make();
    // Only the icon size changes here, so the lighter Toolbar change is expected and not Theme.
    R<ListRow>(*d, "Interface", "UI Size").Combo()->setCurrentIndex(0);
    d->OkButton()->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(saves, 1);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], InterfaceChange::Toolbar);
    // Once OK has handed the change to the hook, nothing may remain pending, or a later caller
    // could apply it a second time.
    EXPECT_EQ(d->PendingChange(), InterfaceChange::None);
    EXPECT_EQ(s.uiSize, 0);
    AppSettings reread;
    reread.settingsFilePath = s.settingsFilePath;
    ASSERT_TRUE(LoadSettings(reread));
    EXPECT_EQ(reread.uiSize, 0);
}

TEST_F(PreferencesDialogTest, OkWithNothingChangedWritesAnIdenticalFile)
{
    struct Case { const char* name; std::function<void(AppSettings&)> edit; };
    const Case cases[] = {
        {"defaults", [](AppSettings&) {}},
        {"edited", [](AppSettings& a) {
             // The flag is set together with the gamma because the store works it out again. A
             // file saved with gamma 0.37 and the flag at 0 would not be written back byte for
             // byte.
             a.imageGamma = 0.37f; a.doImageColorCorrection = 1; a.fontColors += QStringLiteral(",ABCDEF");
             a.fontColor = QStringLiteral("ABCDEF"); a.doWatermark = 1; a.textXOffset = -4; a.uiSize = 1;
             a.recentOutFolders = QStringLiteral("/a/\t/b/"); a.outFoldersNumber = 9; a.customTimestamp = 1600000007;
         }},
        {"long lists", [](AppSettings& a) {
             // The colours stay distinct and within 24 bits in the first list, where the largest
             // is 2999 * 5557 = 16,665,443. The selected entries lie far beyond the part the combo
             // boxes show.
             for (int i = 0; i < 3000; ++i) {
                 a.fontColors += u',' + ColourToHex(static_cast<uint32_t>(i * 5557));
                 a.backColors += u',' + ColourToHex(static_cast<uint32_t>(i * 7919));
                 a.fonts += QStringLiteral(",Face %1").arg(i);
             }
             a.fontColor = ColourToHex(2999 * 5557);
             a.backColor = ColourToHex(1500 * 7919);
             a.font = QStringLiteral("Face 2999");
         }},
    };
    for (const Case& c : cases) {
        ResetSettings(s, false, {1920, 1080});
        c.edit(s);
        ASSERT_TRUE(SaveSettings(s));
        const QByteArray before = ReadAll(s.settingsFilePath);
        // The dialog works on a second object read from the file, not on the one that wrote it.
        // This way loading, filling, storing and saving are all part of the comparison.
        AppSettings loaded;
        loaded.settingsFilePath = s.settingsFilePath;
        ASSERT_TRUE(LoadSettings(loaded, {1920, 1080}));
        // Built by hand because Make would use the fixture's own settings.
        PreferencesDialog d(loaded, formats, themes, hooks, 0);
        d.FillPreferences();
        d.OkButton()->click();
        EXPECT_EQ(saves, 1) << c.name;
        // The counter is cleared for each case, as is the list of applied changes below, so that
        // every case expects exactly one call.
        saves = 0;
        EXPECT_EQ(ReadAll(s.settingsFilePath), before) << c.name;
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0], InterfaceChange::None);
        applied.clear();
    }
}

TEST_F(PreferencesDialogTest, DefaultsAsksAndOnlyYesResets)
{
    s.uiTheme = QStringLiteral("Flat");
    s.uiSize = 0;
    s.imageContrast = 20;
    auto d = Make();
    // Changes the control only, while the setting stays at 20. After the answer No, the 55 has to
    // be still in the control and the 20 still in the setting.
    R<SpinRow>(*d, "Adjustment", "Image Contrast").Spin()->setValue(55);
    answerYes = false;
    d->DefaultsButton()->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Reset to Defaults|Are you sure you want to reset all your settings to the default values?"));
    EXPECT_EQ(d->result(), 0);
    EXPECT_EQ(R<SpinRow>(*d, "Adjustment", "Image Contrast").Spin()->value(), 55);  // edits kept
    EXPECT_EQ(s.imageContrast, 20);
    EXPECT_EQ(saves, 0);

    answerYes = true;
    // The answer Yes does the whole work of OK without a further click: the dialog closes as
    // accepted, the settings are saved and the change of look is applied.
    d->DefaultsButton()->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(s.imageContrast, 0);
    EXPECT_EQ(s.uiTheme, QStringLiteral("handdrawn"));
    EXPECT_EQ(s.uiSize, 2);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The window is centred for a width of 510: on a screen 1920 wide, x becomes (1920 - 510) / 2
    // = 705. A screen no wider than 510 gives 100 instead, since centring would yield zero or
    // less.
    EXPECT_EQ(s.x, screen.width() > 510 ? (screen.width() - 510) / 2 : 100);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], InterfaceChange::Theme);

    // A second reset serves as the expected result. The path, the update date and the custom
    // timestamp are copied from s, so the comparison says nothing about those three.
    AppSettings reset;
    ResetSettings(reset, false, {screen.width(), screen.height()});
    reset.settingsFilePath = s.settingsFilePath;
    reset.updateDate = s.updateDate;
    reset.customTimestamp = s.customTimestamp;
    EXPECT_EQ(Snapshot(s), Snapshot(reset));
}

TEST_F(PreferencesDialogTest, DefaultsWithTheSameLookChangesNothingInTheWindow)
{
    auto d = Make();
    answerYes = true;
    d->DefaultsButton()->click();
    ASSERT_EQ(applied.size(), 1u);
    // The settings already had the reset look, so the hook is called but told that nothing has
    // changed.
    EXPECT_EQ(applied[0], InterfaceChange::None);
}

TEST_F(PreferencesDialogTest, EscapeAndCloseDiscard)
{
    s.imageContrast = 3;
    auto d = Make();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    R<SpinRow>(*d, "Adjustment", "Image Contrast").Spin()->setValue(50);
    // Escape has to act like Cancel. The 50 in the spin box is dropped, nothing is saved, and the
    // hook for the interface is not called at all.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(s.imageContrast, 3);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(applied.empty());
}

TEST_F(PreferencesDialogTest, StartPageOfEachOpeningAndOneDialogAtATime)
{
    QWidget owner;
    owner.resize(510, 260);
    // Mid-screen, where the dialog centred over it stays on the screen.
    owner.move(QGuiApplication::primaryScreen()->availableGeometry().center() - QPoint(255, 130));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    PreferencesDialog* first = OpenPreferencesDialog(open, &owner, s, formats, themes, hooks, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->CurrentPage(), 3);
    EXPECT_EQ(first->Header()->text(), QStringLiteral("Output"));
    EXPECT_EQ(first->PageList()->currentRow(), 3);
    EXPECT_EQ(open, first);
    EXPECT_TRUE(first->isModal() || first->windowModality() != Qt::NonModal);
    // A second request while a dialog is open returns the same dialog and leaves it on page 3. The
    // page asked for here is ignored, so the user's place is not lost.
    EXPECT_EQ(OpenPreferencesDialog(open, &owner, s, formats, themes, hooks, 0), first);
    EXPECT_EQ(first->CurrentPage(), 3);

    QSignalSpy destroyed(first, &QObject::destroyed);
    first->CancelButton()->click();
    EXPECT_EQ(open, nullptr);  // at once, before the dialog is gone
    // Delivers the deferred deletion at once. No event loop is running in the test, so the closed
    // dialog would otherwise stay alive and the signal would not be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed.count(), 1);
    EXPECT_EQ(open, nullptr);

    // The new dialog starts on the page it is given and does not remember page 3 of the one
    // before.
    PreferencesDialog* second = OpenPreferencesDialog(open, &owner, s, formats, themes, hooks, 0);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(second->CurrentPage(), 0);
    EXPECT_EQ(second->Header()->text(), QStringLiteral("General"));
    // Real keyboard focus depends on the window system having activated the window. The dialog's
    // own focusWidget also names the page list when the window is not active, so either answer is
    // accepted.
    EXPECT_TRUE(second->PageList()->hasFocus() || QApplication::focusWidget() == second->PageList() ||
                second->PageList() == second->focusWidget());
    const QPoint centre = owner.frameGeometry().center();
    // The horizontal and vertical distances are added up, and a total of 40 pixels is allowed so
    // that window frames do not upset the test.
    EXPECT_LE((second->frameGeometry().center() - centre).manhattanLength(), 40);
}

TEST_F(PreferencesDialogTest, EveryPageIsReachedByTabInReadingOrder)
{
    // These settings open or enable rows that would otherwise be closed or disabled, so that Tab
    // can stop at them.
    s.doImageResize = 1;
    s.doImageRotation = 1;
    s.doImageThreshold = 1;
    s.doFrame = 1;
    // The text and the picture panel are never open together, so the walk is made once for each of
    // them.
    for (int watermark : {1, 2}) {
        s.doWatermark = watermark;
        auto d = Make();
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        for (int page = 0; page < PageCount; ++page) {
            SCOPED_TRACE(page);
            d->ShowPreferencesPage(page);
            const auto chain = test::TabChain(d.get(), d->PageList());
            // At least one control of the page must lie between the page list and the three
            // buttons, which makes five stops.
            ASSERT_GE(chain.size(), 5u);
            EXPECT_EQ(chain.front().widget, d->PageList());
            EXPECT_EQ(chain[chain.size() - 3].widget, d->DefaultsButton());
            EXPECT_EQ(chain[chain.size() - 2].widget, d->OkButton());
            EXPECT_EQ(chain.back().widget, d->CancelButton());
            // The page's own controls, between the page list and the buttons.
            EXPECT_EQ(test::ReadingOrderBreak({chain.begin() + 1, chain.end() - 3}), "");
            // Every shown row's control is in the chain.
            for (const auto& row : d->Rows()) {
                if (!row->Control()->isVisibleTo(d.get()) || !row->Control()->isEnabled() || row->Page() != page) continue;
                const bool reached = std::any_of(chain.begin(), chain.end(), [&](const test::TabStop& t) {
                    // Some controls are made of several widgets, and the one that takes the focus
                    // may be a child of the row's control. Such a child counts as reaching the
                    // row.
                    return t.widget == row->Control() || row->Control()->isAncestorOf(t.widget);
                });
                EXPECT_TRUE(reached) << row->Row().label;
            }
        }
    }
}

TEST_F(PreferencesDialogTest, TheWheelScrollsThePageUnlessTheListHasTheFocus)
{
    s.doImageResize = 1;
    auto d = Make(static_cast<int>(PageIndex::Transform));
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    QScrollArea* page = d->ScrollerOf(PageIndex::Transform);
    ASSERT_NE(page, nullptr);
    QComboBox* list = R<ListRow>(*d, "Transform", "Image Resize Algorithm").Combo();
    const int index = list->currentIndex();
    // As the application hands a wheel event from the screen on: to each
    // parent in turn while the one below leaves it unaccepted.
    const auto wheel = [&](QWidget* target) {
        const QPoint global = target->mapToGlobal(QPoint(target->width() / 2, target->height() / 2));
        // The loop stops at the first widget that accepts the event. If a list without focus
        // accepted it, the scroll area above would never see it and the page would not move.
        for (QWidget* w = target; w; w = w->parentWidget()) {
            const QPointF at = w->mapFromGlobal(QPointF(global));
            // A vertical angle of -120 is one notch of the wheel towards the user, which scrolls
            // down or selects the next entry.
            QWheelEvent event(at, QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &event);
            if (event.isAccepted()) return;
        }
    };
    // Puts the focus somewhere else first, so that the list under the wheel certainly does not
    // have it.
    d->PageList()->setFocus();
    ASSERT_EQ(page->verticalScrollBar()->value(), 0);
    wheel(list);
    EXPECT_EQ(list->currentIndex(), index);
    EXPECT_GT(page->verticalScrollBar()->value(), 0);
    // A spin box without the focus passes the wheel on too.
    const int scrolled = page->verticalScrollBar()->value();
    page->verticalScrollBar()->setValue(0);
    SettlingSpinBox* spin = R<SpinRow>(*d, "Adjustment", "Image Brightness").Spin();
    const int brightness = spin->value();
    wheel(spin);
    EXPECT_EQ(spin->value(), brightness);

    // Focused, the list takes the wheel; and a click alone does not give the focus by wheel.
    EXPECT_EQ(list->focusPolicy(), Qt::StrongFocus);
    list->setFocus();
    // The window system may grant the focus a little later, so the test waits for it before it
    // sends the wheel event.
    ASSERT_TRUE(test::WaitUntil([&] { return list->hasFocus(); }));
    page->verticalScrollBar()->setValue(scrolled);
    wheel(list);
    // One notch moves the selection by one entry.
    EXPECT_EQ(list->currentIndex(), index + 1);
}

// Return anywhere in the dialog is OK, the desktop's way with a default
// button; a focused button takes Return for itself.
TEST_F(PreferencesDialogTest, ReturnActsAsOkUnlessAButtonHasTheFocus)
{
    auto d = Make(static_cast<int>(PageIndex::Advanced));
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    QLineEdit* mask = R<TextRow>(*d, "Advanced", "Filename Mask").Edit();
    mask->setFocus();
    // Selecting the old mask makes the typed text replace it instead of being added to it.
    mask->selectAll();
    QTest::keyClicks(mask, QStringLiteral("%filename%_x.%ext%"));
    // The key goes to the text field, not to a button. The dialog must still be accepted and the
    // newly typed text stored and saved.
    QTest::keyClick(mask, Qt::Key_Return);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(s.filenameMask, QStringLiteral("%filename%_x.%ext%"));

    auto e = Make();
    e->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
    e->CancelButton()->setFocus();
    QTest::keyClick(e->CancelButton(), Qt::Key_Return);
    EXPECT_EQ(e->result(), QDialog::Rejected);
    // The one save belongs to the first dialog. Return on the focused Cancel button must not fall
    // through to the default button and cause a second.
    EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace quorvel
