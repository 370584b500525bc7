// Every window and page, laid out under the application's font and the
// screen's scale: no text cut by its box, its parent or a control above it,
// and no two controls on top of each other. The ctest entries run this at
// QT_SCALE_FACTOR 1.5 and 2 and under the GTK platform theme as well.

#include "core/message_catalogue.h"
#include "gui/font_fit.h"
#include "gui/preferences_dialog.h"
#include "gui/small_dialogs.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace quorvel::test {

namespace {

// Decides which widgets are checked at all. A label without text is left out, and so is one that
// shows only a picture, since its text is empty too.
bool IsControl(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// The part of a control its text (or icon) is drawn in, in its own coordinates,
// and the size that content needs.
struct Content {
    QRect box;
    // FitProblems compares with "greater than", so a side of 0 makes no demand, and neither does a
    // default QSize, which is -1x-1.
    QSize needed;
};

// The mnemonic flag keeps an "&" that marks an Alt letter from adding width. Line breaks in the
// text are honoured, so a two-line text asks for the height of two lines.
QSize TextSize(const QWidget* w, const QString& text)
{
    return w->fontMetrics().size(Qt::TextShowMnemonic, text);
}

// Asks the widget's own style where the content goes, through an option filled in by hand. The
// widget must have passed IsControl: the last cast takes whatever is left for a button, and any
// other widget would give a null pointer there. Check boxes, radio buttons and push buttons are
// buttons as well, so they have to be tried before that general case.
Content ContentOf(const QWidget* w)
{
    QStyle* style = w->style();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        QSize need = TextSize(w, label->text());
        // Wrapped text breaks at whatever width the label has, so only the height for that width
        // counts. The margins come off because the box it is compared with, contentsRect, leaves
        // them out as well.
        if (label->wordWrap()) need = QSize(0, label->heightForWidth(label->width()) - label->contentsMargins().top() -
                                                     label->contentsMargins().bottom());
        return {label->contentsRect(), need};
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->rect();
        // A field without a frame gets line width 0, so that no border is reckoned in where none
        // is drawn.
        opt.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        opt.state |= QStyle::State_Sunken;
        // The text margins are set on the field itself and are not part of the option, so they are
        // taken off the style's rectangle here.
        QRect r = style->subElementRect(QStyle::SE_LineEditContents, &opt, edit).marginsRemoved(edit->textMargins());
        // Only the height is demanded, as a text longer than the field scrolls sideways in it.
        return {r, QSize(0, edit->fontMetrics().height())};
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.rect = combo->rect();
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        opt.currentText = combo->currentText();
        opt.iconSize = combo->iconSize();
        opt.subControls = QStyle::SC_All;
        const QRect r = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        int need = combo->fontMetrics().height();
        // A single item with an icon is enough to raise the need. With a line height of 14 and
        // icons 16 high the field must offer 16, and with a line height of 20 it stays at 20.
        for (int i = 0; i < combo->count(); ++i) {
            if (!combo->itemIcon(i).isNull()) need = std::max(need, combo->iconSize().height());
        }
        return {r, QSize(0, need)};
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(check);
        opt.rect = check->rect();
        opt.text = check->text();
        const QSize need = check->text().isEmpty() ? QSize() : TextSize(w, check->text());
        return {style->subElementRect(QStyle::SE_CheckBoxContents, &opt, check), need};
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(radio);
        opt.rect = radio->rect();
        opt.text = radio->text();
        return {style->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio), TextSize(w, radio->text())};
    }
    if (const auto* push = qobject_cast<const QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(push);
        opt.rect = push->rect();
        opt.text = push->text();
        opt.icon = push->icon();
        opt.iconSize = push->iconSize();
        QSize need = TextSize(w, push->text());
        if (!push->icon().isNull()) {
            const QSize icon = push->iconSize();
            // Icon and text stand side by side, 4 pixels apart: a 16x16 icon with a 50x14 text
            // needs 70x16. Without text the gap and the text's height drop out, which leaves
            // 16x16.
            need = QSize(need.width() + icon.width() + (push->text().isEmpty() ? 0 : 4),
                         std::max(push->text().isEmpty() ? 0 : need.height(), icon.height()));
        }
        return {style->subElementRect(QStyle::SE_PushButtonContents, &opt, push), need};
    }
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    // Tool buttons show their icon only here.
    return {button->rect(), button->icon().isNull() ? QSize() : button->iconSize()};
}

