/*
 * Checks the main window's sizes and positions in two ways: as arithmetic on plain rectangles and
 * records, and on a real window opened through WindowFixture. The rule tests run tables of cases
 * through functions such as LayoutFor, PlaceStoredWindow and StoreClosingWindow and need no
 * widget. The window tests change the fixture's settings before Open() builds the window, then
 * wait with the QTRY macros, since resizes and state changes can arrive through the event loop.
 * Both halves rest on the same figures, so a changed margin or minimum has to be changed in both.
 */
#include "gui/main_window.h"
#include "gui/window_rules.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

using namespace quorvel;
using quorvel::test::WindowFixture;

// The three horizontal figures follow the window width: the field gets width - 160, its button
// starts at width - 146 and the convert button at width - 110. For 800 that gives 640, 654 and
// 690.
TEST(LayoutRules, FieldsButtonsAndContainerFollowTheWidth)
{
    const BarHeights bars{.menu = 22, .toolbar = 40, .status = 20};
    const struct { int w; int field; int buttonX; int convertX; } cases[] = {
        {510, 350, 364, 400}, {800, 640, 654, 690}, {1000, 840, 854, 890}};
    for (const auto& c : cases) {
        const MainLayout l = LayoutFor(QSize(c.w, 260), bars);
        EXPECT_EQ(l.fieldWidth, c.field) << c.w;
        EXPECT_EQ(l.fieldButtonX, c.buttonX) << c.w;
        EXPECT_EQ(l.convertX, c.convertX) << c.w;
        // The container starts below menu and toolbar, at 22 + 40 = 62, and keeps 138 pixels once
        // the three bars and the 40-pixel notice band are taken off 260.
        EXPECT_EQ(l.container, QRect(0, 62, c.w, 260 - 22 - 40 - 20 - 40)) << c.w;
        EXPECT_EQ(l.fieldButtonY, (std::array<int, 3>{19, 59, 99}));
        // The notice sits between the container and the status bar.
        EXPECT_GT(l.notice.top(), l.container.bottom());
        EXPECT_LE(l.notice.bottom(), 260 - bars.status);
    }
}

TEST(LayoutRules, RowsFollowTheFontAndGiveTheCoordinatesAtTheDefault)
{
    const MainRows d = RowsFor({});
    EXPECT_EQ(d.fields, (std::array<QRect, 3>{QRect(10, 20, 350, 20), QRect(10, 60, 350, 21), QRect(10, 100, 350, 21)}));
    EXPECT_EQ(d.fieldButtonY, (std::array<int, 3>{19, 59, 99}));
    EXPECT_EQ(d.convertY, 20);
    // The last field ends at 100 + 21 = 121, so 124 leaves three pixels under it and still fits
    // the 138-pixel container that the default bars leave.
    EXPECT_EQ(d.contentHeight, 124);
    EXPECT_EQ(d.noticeBand, 40);
    // A 14-point font: each label ends where its field starts, each row below the last.
    const MainRows big = RowsFor({.textHeight = 23, .editHeight = 26, .listHeight = 26});
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GE(big.labels[i].height(), 23);
        // QRect::bottom() is top + height - 1, so adding 1 gives the first pixel row under the
        // label.
        EXPECT_EQ(big.labels[i].bottom() + 1, big.fields[i].top());
        EXPECT_GE(big.fields[i].height(), 26);
        if (i > 0) {
            EXPECT_GT(big.labels[i].top(), big.fields[i - 1].bottom());
        }
        EXPECT_GE(big.fieldButtonY[i], big.fields[i].top() - 2);
    }
    EXPECT_GT(big.contentHeight, big.fields[2].bottom());
    EXPECT_GT(FixedWindowHeight({.menu = 30, .toolbar = 46, .status = 27}, big), 260);
}

TEST(LayoutRules, HeightIsFixedUnlessALargeToolbarNeedsMore)
{
    EXPECT_EQ(FixedWindowHeight({.menu = 22, .toolbar = 40, .status = 20}), 260);
    EXPECT_EQ(FixedWindowHeight({.menu = 0, .toolbar = 0, .status = 0}), 260);
    // 64-pixel icons: the output-format list would leave the container.
    const BarHeights big{.menu = 22, .toolbar = 74, .status = 20};
    // At 260 the container would keep only 260 - 22 - 74 - 20 - 40 = 104 pixels, while the last
    // list ends at 121, so the window has to grow.
    const int h = FixedWindowHeight(big);
    EXPECT_GT(h, 260);
    EXPECT_GE(LayoutFor(QSize(510, h), big).container.height(), 121);
}

