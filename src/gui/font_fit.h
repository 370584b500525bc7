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

// The line height of the default font, for which the coordinates were drawn.
inline constexpr int DefaultTextHeight = 14;

// The height of one line of text as a label lays it out.
int TextLineHeight(const QFont& font);

// 1 up to the default line height, else the ratio of line heights.
double FontGrowth(const QFont& font);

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
