// Temporary definitions of the entry points that other window parts fill.
// Each one does nothing until its part replaces it.

#include "gui/entry_points.h"
#include "gui/main_window.h"

namespace quorvel {

}  // namespace quorvel
