#pragma once
// The record of the current conversion: what is queued, where output goes,
// and the per-file values the name template reads.

#include "engine/file_control.h"

#include <QString>
#include <cstdint>
#include <map>

namespace quorvel {

struct JobFileEntry {
    int32_t queued = 0;
    QString subfolder;
    QString failure;  // why the file did not convert; empty when it did or was not taken
};

struct ConversionJob {
    QString programFolder;  // with trailing "/"
    std::map<QString, JobFileEntry> files;
    QString inputArgument;
    QString currentInput;
    QString currentSubfolder;
    QString outputPath;
    QString tempPath;
    // The temporary's file name when whoever started the conversion must know
    // it (a batch's parent removes it after a worker dies); empty: a random one.
    QString tempName;
    QString outputFolder;
    int32_t randomValue = 0;
    int32_t counter = 0;
    QString inputFormat;
    QString outputFormat;
    int32_t loadedBpp = 0;
    int32_t targetBpp = 0;
    int8_t autoBpp = 0;
    int32_t writtenBpp = 0;  // bits per pixel of the DDS format written; 0: targetBpp
    QString writtenDds;      // the last DDS written, in words ("bc7, dx10 header, 8 bpp")
    QString builtMipmaps;    // its mipmap chain on our road, in words ("kaiser, linear light, 11 levels")
    QString writtenFormat;   // its "DDS Format" keyword ("bc7", "devil"); empty before one is written
    int32_t finalWidth = 0;
    int32_t finalHeight = 0;
    int8_t consoleRun = 0;
    QString runMode;
    QString failure;  // why the last file did not convert
    // The stop request and progress of the file in hand, set by the worker for its run.
    FileControl* control = nullptr;
};

void ResetConversionJob(ConversionJob& job);
bool IsDebugRun(const ConversionJob& job);

// The process-wide record.
ConversionJob& Job();

}  // namespace quorvel
