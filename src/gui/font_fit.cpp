/*
 * Finds out whether the texts of controls fit the boxes their style leaves them, and enlarges a
 * layout placed by coordinates by a single factor. NeededGrowth asks TextBoxOf for each control's
 * box and need, and keeps the largest factor GrowthFor derives from them. GrowPlacedWidgets
 * applies such a factor to the top widget's fixed size and then down through its children.
 * MeasureFields stands apart: it works out field heights from the font and the style's frame.
 */
#include "gui/font_fit.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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

int Grown(int v, double k)
{
    return static_cast<int>(std::lround(v * k));
}

// Scales the two edges and takes the size from their difference, so rectangles that touch still
// touch after rounding. With k 1.5, left 1 and width 1 become left 2 and width 1, ending at 3,
// where a neighbour from 2 now starts; rounding the width by itself would give 2 and overlap it.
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
    // A layout counts too: it arranges its children again when the widget is resized, so geometry
    // set on them here would not last.
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QStackedWidget*>(w) || w->layout();
}

void GrowFixedSize(QWidget* w, double k)
{
    // Equal limits mark a fixed size. They have to grow before the geometry is set, since Qt holds
    // a widget's size within its limits.
    if (w->minimumSize() == w->maximumSize()) w->setFixedSize(Grown(QRect(QPoint(), w->minimumSize()), k).size());
}

void GrowChildren(QWidget* parent, double k)
{
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow()) continue;
        GrowFixedSize(child, k);
        // For a fixed widget the geometry read here already has the grown size, as setFixedSize
        // resizes too. The maximum size keeps it from growing twice; the position is scaled once
        // either way.
        child->setGeometry(Grown(child->geometry(), k));
        if (auto* scroller = qobject_cast<QScrollArea*>(child)) {
            if (QWidget* content = scroller->widget()) {
                GrowFixedSize(content, k);
                // The scroll area places its viewport and bars itself, so the walk continues
                // inside the content widget.
                GrowChildren(content, k);
            }
        } else if (auto* stack = qobject_cast<QStackedWidget*>(child)) {
            // The stack sizes its pages, hidden ones included, so just what lies on them is
            // scaled.
            for (int i = 0; i < stack->count(); ++i) GrowChildren(stack->widget(i), k);
        } else if (!PlacesItsChildren(child)) {
            GrowChildren(child, k);
        }
    }
}

// The text box of a control and what its text needs, or an empty need.
struct TextBox {
    QRect box;
    // A width of 0 asks for nothing sideways, as GrowthFor then answers 1.0. Fields and lists use
    // it: their text may be longer than the box, but a line must fit in height.
    QSize need;
};

TextBox TextBoxOf(const QWidget* w)
{
    const QStyle* style = w->style();
    const auto text = [w](const QString& t) {
        // An invalid QSize has -1 on both sides, which NeededGrowth skips.
        return t.isEmpty() ? QSize() : w->fontMetrics().size(Qt::TextShowMnemonic, t);
    };
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        // A wrapped label has no single line whose width could be demanded.
        if (label->wordWrap() || label->text().isEmpty()) return {};
        return {label->contentsRect(), text(label->text())};
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->rect();
        opt.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        const QRect r = style->subElementRect(QStyle::SE_LineEditContents, &opt, edit).marginsRemoved(edit->textMargins());
        return {r, QSize(0, edit->fontMetrics().height())};
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.rect = combo->rect();
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        opt.iconSize = combo->iconSize();
        opt.subControls = QStyle::SC_All;
        return {style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo),
                QSize(0, combo->fontMetrics().height())};
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) {
        // The text is its editor's, laid into the edit field once the spin box is shown.
        const auto* edit = spin->findChild<const QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        if (!edit) return {};
        QStyleOptionSpinBox opt;
        opt.initFrom(spin);
        opt.rect = spin->rect();
        opt.frame = spin->hasFrame();
        opt.buttonSymbols = spin->buttonSymbols();
        opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
        if (spin->buttonSymbols() != QAbstractSpinBox::NoButtons)
            opt.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        const QRect field = style->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, spin);
        QStyleOptionFrame frame;
        frame.initFrom(edit);
        // Measured from the editor's own origin; the result is moved into the spin box's
        // coordinates below.
        frame.rect = QRect(QPoint(), field.size());
        frame.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit) : 0;
        const QRect r = style->subElementRect(QStyle::SE_LineEditContents, &frame, edit).marginsRemoved(edit->textMargins());
        return {r.translated(field.topLeft()), QSize(0, edit->fontMetrics().height())};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.rect = button->rect();
        opt.text = button->text();
        QStyle::SubElement element = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(w)) element = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(w)) element = QStyle::SE_RadioButtonContents;
        else if (!qobject_cast<const QPushButton*>(w)) return {};
        return {style->subElementRect(element, &opt, button), text(button->text())};
    }
    return {};
}

// k with k * outer - (outer - box) >= need, one pixel spare for the rounding.
double GrowthFor(int need, int box, int outer)
{
    if (need <= 0 || need <= box || outer <= 0) return 1.0;
    // The frame, outer - box, is taken as constant while the control grows. For need 70, box 60
    // and outer 80 the factor is (70 + 20 + 1) / 80 = 1.1375, so the control becomes 91 wide and
    // its box 71.
    return static_cast<double>(need + (outer - box) + 1) / outer;
}

}  // namespace

double NeededGrowth(const QWidget* top)
{
    double k = 1.0;
    for (const QWidget* w : top->findChildren<QWidget*>()) {
        const QWidget* p = w->parentWidget();
        // The inner editor of a list or spin box is covered by measuring its parent.
        if (p && (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p))) continue;
        const TextBox t = TextBoxOf(w);
        if (t.need.width() <= 0 && t.need.height() <= 0) continue;
        k = std::max({k, GrowthFor(t.need.width(), t.box.width(), w->width()),
                      GrowthFor(t.need.height(), t.box.height(), w->height())});
    }
    return k;
}

void GrowPlacedWidgets(QWidget* top, double k)
{
    // Layouts are never shrunk; a factor of 1.0 means that every measured text fits.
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
    // What the style takes from the probe height is its overhead: if 94 of 100 remain, that is 6,
    // and a font 17 high needs a field of 23.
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
    // An icon taller than the text decides the height: text 17, icon 24 and overhead 8 give 32.
    m.listHeight = std::max(list.fontMetrics().height(), list.iconSize().height()) + listOverhead;
    return m;
}

}  // namespace quorvel