// Where a control is seen: a label only where its text lies, others whole.
QRect Footprint(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        const Content c = ContentOf(w);
        // A wrapped label reports a needed width of 0, which would give an empty footprint, so its
        // whole box is taken instead.
        const QSize text = label->wordWrap() ? c.box.size() : c.needed;
        // A left-aligned text of 40x14 in a box of 200x15 covers only the 40 pixels at the left,
        // and another control may lie over the rest. The size is bounded by the box because text
        // too large for it is reported by the size check in FitProblems and should not show up
        // again as an overlap.
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), text.boundedTo(c.box.size()), c.box);
    }
    return w->rect();
}

// Describes a widget by its class and what it shows. TabChain compares these strings between two
// dialogs, so they must not depend on anything that differs from one instance to the next, such as
// an address. A button without text goes by its tool tip.
QString Name(const QWidget* w)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text().isEmpty() ? button->toolTip() : button->text();
    else if (!w->accessibleName().isEmpty()) text = w->accessibleName();
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), text);
}

// The clip a control's drawing gets from its ancestors, in the window's
// coordinates; a scrolled area clips by design, so it ends the walk.
std::optional<QRect> CutByAncestor(const QWidget* w, const QRect& footprint, const QWidget* window, QString& by)
{
    // Everything is mapped to the window's coordinates first, so that ancestors at different
    // depths can be compared with the same rectangle.
    const QRect inWindow(w->mapTo(window, footprint.topLeft()), footprint.size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        // The content of a scroll area is a child of its viewport, and the viewport is a child of
        // the area. The walk therefore ends when p is the viewport, after the scrolled content
        // widget itself has been checked: a control must still fit into that widget, only not into
        // the visible part of it.
        if (p->parentWidget() && qobject_cast<const QAbstractScrollArea*>(p->parentWidget())) return std::nullopt;
        const QRect parentRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (!parentRect.contains(inWindow)) {
            by = Name(p) + QStringLiteral(" ") + p->objectName();
            return parentRect;
        }
    }
    return std::nullopt;
}

// The footprint in the window's coordinates, as far as the ancestors let it be seen.
QRect SeenFootprint(const QWidget* w, const QWidget* window)
{
    // Unlike CutByAncestor, this walk goes on through scroll areas. A control scrolled out of view
    // ends up as a null rectangle, which intersects nothing, so it cannot be said to overlap a
    // control outside the area.
    QRect seen(w->mapTo(window, Footprint(w).topLeft()), Footprint(w).size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        seen &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return seen;
}

// Finds parts of a larger control, such as the line edit within an editable combo box. Left in the
// list, the part would be reported as overlapping the control it belongs to.
bool InsideControl(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (IsControl(p) || qobject_cast<const QComboBox*>(p)) return true;
    }
    return false;
}

}  // namespace

// What is cut or covered among the visible controls of `window`.
QStringList FitProblems(QWidget* window)
{
    QStringList problems;
    std::vector<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show if the window did, so hidden panels drop
        // out whether or not the window itself is on the screen.
        if (!w->isVisibleTo(window) || !IsControl(w) || InsideControl(w, window)) continue;
        controls.push_back(w);
    }
    // A toolbar that hides buttons behind its overflow shows this one.
    for (const QWidget* w : window->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        if (w->isVisibleTo(window)) problems << QStringLiteral("a toolbar hides buttons behind its overflow");
    }
    for (QWidget* w : controls) {
        // This button is a tool button and so got into the list too, but its mere presence has
        // been reported above.
        if (w->objectName() == QLatin1String("qt_toolbar_ext_button")) continue;
        const Content c = ContentOf(w);
        // One side too small is enough. A field that needs 0x18 and has 120x16 is reported for its
        // height, while its width of 0 asks for nothing.
        if (c.needed.height() > c.box.height() || c.needed.width() > c.box.width()) {
            problems << QStringLiteral("%1 cut: needs %2x%3, has %4x%5")
                            .arg(Name(w))
                            .arg(c.needed.width())
                            .arg(c.needed.height())
                            .arg(c.box.width())
                            .arg(c.box.height());
        }
        QString by;
        // The check above sets the content against the control's own box. This one finds a control
        // that is large enough itself but reaches beyond a container around it.
        if (CutByAncestor(w, Footprint(w), window, by)) problems << Name(w) + QStringLiteral(" cut by its parent ") + by;
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        // Starting after i takes each pair once and never sets a control against itself. Controls
        // that only touch do not count: one covering columns 0 to 9 and one starting at 10 share
        // no pixel.
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const QWidget* a = controls[i];
            const QWidget* b = controls[j];
            if (SeenFootprint(a, window).intersects(SeenFootprint(b, window))) problems << Name(a) + QStringLiteral(" overlaps ") + Name(b);
        }
    }
    return problems;
}

