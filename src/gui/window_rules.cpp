/*
 * Computes window and dialog geometry as plain arithmetic on sizes and rectangles, keeping no
 * state of its own. RowsFor turns font measurements into row positions; LayoutFor and
 * FixedWindowHeight both take that result with the bar heights, so they agree only when given the
 * same values. The other functions place stored windows and dialogs on a screen, size scrolling
 * dialogs and write the closing geometry into the settings.
 */
#include "gui/window_rules.h"

#include <algorithm>

namespace quorvel {

MainRows RowsFor(const FieldMetrics& m)
{
    MainRows r;
    const int labelHeight = std::max(15, m.textHeight + 1);
    const int fieldHeights[3] = {std::max(20, m.editHeight), std::max(21, m.listHeight), std::max(21, m.listHeight)};
    // One pitch serves all three rows, taken from the taller list field: 15 + 21 + 4 = 40 by
    // default, 21 + 28 + 4 = 53 for a text height of 20 and a list height of 28.
    const int pitch = std::max(40, labelHeight + fieldHeights[1] + 4);
    for (size_t i = 0; i < 3; ++i) {
        const int top = 5 + static_cast<int>(i) * pitch;
        r.labels[i] = QRect(10, top, 350, labelHeight);
        r.fields[i] = QRect(10, top + labelHeight, 350, fieldHeights[i]);
        // The 24-pixel button centred on its field: 19, 59 and 99 at the default font.
        r.fieldButtonY[i] = r.fields[i].top() + (fieldHeights[i] - 24 + 1) / 2;
    }
    r.convertY = r.fields[0].top();
    // At the default font the format list ends at 121 and the Convert button at 120.
    r.contentHeight = std::max({124, r.fields[2].bottom() + 4, r.convertY + 104});
    r.noticeHeight = std::max(20, m.textHeight + 1);
    r.noticeBand = std::max(40, r.noticeHeight + 20);
    return r;
}

MainLayout LayoutFor(QSize inner, const BarHeights& bars, const MainRows& rows)
{
    const int w = inner.width();
    const int h = inner.height();
    MainLayout l;
    const int top = bars.menu + bars.toolbar;
    l.container = QRect(0, top, w, std::max(0, h - bars.menu - bars.toolbar - bars.status - rows.noticeBand));
    l.fieldWidth = std::max(0, w - 160);
    l.fieldButtonX = w - 146;
    l.fieldButtonY = rows.fieldButtonY;
    l.convertX = w - 110;
    // QRect::bottom() is top + height - 1, hence the + 1; the default 20-pixel notice starts 10
    // pixels into its 40-pixel band.
    l.notice = QRect(10, l.container.bottom() + 1 + (rows.noticeBand - rows.noticeHeight) / 2, 350, rows.noticeHeight);
    return l;
}

int FixedWindowHeight(const BarHeights& bars, const MainRows& rows)
{
    // The default rows need 124 + 40 = 164, so the window grows past 260 once the bars total more
    // than 96.
    return std::max(WindowHeight, bars.menu + bars.toolbar + bars.status + rows.contentHeight + rows.noticeBand);
}

QRect PlaceStoredWindow(const QRect& stored, const std::vector<QRect>& screens, const QRect& primary)
{
    for (const QRect& screen : screens) {
        if (screen.intersects(stored)) return stored;
    }
    QRect centred = stored;
    centred.moveCenter(primary.center());
    return centred;
}

QRect KeepInside(const QRect& wanted, const QRect& available)
{
    if (!available.isValid()) return wanted;
    // Cutting the size first means the moves below can satisfy both edges of a direction.
    QRect r(wanted.topLeft(), wanted.size().boundedTo(available.size()));
    if (r.right() > available.right()) r.moveRight(available.right());
    if (r.bottom() > available.bottom()) r.moveBottom(available.bottom());
    if (r.left() < available.left()) r.moveLeft(available.left());
    if (r.top() < available.top()) r.moveTop(available.top());
    return r;
}

QSize ScrolledSize(QSize content, QSize room, int scrollBar)
{
    bool across = content.width() > room.width();
    bool down = content.height() > room.height();
    // One scroll bar takes room the other direction may then lack.
    if (across && content.height() + scrollBar > room.height()) down = true;
    // Tests `down` after the line above may have set it; no further pass is needed, since `across`
    // can only change here when `down` is already true.
    if (down && content.width() + scrollBar > room.width()) across = true;
    return QSize(std::min(content.width() + (down ? scrollBar : 0), room.width()),
                 std::min(content.height() + (across ? scrollBar : 0), room.height()));
}

void StoreClosingWindow(AppSettings& s, const ClosingWindow& w)
{
    switch (w.state) {
    case WindowState::Maximized:
        s.isMaximized = 1;
        break;
    // The stored geometry and the maximized flag both stay as they were.
    case WindowState::Minimized:
        break;
    case WindowState::Normal:
        s.isMaximized = 0;
        // With no known position the old x and y are kept, while the size is still updated.
        if (w.positionKnown) {
            s.x = w.framePosition.x();
            s.y = w.framePosition.y();
        }
        s.width = w.inner.width();
        s.height = w.inner.height();
        break;
    }
    if (s.outFoldersHistory == 0) s.recentOutFolders.clear();
}

}  // namespace quorvel
