// Start-up: what both faces share, the single-instance guard, then the command line.

#include "app/identity.h"
#include "app/image_registry.h"
#include "cli/command_line.h"
#include "engine/conversion_job.h"
#include "platform/files.h"
#include "platform/instance_guard.h"

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>

#include <QString>
#include <QStringList>

#include <csignal>

namespace {

// Decoder complaints about broken files are not the user's business; the result says enough.
void QuietFreeImage(FREE_IMAGE_FORMAT, const char*) {}

int Run(int argc, char** argv)
{
    using namespace quorvel;
    ConversionJob& job = Job();
    job.programFolder = ProgramFolder();

    ilInit();
    iluInit();
    FreeImage_SetOutputMessage(QuietFreeImage);
    FillImageRegistryKeys(Registries());

    if (!AcquireSingleInstance(BuildTitleText())) return 0;

    QStringList params;
    // Names are taken as the bytes they are; one that is no UTF-8 names no file.
    for (int i = 1; i < argc; ++i) params << DecodeNativeName(QByteArray(argv[i]));
    if (!RunCommandLine(params)) return 0;

    // The window face is not part of this build yet: a start that would open it ends here.
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A file size limit makes a write fail with EFBIG instead of killing the
    // process half-way through a file.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return Run(argc, argv);
    } catch (...) {
        // Out of memory or a thread that cannot start: end quietly, as every path does.
    }
    return 0;
}
