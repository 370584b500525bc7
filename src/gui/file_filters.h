#pragma once
// Filters of the open-file requesters, in Qt's form "desc (p1 p2);;...", and
// the file a drop hands over. No widgets.

#include "engine/host/format_table.h"

#include <QString>

class QMimeData;

namespace quorvel {

// "All Supported Files" with every accepted extension, one entry per
// description, then "All Files (*)".
QString BuildInputFileFilter(const FormatTable& t);
// The picture kinds a watermark image may be.
QString BuildWatermarkImageFilter();
// What a drop hands over: the first local file with an accepted extension,
// or why nothing is taken.
struct DropPlan {
    enum class Refusal { None, NoLocalFile, NotAccepted };
    QString path;          // empty when refused
    Refusal refusal = Refusal::None;
    QString firstFile;     // the first local file, named when none is accepted
    int localFiles = 0;
};
DropPlan PlanDrop(const QMimeData* data, const FormatTable& formats);
// The status bar's line for a refused drop, or for a drop of several files
// that took one; empty for a plain drop of one accepted file.
QString DropStatusText(const DropPlan& plan);

}  // namespace quorvel
