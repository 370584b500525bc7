#include "gui/dialog_place.h"

#include "gui/window_rules.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

namespace quorvel {

namespace {

// The decorations a window of ours gets, as the owner has them: a dialog not
// yet shown has none to measure.
QMargins FrameOf(const QWidget* owner)
{
    if (!owner || !owner->isWindow() || !owner->isVisible()) return {};
    const QRect f = owner->frameGeometry();
    const QRect g = owner->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The dialog's widgets, placed by coordinates, move as they are into one
// widget of the dialog's size, which scrolls in a dialog that fits `room`.
void ScrollContent(QWidget* dialog, QSize room)
{
    const QSize full = dialog->size();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scrolledContent"));
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) continue;
        const bool hidden = child->isHidden();
        const QRect place = child->geometry();
        child->setParent(content);
        child->setGeometry(place);
        child->setVisible(!hidden);
    }
    content->setFixedSize(full);
    auto* scroller = new QScrollArea(dialog);
    scroller->setObjectName(QStringLiteral("dialogScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // Tab goes on through the dialog's own controls, as before.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(content);
    const QSize inner = ScrolledSize(full, room, dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller));
    dialog->setFixedSize(inner);
    scroller->setGeometry(0, 0, inner.width(), inner.height());
}

}  // namespace

void PlaceOver(QWidget* dialog, const QWidget* owner)
{
    const QScreen* screen = nullptr;
    QRect area;
    if (owner) {
        area = owner->frameGeometry();
        screen = QGuiApplication::screenAt(area.center());
        if (!screen) screen = owner->screen();
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!owner && screen) area = screen->availableGeometry();
    if (!area.isValid()) return;
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QMargins frame = FrameOf(owner);
    auto wanted = [&] {
        return QRect(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2), dialog->size().grownBy(frame));
    };
    QRect place = KeepInside(wanted(), available);
    if (place.size() != wanted().size()) {
        ScrollContent(dialog, available.size().shrunkBy(frame));
        place = KeepInside(wanted(), available);
    }
    dialog->move(place.topLeft());
}

}  // namespace quorvel
