/*
 * Keeps the one process-wide conversion record, its reset and a test of its run mode.
 */
#include "engine/conversion_job.h"

#include "engine/format_table.h"
#include "platform/clock_random.h"
#include "platform/files.h"

namespace quorvel {

// The final size, runMode and control keep their old values. A leftover "DEBUG" has no effect
// while consoleRun is 0.
void ResetConversionJob(ConversionJob& job)
{
    job.programFolder = ProgramFolder();
    job.consoleRun = 0;
    job.randomValue = RandomInRange(1, 99999);
    job.counter = 1;
    job.inputFormat.clear();
    job.outputFormat.clear();
    job.currentInput.clear();
    job.inputArgument.clear();
    job.currentSubfolder.clear();
    job.outputPath.clear();
    job.tempPath.clear();
    job.outputFolder.clear();
    job.loadedBpp = 0;
    job.targetBpp = 0;
    job.autoBpp = 0;
    job.writtenBpp = 0;
    job.writtenDds.clear();
    job.builtMipmaps.clear();
    job.writtenFormat.clear();
    job.files.clear();
    job.failure.clear();
    BuildAcceptedInputExtensions(Formats());
}

bool IsDebugRun(const ConversionJob& job)
{
    return job.consoleRun && job.runMode == QLatin1String("DEBUG");
}

ConversionJob& Job()
{
    // Built on the first call, once even if threads race for it; access to the fields takes no
    // lock here.
    static ConversionJob job;
    return job;
}

}  // namespace quorvel
