#pragma once
// A conversion in three records: the run (what is queued, where output goes,
// the values carried from file to file), the task of one file handed to the
// pipeline, and the result the pipeline hands back.

#include "engine/host/file_control.h"

#include <QString>
#include <cstdint>
#include <map>

namespace quorvel {

// What became of one file: its names, depths, size and the words for what was written.
struct ConversionResult {
    QString outputPath;
    QString tempPath;
    int32_t loadedBpp = 0;
    int32_t targetBpp = 0;   // the depth written: the run's, or "Auto" chosen for this file
    int32_t writtenBpp = 0;  // bits per pixel of the DDS format written; 0: targetBpp
    QString writtenDds;      // the DDS written, in words ("bc7, dx10 header, 8 bpp")
    QString builtMipmaps;    // its mipmap chain on our road, in words ("kaiser, linear light, 11 levels")
    QString writtenFormat;   // its "DDS Format" keyword ("bc7", "devil"); empty before one is written
    int32_t finalWidth = 0;
    int32_t finalHeight = 0;
    QString failure;  // why the file did not convert
    int32_t writeError = 0;  // the errno of a failed write or rename: some pass, others never do
};

// One file to convert, with what of its run the pipeline and its name read.
struct ConversionTask {
    QString input;      // full path
    QString subfolder;  // below the output folder, with "Keep Subfolders"
    QString outputFolder;
    QString outputFormat;
    int32_t randomValue = 0;  // "%rnd%"
    int32_t counter = 0;      // "%n%"
    int32_t targetBpp = 0;
    int8_t autoBpp = 0;
    // What the file before left: a text watermark's "%width%", "%height%" and "%bpp%" show it.
    int32_t previousWidth = 0;
    int32_t previousHeight = 0;
    int32_t previousWrittenBpp = 0;
    // The temporary's file name when whoever started the conversion must know
    // it (a batch's parent removes it after a worker dies); empty: a random one.
    QString tempName;
    // The stop request and progress of this file; none: it runs to its end.
    FileControl* control = nullptr;
};

struct JobFileEntry {
    int32_t queued = 0;
    QString subfolder;
    QString tempName;  // the task's temporary name, when it must be known
    QString failure;   // why the file did not convert; empty when it did or was not taken
    ConversionResult result;  // of its conversion, once taken
};

struct ConversionJob {
    QString programFolder;  // with trailing "/"
    std::map<QString, JobFileEntry> files;
    QString inputArgument;
    QString outputFolder;
    int32_t randomValue = 0;
    int32_t counter = 0;
    QString inputFormat;
    QString outputFormat;
    int32_t targetBpp = 0;  // with "Auto", what the file before was written with
    int8_t autoBpp = 0;
    // The size and DDS depth the file before was written with, for the watermark's macros.
    int32_t previousWidth = 0;
    int32_t previousHeight = 0;
    int32_t previousWrittenBpp = 0;
    int8_t consoleRun = 0;
    QString runMode;
    // The stop request and progress of the file in hand, set by the worker for its run.
    FileControl* control = nullptr;
};

void ResetConversionJob(ConversionJob& job);
bool IsDebugRun(const ConversionJob& job);

// The task of converting `input` within the run, with its entry's subfolder and temporary name.
ConversionTask TaskForFile(const ConversionJob& job, const QString& input, const JobFileEntry& entry);
ConversionTask TaskForFile(const ConversionJob& job, const QString& input, const QString& subfolder = {});
// A result before anything of the file is known: the depth is the run's.
ConversionResult StartingResult(const ConversionTask& task);
// What the file's conversion leaves the run for the next file: the depth
// "Auto" chose and, once the file got as far as its name, its size and DDS depth.
void CarryToNextFile(ConversionJob& job, const ConversionResult& result);

}  // namespace quorvel