namespace {

// A picture of each window for the record, when QUORVEL_FIT_SHOTS names a folder.
void KeepShot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUORVEL_FIT_SHOTS");
    // With the variable unset or empty no picture is taken and no folder is made.
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

std::string Join(const QStringList& problems)
{
    return problems.join(QStringLiteral("\n  ")).toStdString();
}

// The application's font for one case: its size (0: as it is) and whether
// its condensed face is taken, whose line is as tall as the normal face's in
// less width (the way a face of a tall line fits where its width does).
struct FontCase {
    int points = 0;
    bool condensed = false;
};

void PrintTo(const FontCase& c, std::ostream* os)
{
    *os << c.points << (c.condensed ? " pt condensed" : " pt");
}

// The application's font for one case; the old one comes back at the end.
class FontFit : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override
    {
        saved_ = QApplication::font();
        QFont f = saved_;
        if (GetParam().points > 0) f.setPointSize(GetParam().points);
        if (GetParam().condensed) f.setStretch(QFont::Condensed);
        if (f != saved_) QApplication::setFont(f);
    }
    void TearDown() override { QApplication::setFont(saved_); }
    QString Case(const char* what) const
    {
        return QStringLiteral("%1-%2pt-x%3")
            .arg(QLatin1String(what))
            .arg(QApplication::font().pointSize())
            .arg(qApp->devicePixelRatio());
    }

private:
    QFont saved_;
};

}  // namespace

TEST_P(FontFit, MainWindow)
{
    for (int uiSize = 0; uiSize <= 4; ++uiSize) {
        WindowFixture f(uiSize);
        MainWindow& w = f.Build();
        w.InitMainWindow();
        w.InputField()->setText(QStringLiteral("/home/artist/images/typography.png"));
        // Layout changes arrive as events. Measured before these are handled, the controls could
        // still have their old places.
        QApplication::processEvents();
        KeepShot(&w, Case("main") + QStringLiteral("-ui%1").arg(uiSize));
        const QStringList problems = FitProblems(&w);
        EXPECT_TRUE(problems.isEmpty()) << "UI Size " << uiSize << ":\n  " << Join(problems);
    }
}

TEST_P(FontFit, PreferencesPagesAndPanels)
{
    static FormatTable formats;
    // The table is static and outlives a single font case, so the check keeps the second case from
    // building the formats into it again.
    if (formats.output.empty()) {
        BuildInputFormats(formats);
        BuildOutputFormats(formats);
    }
    TempDir dir;
    AppSettings s;
    ResetSettings(s, false, {1920, 1080});
    // The settings path lies in the temporary folder, away from the user's own configuration.
    s.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    PreferencesHooks hooks;
    // The hooks answer at once and do nothing else, so the test cannot wait on a question, write
    // settings or rebuild an interface that is not there.
    hooks.askQuestion = [](const QString&, const QString&) { return false; };
    hooks.save = [](const AppSettings&) { return true; };
    hooks.applyInterfaceChange = [](InterfaceChange) {};
    PreferencesDialog d(s, formats, {{QStringLiteral("handdrawn"), QStringLiteral("Hand Drawn")}}, hooks, 0);
    d.FillPreferences();
    d.show();
    for (int page = 0; page < PageCount; ++page) {
        d.ShowPreferencesPage(page);
        const PreferencesPage& table = PreferencesPages()[static_cast<size_t>(page)];
        // One case per panel, the others hidden; a page without panels once.
        const size_t cases = std::max<size_t>(1, table.panels.size());
        for (size_t i = 0; i < cases; ++i) {
            for (size_t j = 0; j < table.panels.size(); ++j) {
                QWidget* panel = d.Panel(static_cast<PageIndex>(page), QLatin1String(table.panels[j].name));
                QWidget* shown = d.ScrollerOf(static_cast<PageIndex>(page), QLatin1String(table.panels[j].name));
                // A panel may sit in a scroller of its own, and then the scroller is what takes up
                // room on the page, so both are switched together. For a panel without one,
                // ScrollerOf gives null and the panel stands in for it.
                if (!shown) shown = panel;
                shown->setVisible(i == j);
                panel->setVisible(i == j);
            }
            QApplication::processEvents();
            // On a page without panels the single round has i at 0 while the list is empty, so
            // panels[i] may be read only after this check.
            const QString name = table.panels.empty() ? QString() : QLatin1String(table.panels[i].name);
            KeepShot(&d, Case("preferences") + u'-' + QLatin1String(table.name) + u'-' + name);
            const QStringList problems = FitProblems(&d);
            EXPECT_TRUE(problems.isEmpty()) << table.name << " " << name.toStdString() << ":\n  " << Join(problems);
        }
    }
}

