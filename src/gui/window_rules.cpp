#include "gui/window_rules.h"

#include <algorithm>

namespace quorvel {

namespace {

// Rows of the container end at y 121 (the output-format list); the Convert button at 120.
constexpr int ContentHeight = 124;
// Below the container: the notice label.
constexpr int NoticeBand = 40;

}  // namespace

MainLayout LayoutFor(QSize inner, const BarHeights& bars)
{
    const int w = inner.width();
    const int h = inner.height();
    MainLayout l;
    const int top = bars.menu + bars.toolbar;
    l.container = QRect(0, top, w, std::max(0, h - bars.menu - bars.toolbar - bars.status - NoticeBand));
    l.fieldWidth = std::max(0, w - 160);
    l.fieldButtonX = w - 146;
    l.fieldButtonY = {19, 59, 99};
    l.convertX = w - 110;
    l.notice = QRect(10, l.container.bottom() + 1 + (NoticeBand - 20) / 2, 350, 20);
    return l;
}

int FixedWindowHeight(const BarHeights& bars)
{
    return std::max(WindowHeight, bars.menu + bars.toolbar + bars.status + ContentHeight + NoticeBand);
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

void StoreClosingWindow(AppSettings& s, const ClosingWindow& w)
{
    switch (w.state) {
    case WindowState::Maximized:
        s.isMaximized = 1;
        break;
    case WindowState::Minimized:
        break;
    case WindowState::Normal:
        s.isMaximized = 0;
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
