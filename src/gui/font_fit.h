#pragma once
// How the window face's fixed coordinates follow the font: what a font needs
// of a field, and the growth of a dialog placed by coordinates. At the
// default font nothing moves.

#include "gui/window_rules.h"

#include <QFont>

class QComboBox;
class QLineEdit;
class QWidget;

namespace quorvel {

// The height of one line of text as a label lays it out.
int TextLineHeight(const QFont& font);

// The least factor (at least 1) by which the widgets inside `top`, placed by
// coordinates for the default font, must grow so that every label's,
// button's and field's text fits the part of it the style draws text in;
// hidden ones count too, as they may show later.
double NeededGrowth(const QWidget* top);

// Position and size times k, rounded so that widgets that touch still touch.
QRect Grown(const QRect& r, double k);
int Grown(int v, double k);

// Grows every widget placed by coordinates inside `top`, and top's own fixed
// size, by k. Widgets that place their own children (scroll areas, lists,
// stacks, controls) keep their inner layout.
void GrowPlacedWidgets(QWidget* top, double k);

// The heights the main window's fields need for their font, style and icons.
FieldMetrics MeasureFields(const QLineEdit& edit, const QComboBox& list);

}  // namespace quorvel
