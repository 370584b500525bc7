// Start-up: what both faces share, the single-instance guard, then the command line.

#include "app/identity.h"
#include "app/image_registry.h"
#include "cli/command_line.h"
#include "engine/conversion_job.h"
#include "engine/failure_reason.h"
#include "platform/files.h"
#include "platform/instance_guard.h"

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>

#include <QString>
#include <QStringList>

int main(int argc, char** argv)
{
    using namespace quorvel;
    ConversionJob& job = Job();
    job.programFolder = ProgramFolder();

    ilInit();
    iluInit();
    // The decoder's complaint becomes the reason a file failed, on stderr.
    FreeImage_SetOutputMessage(NoteFreeImageMessage);
    FillImageRegistryKeys(Registries());

    if (!AcquireSingleInstance(BuildTitleText())) return 0;

    QStringList params;
    for (int i = 1; i < argc; ++i) params << QString::fromLocal8Bit(argv[i]);
    if (!RunCommandLine(params)) return 0;

    // The window face is not part of this build yet: a start that would open it ends here.
    return 0;
}