TEST(GeometryRules, StoredRectangleMeetingNoScreenIsCentred)
{
    const QRect primary(0, 0, 1920, 1080);
    const std::vector<QRect> screens{primary, QRect(1920, 0, 1280, 1024)};
    const struct { QRect stored; QRect expected; } cases[] = {
        {QRect(100, 100, 510, 260), QRect(100, 100, 510, 260)},
        {QRect(2000, 50, 510, 260), QRect(2000, 50, 510, 260)},       // on the second screen
        {QRect(1800, 900, 510, 260), QRect(1800, 900, 510, 260)},     // partly visible
        {QRect(5000, 100, 510, 260), QRect(705, 410, 510, 260)},      // a screen that is gone
        {QRect(-3000, -3000, 510, 260), QRect(705, 410, 510, 260)},
    };
    // A rectangle that meets a screen stays as stored, even when it hangs over an edge. One that
    // meets none keeps its size and is centred on the primary screen: (1920 - 510) / 2 = 705 and
    // (1080 - 260) / 2 = 410.
    for (const auto& c : cases) EXPECT_EQ(PlaceStoredWindow(c.stored, screens, primary), c.expected) << c.stored.x();
}

// A dialog moves only as far as it must to stay on the screen's free area;
// one larger than that area is cut to it, and its content scrolls.
TEST(GeometryRules, DialogsMoveOnlyAsFarAsTheScreenNeeds)
{
    const QRect screen(0, 30, 853, 653);  // a panel above
    const struct { QRect wanted; QRect expected; } cases[] = {
        {QRect(100, 100, 600, 350), QRect(100, 100, 600, 350)},   // inside: where it was asked
        {QRect(0, 30, 853, 653), QRect(0, 30, 853, 653)},         // exactly the screen
        {QRect(-45, -45, 600, 350), QRect(0, 30, 600, 350)},      // off the top left
        {QRect(400, 500, 600, 350), QRect(253, 333, 600, 350)},   // off the bottom right
        {QRect(-19, 82, 890, 519), QRect(0, 82, 853, 519)},       // wider than the screen
        {QRect(-100, -100, 1000, 900), QRect(0, 30, 853, 653)},   // larger both ways
    };
    // The free area ends at x = 853 and y = 30 + 653 = 683, so a 600 x 350 dialog off the bottom
    // right moves to 853 - 600 = 253 and 683 - 350 = 333. The axes are independent: the 890-wide
    // case is cut to 853 but keeps y = 82.
    for (const auto& c : cases) EXPECT_EQ(KeepInside(c.wanted, screen), c.expected) << c.wanted.x() << "," << c.wanted.y();
    EXPECT_EQ(KeepInside(QRect(-5, -5, 10, 10), QRect()), QRect(-5, -5, 10, 10));  // no screen known

    const struct { QSize content; QSize room; QSize expected; } sizes[] = {
        {QSize(600, 350), QSize(853, 653), QSize(600, 350)},    // fits: no scroll bar
        {QSize(890, 519), QSize(849, 623), QSize(849, 535)},    // too wide: a bar below, room for it
        {QSize(500, 700), QSize(849, 623), QSize(516, 623)},    // too high: a bar beside
        {QSize(890, 615), QSize(849, 623), QSize(849, 623)},    // too wide, and the bar below makes it too high
        {QSize(1000, 900), QSize(849, 623), QSize(849, 623)},
    };
    // A bar takes 16 pixels from the other direction: 890 x 519 is cut to 849 wide and becomes 519
    // + 16 = 535 high. With 615 the sum is 631, more than 623, so both sides end at the room's
    // size.
    for (const auto& c : sizes) EXPECT_EQ(ScrolledSize(c.content, c.room, 16), c.expected) << c.content.width();
}

