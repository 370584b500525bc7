/*
 * Moves values between the run's record and the records of a single file. A task is filled by
 * copying from the job, a result starts from the task, and CarryToNextFile writes what a finished
 * file left back into the job. The next task must therefore be made after that call, or it still
 * holds the older values.
 */
#include "engine/host/conversion_job.h"

#include "engine/host/format_table.h"
#include "platform/clock_random.h"
#include "platform/files.h"

namespace quorvel {

void ResetConversionJob(ConversionJob& job)
{
    job.programFolder = ProgramFolder();
    job.consoleRun = 0;
    job.randomValue = RandomInRange(1, 99999);
    job.counter = 1;
    job.inputFormat.clear();
    job.outputFormat.clear();
    job.inputArgument.clear();
    job.outputFolder.clear();
    job.targetBpp = 0;
    job.autoBpp = 0;
    job.previousWrittenBpp = 0;
    job.files.clear();
    // Works on the process-wide table, whose input map must already be filled; from an empty map
    // the list becomes one empty entry.
    BuildAcceptedInputExtensions(Formats());
}

bool IsDebugRun(const ConversionJob& job)
{
    return job.consoleRun && job.runMode == QLatin1String("DEBUG");
}

ConversionTask TaskForFile(const ConversionJob& job, const QString& input, const JobFileEntry& entry)
{
    ConversionTask task = TaskForFile(job, input, entry.subfolder);
    task.tempName = entry.tempName;
    return task;
}

ConversionTask TaskForFile(const ConversionJob& job, const QString& input, const QString& subfolder)
{
    ConversionTask task;
    task.input = input;
    task.subfolder = subfolder;
    task.outputFolder = job.outputFolder;
    task.outputFormat = job.outputFormat;
    task.randomValue = job.randomValue;
    task.counter = job.counter;
    task.targetBpp = job.targetBpp;
    task.autoBpp = job.autoBpp;
    task.previousWidth = job.previousWidth;
    task.previousHeight = job.previousHeight;
    task.previousWrittenBpp = job.previousWrittenBpp;
    task.control = job.control;
    return task;
}

ConversionResult StartingResult(const ConversionTask& task)
{
    ConversionResult result;
    result.targetBpp = task.targetBpp;
    return result;
}

void CarryToNextFile(ConversionJob& job, const ConversionResult& result)
{
    // Carried even when the file failed early: a result fresh from StartingResult holds the run's
    // own depth, so nothing changes. The size and DDS depth below then stay those of an earlier
    // file.
    job.targetBpp = result.targetBpp;
    // The size is known only once the pipeline is past its steps and mipmaps (never 0 then).
    if (result.finalWidth == 0) return;
    job.previousWidth = result.finalWidth;
    job.previousHeight = result.finalHeight;
    job.previousWrittenBpp = result.writtenBpp;
}

}  // namespace quorvel
