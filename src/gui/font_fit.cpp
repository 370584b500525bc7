#include "gui/font_fit.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace quorvel {

int TextLineHeight(const QFont& font)
{
    // The height a label asks for, which can exceed QFontMetrics::height() by its rounding.
    return QFontMetrics(font).size(Qt::TextShowMnemonic, QStringLiteral("Xg")).height();
}

double FontGrowth(const QFont& font)
{
    return std::max(1.0, static_cast<double>(TextLineHeight(font)) / DefaultTextHeight);
}

int Grown(int v, double k)
{
    return static_cast<int>(std::lround(v * k));
}

QRect Grown(const QRect& r, double k)
{
    const int left = Grown(r.left(), k);
    const int top = Grown(r.top(), k);
    return QRect(left, top, Grown(r.left() + r.width(), k) - left, Grown(r.top() + r.height(), k) - top);
}

namespace {

// Widgets whose children are placed by the widget itself.
bool PlacesItsChildren(const QWidget* w)
{
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QStackedWidget*>(w) || w->layout();
}

void GrowFixedSize(QWidget* w, double k)
{
    if (w->minimumSize() == w->maximumSize()) w->setFixedSize(Grown(QRect(QPoint(), w->minimumSize()), k).size());
}

void GrowChildren(QWidget* parent, double k)
{
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow()) continue;
        GrowFixedSize(child, k);
        child->setGeometry(Grown(child->geometry(), k));
        if (auto* scroller = qobject_cast<QScrollArea*>(child)) {
            if (QWidget* content = scroller->widget()) {
                GrowFixedSize(content, k);
                GrowChildren(content, k);
            }
        } else if (auto* stack = qobject_cast<QStackedWidget*>(child)) {
            for (int i = 0; i < stack->count(); ++i) GrowChildren(stack->widget(i), k);
        } else if (!PlacesItsChildren(child)) {
            GrowChildren(child, k);
        }
    }
}

}  // namespace

void GrowPlacedWidgets(QWidget* top, double k)
{
    if (k <= 1.0) return;
    GrowFixedSize(top, k);
    GrowChildren(top, k);
}

FieldMetrics MeasureFields(const QLineEdit& edit, const QComboBox& list)
{
    // The style's frame around the text, measured on a tall box.
    constexpr int probe = 100;
    QStyleOptionFrame frame;
    frame.initFrom(&edit);
    frame.rect = QRect(0, 0, probe, probe);
    frame.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &edit);
    const int editOverhead =
        probe - edit.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &edit).height();

    QStyleOptionComboBox box;
    box.initFrom(&list);
    box.rect = QRect(0, 0, probe * 3, probe);
    box.frame = list.hasFrame();
    box.iconSize = list.iconSize();
    box.subControls = QStyle::SC_All;
    const int listOverhead =
        probe - list.style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, &list).height();

    FieldMetrics m;
    m.textHeight = TextLineHeight(edit.font());
    m.editHeight = edit.fontMetrics().height() + editOverhead;
    m.listHeight = std::max(list.fontMetrics().height(), list.iconSize().height()) + listOverhead;
    return m;
}

}  // namespace quorvel
