/*
 * Holds the rules behind converting from the window, free of widgets: fields become a job, the job
 * is checked, and the run's progress becomes texts and bar values. TakeWindowFields fills the job,
 * CheckWindowConversion stops at the first problem, and SetWindowOutputDepth derives the colour
 * depth from the settings. While a worker runs, each poll copies its shared state into a
 * ProgressSnapshot, and ProgressPollStep folds that into the ProgressView made by
 * StartProgressView. The snapshot keeps the lock short, since texts are built from the copy after
 * it is released.
 */
#include "gui/conversion_rules.h"

#include "core/message_catalogue.h"
#include "platform/files.h"

#include <algorithm>

namespace quorvel {

namespace {

QString Msg(const char* key)
{
    return CatalogueText(QStringLiteral("Msg"), QLatin1String(key));
}

// The window's warning for a refusal of the shared checks.
ConversionCheck WindowCheck(RunRefusal refusal, const AppSettings& s)
{
    switch (refusal) {
    case RunRefusal::None: break;
    case RunRefusal::ZeroWidth: return ConversionCheck::Failed(QStringLiteral("Invalid width"));
    case RunRefusal::ZeroHeight: return ConversionCheck::Failed(QStringLiteral("Invalid height"));
    // The font and image refusals carry the setting's value, which later fills the placeholder in
    // their message.
    case RunRefusal::WatermarkFont: return ConversionCheck::Failed(QStringLiteral("Invalid watermark font"), s.font);
    case RunRefusal::EmptyWatermarkImage:
        return ConversionCheck::Failed(QStringLiteral("Empty watermark image"));
    case RunRefusal::MissingWatermarkImage:
        return ConversionCheck::Failed(QStringLiteral("Invalid watermark image"), s.image);
    }
    return {};
}

QString ProgressCount(int index, int total)
{
    return FillPlaceholders(Msg("Progress"), QString::number(index), QString::number(total));
}

}  // namespace

// Estimates the width as length times average character width, so no font is measured here. The
// 64-bit product keeps a very long text from overflowing.
QString ShortenToLabel(const ProgressView& view, const QString& text)
{
    if (static_cast<int64_t>(text.size()) * view.averageCharWidth > ProgressLabelWidth)
        return ShortenMiddle(text, view.maxLabelChars);
    return text;
}

QString ShortenMiddle(const QString& text, int maxLength)
{
    if (text.isEmpty() || text.size() <= maxLength) return text;
    // Below a limit of 3 nothing but the dots fits.
    const int keep = std::max(0, (maxLength - 3) / 2);
    return text.left(keep) + QStringLiteral("...") + text.right(keep);
}

QString TakeWindowFields(ConversionJob& job, const FormatTable& formats, const QString& inputText,
                         const QString& folderText, const QString& outputFormat)
{
    const QString input = TypedPath(inputText);
    // Cleared first, so that the typed input replaces whatever an earlier call queued.
    job.files.clear();
    QueueInputFile(job, formats, input, {});
    job.outputFolder = TypedPath(folderText);
    job.outputFormat = outputFormat;
    return input;
}

// The cheap field checks come first and the font loader is handed on last, after the resize values
// pass. The job is changed too: its output folder gains a closing slash, which stays even when a
// later check fails.
ConversionCheck CheckWindowConversion(const AppSettings& s, ConversionJob& job, WatermarkFontLoader loadFont)
{
    if (job.files.empty()) return ConversionCheck::Failed(QStringLiteral("Empty input files"));
    if (job.outputFolder.isEmpty()) return ConversionCheck::Failed(QStringLiteral("Empty output folder"));
    if (!job.outputFolder.endsWith(u'/')) job.outputFolder += u'/';
    if (!IsDirectory(job.outputFolder))
        return ConversionCheck::Failed(QStringLiteral("Invalid output folder"), job.outputFolder);
    if (const RunRefusal r = CheckResizeValues(s); r != RunRefusal::None) return WindowCheck(r, s);
    return WindowCheck(CheckWatermarkValues(s, loadFont), s);
}

QString ConversionCheckMessage(const ConversionCheck& check)
{
    if (check.Passed()) return {};
    return FillPlaceholders(CatalogueText(QStringLiteral("Msg"), check.messageKey), check.argument);
}

// A message may span lines; simplified() turns each line break or run of spaces into one space, so
// it fits a single line.
QString ConversionCheckStatus(const ConversionCheck& check)
{
    return ConversionCheckMessage(check).simplified();
}

void SetWindowOutputDepth(const AppSettings& s, ConversionJob& job)
{
    // The setting's key is built from the format, so "png" looks up "PNG BPP". A missing row and a
    // stored 0 both give targetBpp 0 and autoBpp 1; a stored 24 gives 24 and 0.
    const SettingRow* row = FindSetting(QStringLiteral("Output"), job.outputFormat.toUpper() + QStringLiteral(" BPP"));
    job.targetBpp = row ? static_cast<int32_t>(SettingNumber(s, *row)) : 0;
    job.autoBpp = job.targetBpp == 0 ? 1 : 0;
}

ProgressSnapshot TakeProgressSnapshot(ConversionProgress& progress)
{
    ProgressSnapshot snapshot;
    // Ended is read first: once it is seen, the count under the lock is final.
    snapshot.ended = ConversionWorkerEnded(progress);
    std::lock_guard<std::mutex> guard(progress.progressLock);
    snapshot.fileIndex = progress.fileIndex;
    snapshot.currentFile = progress.currentFile;
    // Relaxed order is enough, because no other data is read on the strength of this value.
    snapshot.permille = progress.file.permille.load(std::memory_order_relaxed);
    if (snapshot.ended) {
        snapshot.convertedCount = progress.convertedCount;
        snapshot.lastOutput = progress.lastOutput;
    }
    return snapshot;
}

ProgressSnapshot TakeProgressSnapshot(ConversionProgress& progress, const ConversionJob& job)
{
    ProgressSnapshot snapshot = TakeProgressSnapshot(progress);
    // The job's entries are walked only after the worker is seen to have ended, not while a run
    // may still use them. The first entry with a failure text, in the container's order, is the
    // one reported.
    if (!snapshot.ended) return snapshot;
    for (const auto& [path, entry] : job.files) {
        if (entry.failure.isEmpty()) continue;
        snapshot.failedFile = path;
        snapshot.failure = entry.failure;
        break;
    }
    return snapshot;
}

ProgressView StartProgressView(int total, int sampleWidth)
{
    ProgressView view;
    view.total = total;
    const int average = sampleWidth / 9;
    // A sample narrower than 9 pixels averages to 0; the fallback of 7 also keeps the next line
    // from dividing by zero.
    view.averageCharWidth = average > 0 ? average : 7;
    view.maxLabelChars = ProgressLabelWidth / view.averageCharWidth;
    view.caption = CatalogueText(QStringLiteral("Dialog"), QStringLiteral("Convert Progress"));
    // At least one file's worth of steps, so that an empty run still has a bar with a range.
    view.barMaximum = std::max(1, total) * ProgressStepsPerFile;
    view.workerHeld = true;
    view.stopEnabled = true;
    return view;
}

// Returns true when the view changed and needs redrawing. The poll that sees the end clears
// workerHeld, so the closing texts are set once and later polls return at the first line.
bool ProgressPollStep(ProgressView& view, const ProgressSnapshot& snapshot)
{
    if (!view.workerHeld) return false;
    const QString converting = CatalogueText(QStringLiteral("Dialog"), QStringLiteral("Convert Progress"));
    if (!snapshot.ended) {
        const int permille = std::clamp(snapshot.permille, 0, ProgressStepsPerFile);
        // File indices count from 1, and 0 means no file has been taken yet. An index below the
        // last shown is ignored, so the bar does not run backwards.
        if (snapshot.fileIndex < view.lastShown || snapshot.fileIndex == 0) return false;
        if (snapshot.fileIndex == view.lastShown) {
            // The same file further on: only the bar moves.
            if (permille <= view.lastPermille) return false;
            view.lastPermille = permille;
            view.barValue = (view.lastShown - 1) * ProgressStepsPerFile + permille;
            return true;
        }
        view.lastShown = snapshot.fileIndex;
        view.lastPermille = permille;
        view.caption = converting + u' ' + ProgressCount(view.lastShown, view.total);
        view.label = ShortenToLabel(view, snapshot.currentFile);
        // Finished files count in full: file 3 at permille 250 stands at two files' steps plus
        // 250.
        view.barValue = (view.lastShown - 1) * ProgressStepsPerFile + permille;
        return true;
    }
    view.workerHeld = false;
    view.stopEnabled = false;
    if (!snapshot.lastOutput.isEmpty()) {
        view.outputLine = ShortenToLabel(view, snapshot.lastOutput);
        view.outputFolder = FolderPart(snapshot.lastOutput);
    }
    // A stop takes precedence over the counts, even when files were written, and leaves the bar
    // where it was.
    if (view.stopped) {
        const QString stopped = Msg("Conversion is not complete");
        view.statusText = stopped;
        view.caption = stopped + u' ' + ProgressCount(view.lastShown, view.total);
        view.label = stopped;
    } else if (snapshot.convertedCount == 0 && view.total > 0) {
        // Nothing was written: the run failed, and says which file and why.
        const QString failed = Msg("Conversion failed");
        // A file that fails at once ends the run before any poll saw it taken.
        view.caption = failed + u' ' + ProgressCount(std::max(view.lastShown, snapshot.fileIndex), view.total);
        if (snapshot.failedFile.isEmpty()) {
            view.statusText = failed;
            view.label = FillPlaceholders(Msg("Files converted"), QStringLiteral("0"), QString::number(view.total));
        } else {
            const QString name = FilePart(snapshot.failedFile);
            view.statusText = FillPlaceholders(Msg("Conversion failed why"), name, snapshot.failure);
            view.label = ShortenToLabel(view, FillPlaceholders(Msg("File not converted"), name));
            // Replaces any output path set above, as this line now gives the reason.
            view.outputLine = ShortenToLabel(view, snapshot.failure);
            view.failureDetail = snapshot.failedFile + QStringLiteral(": ") + snapshot.failure;
        }
    } else {
        const QString complete = Msg("Conversion complete");
        view.statusText = complete;
        view.caption = complete + u' ' + ProgressCount(view.lastShown, view.total);
        view.label = FillPlaceholders(Msg("Files converted"), QString::number(snapshot.convertedCount),
                                      QString::number(view.total));
        // Reached as soon as one file was converted, or when the total is 0; the label's two
        // counts show whether some were left out.
        view.barValue = view.barMaximum;
    }
    view.okEnabled = true;
    return true;
}

// workerHeld changes only at a poll, so workerEnded covers a worker that finished since the last
// one: the window then closes without asking.
ProgressCloseAction ProgressCloseRequest(const ProgressView& view, bool workerEnded)
{
    return view.workerHeld && !workerEnded ? ProgressCloseAction::AskToStop : ProgressCloseAction::Close;
}

}  // namespace quorvel
