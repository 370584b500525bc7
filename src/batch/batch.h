#pragma once
// quorvel-batch: many PNG files in one run. The converter's options (the one
// option table), the files planned here, converted by worker processes.

#include "batch/batch_arguments.h"
#include "batch/batch_drive.h"
#include "batch/batch_inputs.h"
#include "batch/batch_plan.h"

#include <QStringList>

namespace quorvel {

// The whole run; returns the exit code: 0 every file converted or skipped, 1
// some failed, 2 bad usage.
int RunBatch(const QStringList& args);

}  // namespace quorvel
