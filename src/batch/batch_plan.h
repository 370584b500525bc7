#pragma once
// The plan of a batch: each input's output name, decided before any file
// converts, so that two files never write one output and --newer can skip.

#include "batch/worker_processes.h"
#include "settings/app_settings.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace quorvel {

struct AppSettings;
struct BatchRun;
struct ConversionResult;

enum class FileStatus { Pending, Converted, Failed, Skipped };

struct BatchFile {
    QString input;
    QString subfolder;
    QString output;  // as planned; a worker says what it wrote
    uint64_t estimate = 0;
    FileStatus status = FileStatus::Pending;
    WorkerResult result;
};

// The block format of the file as its "DDS Format" keyword: what was written
// ("auto" resolved) once the file is converted, else what the settings ask.
QString WrittenFormat(const ConversionResult& result, const AppSettings& s);

// Peak memory a PNG costs while it converts, from its header and the steps of
// `s` (EstimatedConversionBytes: width x height x 4 x 3 without them); 0 when
// the file does not start like a PNG or fails before it takes memory (data too
// short for its rows, a picture over the pixel limit).
uint64_t EstimatedPeakBytes(const QString& path, const AppSettings& s);

// Makes a missing output folder (not for --dry-run), then plans every file;
// the bad usage when the folder cannot be made.
std::optional<QString> PlanOutputs(BatchRun& run);
// The queued files' estimates, and the output's subfolders they write into.
void PrepareOutputs(BatchRun& run);
// With --newer, each converted output's options digest goes into the state
// file of its folder, merged with what other batches recorded there.
void RecordOutputStates(const BatchRun& run);
// --dry-run: each queued input and the output it would write.
void PrintPlan(const BatchRun& run);

}  // namespace quorvel