TEST_P(FontFit, SmallDialogs)
{
    // Declared before the dialogs, the owner is destroyed after them and outlives the stack
    // objects that were given a pointer to it.
    QWidget owner;
    owner.resize(510, 260);
    QPixmap banner(360, 40);
    banner.fill(Qt::darkBlue);
    const DialogActions actions;
    AboutDialog about(banner, actions, &owner);
    ConverterSearchDialog search(actions, &owner);
    UninstallDialog uninstall(actions);
    const std::pair<QDialog*, const char*> dialogs[] = {{&about, "about"}, {&search, "search"}, {&uninstall, "uninstall"}};
    for (const auto& [dialog, name] : dialogs) {
        dialog->show();
        QApplication::processEvents();
        KeepShot(dialog, Case(name));
        const QStringList problems = FitProblems(dialog);
        EXPECT_TRUE(problems.isEmpty()) << name << ":\n  " << Join(problems);
        dialog->hide();
    }
}

namespace {

// The widgets Tab visits, in its order, by what they show.
QStringList TabChain(QWidget* dialog)
{
    QStringList chain;
    QWidget* w = dialog;
    // The focus chain is a ring that leads back to the dialog, where the walk ends. The limit of
    // 2000 steps keeps the test from hanging should the ring never come back to it.
    for (int guard = 0; guard < 2000; ++guard) {
        w = w->nextInFocusChain();
        if (w == dialog) break;
        // The ring also holds widgets that are hidden or take no focus from Tab. A user never
        // lands on those, so they are passed over.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog)) chain << Name(w);
    }
    return chain;
}

}  // namespace

// Each dialog opened over a window anywhere on the screen lies on the screen's
// free area, its text still whole; one that fits is centred over its owner.
TEST_P(FontFit, DialogsStayOnTheScreen)
{
    static FormatTable formats;
    if (formats.output.empty()) {
        BuildInputFormats(formats);
        BuildOutputFormats(formats);
    }
    TempDir dir;
    AppSettings s;
    ResetSettings(s, false, {1920, 1080});
    s.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    PreferencesHooks hooks;
    hooks.askQuestion = [](const QString&, const QString&) { return false; };
    hooks.save = [](const AppSettings&) { return true; };
    hooks.applyInterfaceChange = [](InterfaceChange) {};
    const std::vector<ThemeEntry> themes{{QStringLiteral("handdrawn"), QStringLiteral("Hand Drawn")}};
    QPixmap banner(360, 40);
    banner.fill(Qt::darkBlue);
    const DialogActions actions;
    // The available geometry leaves out what the desktop keeps for itself, such as a task bar, so
    // a dialog under one would count as off the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // What Tab visits in dialogs that need no scrolling, to compare with.
    PreferencesDialog plain(s, formats, themes, hooks, 0);
    plain.FillPreferences();
    // The dialog need not be shown for this, because TabChain asks for visibility relative to the
    // dialog.
    const QStringList plainChain = TabChain(&plain);

    QWidget owner;
    owner.resize(510, 260);
    // The owner is 510x260, so half of it is 255x130. From the bottom right corner only 509 and
    // 259 are taken, since QRect counts that corner as the last pixel: with columns 0 to 1919 the
    // owner starts at 1410 and covers exactly the last 510.
    const std::pair<const char*, QPoint> places[] = {
        {"centre", screen.center() - QPoint(255, 130)},
        {"top left", screen.topLeft()},
        {"bottom right", screen.bottomRight() - QPoint(509, 259)},
    };
    for (const auto& [where, at] : places) {
        owner.move(at);
        owner.show();
        // The dialogs are placed by where the owner is, so its own position has to be settled
        // before they open.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        QPointer<PreferencesDialog> open;
        // A QPointer turns null when its dialog is deleted, so a dialog that has gone fails the
        // assertion below instead of being read through a dangling pointer.
        QPointer<QDialog> dialogs[] = {OpenPreferencesDialog(open, &owner, s, formats, themes, hooks, 0),
                                       OpenAboutDialog(banner, actions, &owner),
                                       OpenConverterSearchDialog(actions, &owner)};
        for (QPointer<QDialog>& dialog : dialogs) {
            ASSERT_TRUE(dialog);
            QApplication::processEvents();
            const std::string name = std::string(where) + " " + dialog->metaObject()->className();
            // The frame geometry takes in the title bar and borders where the platform draws them,
            // so these must lie on the screen as well.
            const QRect frame = dialog->frameGeometry();
            EXPECT_TRUE(screen.contains(frame)) << name << ": " << frame.x() << "," << frame.y() << " "
                                                << frame.width() << "x" << frame.height() << " on " << screen.width()
                                                << "x" << screen.height();
            const QStringList problems = FitProblems(dialog);
            EXPECT_TRUE(problems.isEmpty()) << name << ":\n  " << Join(problems);
            // The presence of this scroller marks a dialog that did not fit the free area. Such a
            // dialog is excused from the centring check.
            const bool scrolls = dialog->findChild<QScrollArea*>(QStringLiteral("dialogScroller")) != nullptr;
            // Only the first entry is the preferences dialog, the one whose Tab order was
            // recorded. Putting its content into a scroller must not change that order.
            if (dialog == dialogs[0]) {
                KeepShot(dialog, Case("on-screen-preferences") + u'-' + QString::fromLatin1(where).replace(u' ', u'-'));
                EXPECT_EQ(Join(TabChain(dialog)), Join(plainChain)) << name;
            }
            // Centred as ever where the screen leaves room for it.
            if (QLatin1String(where) == QLatin1String("centre") && !scrolls) {
                // The distance is the sum of both directions, so 2 across and 2 down passes while
                // 3 and 2 does not. The slack takes up the rounding when odd sizes are halved.
                EXPECT_LE((frame.center() - owner.frameGeometry().center()).manhattanLength(), 4) << name;
            }
            dialog->close();
        }
        QApplication::processEvents();
        owner.hide();
    }
}