TEST(GeometryRules, ClosingWindowByState)
{
    struct Case {
        WindowState state;
        bool positionKnown;
        int8_t maximized;
        int x, y, width, height;
    };
    const Case cases[] = {
        {WindowState::Normal, true, 0, 30, 40, 700, 260},
        {WindowState::Normal, false, 0, 100, 100, 700, 260},  // the platform cannot tell positions
        {WindowState::Maximized, true, 1, 100, 100, 510, 260},
        {WindowState::Minimized, true, 0, 100, 100, 510, 260},
    };
    for (const Case& c : cases) {
        AppSettings s;
        ResetSettings(s, false);
        // The stored position and width differ from the closing window's 30, 40 and 700, so a kept
        // value can be told from a written one.
        s.isMaximized = 0;
        s.x = 100;
        s.y = 100;
        s.width = 510;
        s.height = 260;
        StoreClosingWindow(s, {.state = c.state, .framePosition = QPoint(30, 40), .inner = QSize(700, 260),
                               .positionKnown = c.positionKnown});
        EXPECT_EQ(s.isMaximized, c.maximized);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
    // Minimised keeps a stored maximised flag too.
    AppSettings s;
    ResetSettings(s, false);
    s.isMaximized = 1;
    StoreClosingWindow(s, {.state = WindowState::Minimized});
    EXPECT_EQ(s.isMaximized, 1);
}

TEST(GeometryRules, NoHistoryEmptiesRecentFolders)
{
    for (int history : {0, 1}) {
        AppSettings s;
        ResetSettings(s, false);
        s.outFoldersHistory = static_cast<int8_t>(history);
        s.recentOutFolders = QStringLiteral("/a/\t/b/");
        // Storing the closing window is what empties the list; the run with history 1 shows that
        // the list survives otherwise.
        StoreClosingWindow(s, {});
        EXPECT_EQ(s.recentOutFolders.isEmpty(), history == 0) << history;
    }
}

TEST(MainWindowLayout, SizeBoundsAndWidening)
{
    WindowFixture f;
    MainWindow& w = f.Open();
    EXPECT_EQ(w.minimumSize(), QSize(510, 260));
    EXPECT_EQ(w.maximumHeight(), 260);
    EXPECT_GE(w.maximumWidth(), 10000);
    EXPECT_EQ(w.size(), QSize(510, 260));
    // Waits until the layout has settled; the plain position checks below depend on it.
    QTRY_COMPARE(w.InputField()->width(), 350);
    EXPECT_EQ(w.FieldButton(0)->pos(), QPoint(364, 19));
    EXPECT_EQ(w.FieldButton(2)->pos(), QPoint(364, 99));
    EXPECT_EQ(w.ConvertButton()->pos(), QPoint(400, 20));

    // A height of 400 is over the fixed maximum, so only the width may take effect.
    w.resize(800, 400);
    QTRY_COMPARE(w.width(), 800);
    EXPECT_EQ(w.height(), 260) << "the height cannot change";
    for (QWidget* field : {static_cast<QWidget*>(w.InputField()), static_cast<QWidget*>(w.OutputFolderList()),
                           static_cast<QWidget*>(w.OutputFormatList())}) {
        EXPECT_EQ(field->width(), 640);
        EXPECT_EQ(field->x(), 10);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.FieldButton(i)->x(), 654);
    EXPECT_EQ(w.ConvertButton()->x(), 690);
    EXPECT_EQ(w.Container()->width(), 800);
    // Everything of the container stays inside it.
    EXPECT_LE(w.OutputFormatList()->geometry().bottom(), w.Container()->height());
    EXPECT_LE(w.ConvertButton()->geometry().bottom(), w.Container()->height());
    // Both values are under the minimum, so the window stops at 510 x 260.
    w.resize(300, 100);
    QTRY_COMPARE(w.width(), 510);
    EXPECT_EQ(w.height(), 260);
}

TEST(MainWindowLayout, LargeToolbarKeepsEveryFieldInSight)
{
    WindowFixture f(4);
    MainWindow& w = f.Open();
    QTRY_VERIFY(w.Container()->height() >= w.OutputFormatList()->geometry().bottom());
    EXPECT_GE(w.height(), 260);
    // The height may differ from 260 here, but it must still be fixed.
    EXPECT_EQ(w.minimumHeight(), w.maximumHeight());
}

TEST(MainWindowLayout, OpensWithTheStoredSize)
{
    WindowFixture f;
    f.settings.width = 720;
    f.settings.height = 260;
    MainWindow& w = f.Open();
    EXPECT_EQ(w.size(), QSize(720, 260));
    // 720 - 160 = 560, the same rule as in the layout tests.
    QTRY_COMPARE(w.InputField()->width(), 560);
    const ClosingWindow closing = w.ClosingState();
    EXPECT_EQ(closing.state, WindowState::Normal);
    EXPECT_EQ(closing.inner, QSize(720, 260));
}

TEST(MainWindowLayout, ClosingStateFollowsTheWindowState)
{
    WindowFixture f;
    MainWindow& w = f.Open();
    w.showMinimized();
    // The window system may apply a state change later, so ClosingState() is asked again until it
    // agrees.
    QTRY_COMPARE(w.ClosingState().state, WindowState::Minimized);
    w.showMaximized();
    QTRY_COMPARE(w.ClosingState().state, WindowState::Maximized);
    w.showNormal();
    QTRY_COMPARE(w.ClosingState().state, WindowState::Normal);
}

TEST(MainWindowLayout, StoredMaximisedOpensMaximised)
{
    WindowFixture f;
    f.settings.isMaximized = 1;
    MainWindow& w = f.Open();
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
}
