#pragma once
// Where a dialog opens: centred over its owner (over the screen without one),
// moved only as far as it must be to stay on the screen's free area; one
// larger than that area shows its content in a scroll area instead.

class QWidget;

namespace quorvel {

// Call once the dialog has its size, before it is shown.
void PlaceOver(QWidget* dialog, const QWidget* owner);

}  // namespace quorvel