// Growing keeps what touched touching and what was apart apart.
TEST(FontGrowth, NeighboursStayNeighbours)
{
    for (double k : {1.0, 1.07, 1.43, 1.5, 2.0}) {
        // The label covers rows 5 to 19 and the field starts at 20, so they touch, while the
        // button starts 4 columns after the field ends. Rounding position and height apart would
        // break this: at 1.43 the label would start at 7 and be 21 high, ending before row 28, yet
        // the field would start at 29.
        const QRect label = Grown(QRect(10, 5, 350, 15), k);
        const QRect field = Grown(QRect(10, 20, 350, 20), k);
        const QRect beside = Grown(QRect(364, 19, 24, 24), k);
        EXPECT_EQ(label.bottom() + 1, field.top()) << k;
        EXPECT_LT(field.right(), beside.left()) << k;
        // The cast drops the fraction, so at 1.43 a height of 28.6 may come out as 28 but no less.
        EXPECT_GE(field.height(), static_cast<int>(20 * k)) << k;
    }
    EXPECT_EQ(Grown(QRect(10, 5, 350, 15), 1.0), QRect(10, 5, 350, 15));
}

// A run under the GTK platform theme must have it: its font, not Qt's own default.
TEST(FontFitTheme, TheRequestedPlatformThemeIsTheOneInUse)
{
    // Qt goes on without an error when a platform theme cannot be loaded, so the other tests could
    // all pass under the wrong font unnoticed.
    if (qEnvironmentVariable("QT_QPA_PLATFORMTHEME") != QLatin1String("gtk3")) GTEST_SKIP() << "no GTK theme asked for";
    EXPECT_NE(QApplication::font().family(), QStringLiteral("Sans Serif")) << "the GTK theme did not load";
}

// 0: the platform's own font (its theme's, or Qt's default).
INSTANTIATE_TEST_SUITE_P(Fonts, FontFit,
                         ::testing::Values(FontCase{}, FontCase{14}, FontCase{10, true}, FontCase{12, true},
                                           FontCase{14, true}, FontCase{16, true}),
                         [](const auto& info) {
                             const FontCase& c = info.param;
                             if (c.points == 0) return std::string("Default");
                             return (c.condensed ? "Condensed" : "Points") + std::to_string(c.points);
                         });

}  // namespace quorvel::test
