#pragma once
// The rules of a conversion started from the window, without widgets: the
// checks (which message to show), the output depth, and the progress dialog
// as one step per poll from a snapshot of the progress record.

#include "engine/host/conversion_job.h"
#include "engine/host/format_table.h"
#include "engine/host/run_rules.h"
#include "engine/host/worker.h"
#include "platform/files.h"
#include "settings/app_settings.h"

#include <QString>
#include <cstdint>

namespace quorvel {

// The first and last characters joined by "..." when text is longer than maxLength.
QString ShortenMiddle(const QString& text, int maxLength);

// The input file, the output folder and the format from the window's fields
// into the job, each field's text read by TypedPath; returns the input file.
QString TakeWindowFields(ConversionJob& job, const FormatTable& formats, const QString& inputText,
                      const QString& folderText, const QString& outputFormat);

struct ConversionCheck {
    QString messageKey;   // Msg key of the warning; empty when every check passed
    QString argument;     // fills %s1%
    bool Passed() const { return messageKey.isEmpty(); }
    static ConversionCheck Failed(const QString& key, const QString& argument = {})
    {
        ConversionCheck check;
        check.messageKey = key;
        check.argument = argument;
        return check;
    }
};

// The checks in their order, stopping at the first failure. Gives the output
// folder its trailing "/"; loads the watermark font of a text watermark.
ConversionCheck CheckWindowConversion(const AppSettings& s, ConversionJob& job, WatermarkFontLoader loadFont);
// The warning text of a failed check.
QString ConversionCheckMessage(const ConversionCheck& check);
// The same on one line, for the status bar.
QString ConversionCheckStatus(const ConversionCheck& check);

// targetBpp from the output format's BPP setting ("DDS BPP"); autoBpp when it is 0.
void SetWindowOutputDepth(const AppSettings& s, ConversionJob& job);

struct ProgressSnapshot {
    bool ended = false;
    int32_t fileIndex = 0;
    QString currentFile;
    int32_t permille = 0;        // of the file in hand
    int32_t convertedCount = 0;  // meaningful once ended
    QString lastOutput;          // meaningful once ended
    QString failedFile;          // once ended: the first file that did not convert and had a reason
    QString failure;             // its reason, as the console prints it
};
// Copies the two polled fields under progressLock; the count only after the end.
ProgressSnapshot TakeProgressSnapshot(ConversionProgress& progress);
// The same, with the first failed file of the job and its reason once the
// worker has ended (before that the worker still writes them).
ProgressSnapshot TakeProgressSnapshot(ConversionProgress& progress, const ConversionJob& job);

// What the progress dialog keeps and shows.
struct ProgressView {
    int total = 0;
    int lastShown = 0;
    int lastPermille = 0;
    int averageCharWidth = 7;
    int maxLabelChars = 40;
    bool stopped = false;     // the last answer to the stop question
    bool workerHeld = false;  // cleared once the worker has been seen to end

    QString caption;
    QString label;
    int barMaximum = 1;
    int barValue = 0;
    bool okEnabled = false;
    bool stopEnabled = false;  // the Stop button: while the worker runs
    QString outputLine;        // at the end: the last file written, shortened to fit
    QString outputFolder;      // at the end: its folder, for "Open Folder"; empty when none was written
    QString failureDetail;     // at the end of a failed run: the failed file's path and why, whole
    QString statusText;  // the main window's status once the run has ended
};

// The bar's steps for one file: it moves within a file as the stages end.
inline constexpr int ProgressStepsPerFile = 1000;

inline constexpr int ProgressLabelWidth = 280;
inline constexpr const char16_t* AverageWidthSample = u"abc123:\\-";

// The view before the worker starts; sampleWidth is the pixel width of
// AverageWidthSample in the dialog's font (0 or less when it cannot be measured).
ProgressView StartProgressView(int total, int sampleWidth);
// A path as the dialog's labels show it: shortened in the middle when too wide.
QString ShortenToLabel(const ProgressView& view, const QString& text);
// One poll; true when anything shown changed.
bool ProgressPollStep(ProgressView& view, const ProgressSnapshot& snapshot);

enum class ProgressCloseAction { Close, AskToStop };
ProgressCloseAction ProgressCloseRequest(const ProgressView& view, bool workerEnded);

}  // namespace quorvel
