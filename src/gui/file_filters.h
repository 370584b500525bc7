#pragma once
// Filters of the open-file requesters, in Qt's form "desc (p1 p2);;...", and
// the file a drop hands over. No widgets.

#include "engine/format_table.h"

#include <QString>

class QMimeData;

namespace quorvel {

// "All Supported Files" with every accepted extension, one entry per
// description, then "All Files (*)".
QString BuildInputFileFilter(const FormatTable& t);
// The picture kinds a watermark image may be.
QString BuildWatermarkImageFilter();
// The first local file of a drop; empty when the drop carries none.
QString FirstDroppedFile(const QMimeData* data);

}  // namespace quorvel
