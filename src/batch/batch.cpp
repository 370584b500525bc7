/*
 * Carries one batch from its arguments to its exit code. A single BatchRun is filled step by step
 * with the request, the settings, the inputs, the planned outputs and the report, and each step
 * relies on what the earlier ones stored. A problem found up to that point ends the run as bad
 * usage with exit code 2. Later failures count in the tally, from which EndRun makes 0 or 1.
 */
#include "batch/batch.h"

#include "batch/batch_run.h"

#include "core/identity.h"
#include "engine/host/drawing.h"
#include "platform/console.h"
#include "platform/files.h"

#include <unistd.h>

namespace quorvel {

namespace {

int Usage(const QString& program, const QString& problem)
{
    PrintErrorLine(program + QStringLiteral(": ") + problem);
    PrintErrorLine(QStringLiteral("Try '%1 --help' for more information.").arg(program));
    return 2;
}

// The summary on a terminal, the pause asked for, and the exit code.
int EndRun(const BatchRun& run, bool reported)
{
    const BatchTally& t = run.tally;
    const int queued = static_cast<int>(run.queue.size());
    if (run.terminal) {
        QString summary = QStringLiteral("%1: %2 of %3 files converted").arg(run.program).arg(t.converted).arg(queued);
        if (t.skipped > 0) summary += QStringLiteral(", %1 skipped").arg(t.skipped);
        if (run.stopped) summary += QStringLiteral(", stopped");
        PrintErrorLine(summary);
    }
    if (run.state.pause && !run.stopped) {
        PrintLine(QStringLiteral("Press any key to exit."));
        WaitForKey();
    }
    // Converted is held against the whole queue, so 9 of 10 gives 1 even with no file marked
    // failed. Files another batch claimed do not count against the run, as WorkerDrive::Claim
    // takes them out of the queue.
    return t.failed == 0 && t.converted == queued && reported ? 0 : 1;
}

}  // namespace

int RunBatch(const QStringList& args)
{
    BatchRun run;
    run.program = ProgramBaseName();
    run.request = ParseBatchArguments(args);
    const BatchRequest& request = run.request;
    if (!request.error.isEmpty()) return Usage(run.program, request.error);
    if (request.help) {
        for (const QString& line : BatchHelpLines(run.program)) PrintLine(line);
        return 0;
    }
    // Answered before TakeConverterOptions, which would demand an output folder; the inputs are
    // the reports' names here.
    if (request.mergeReports) return MergeReports(run.program, request.inputs);
    if (request.version) {
        PrintLine(FormatVersionText(VersionCode));
        return 0;
    }

    std::optional<QString> problem = TakeConverterOptions(run);
    if (!problem) problem = CollectRunInputs(run);
    if (!problem) problem = PlanOutputs(run);
    if (!problem) problem = OpenRunReport(run);
    if (problem) return Usage(run.program, *problem);

    run.started = std::chrono::steady_clock::now();
    run.terminal = ::isatty(STDERR_FILENO) && !request.quiet && !IsDebugRun(run.job);
    ReportBeforehand(run);
    // A dry run returns before PrepareOutputs, the wait for quorvel and the workers.
    if (request.dryRun) {
        PrintPlan(run);
        ReleaseRunFont();
        if (run.terminal)
            PrintErrorLine(QStringLiteral("%1: %2 files would be converted, %3 skipped")
                               .arg(run.program)
                               .arg(static_cast<int>(run.queue.size()))
                               .arg(run.tally.skipped));
        return run.tally.failed == 0 ? 0 : 1;
    }
    PrepareOutputs(run);

    WaitWhileQuorvelRuns(run);
    // Its workers, and the stop signals it catches, last until the run has reported.
    WorkerDrive drive(run);
    drive.Run();
    RecordOutputStates(run);
    const bool reported = WriteSummary(run);
    ReleaseRunFont();
    return EndRun(run, reported);
}

}  // namespace quorvel
