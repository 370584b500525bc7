// Start-up: what both faces share, the single-instance guard, the command line,
// then the window face when the command line asks for it.

#include "cli/command_line.h"
#include "core/identity.h"
#include "core/image_registry.h"
#include "engine/conversion_job.h"
#include "gui/face.h"
#include "platform/files.h"
#include "platform/instance_guard.h"
#include "platform/modules.h"

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>

#include <QString>
#include <QStringList>

namespace {

// Decoder complaints about broken files are not the user's business; the result says enough.
void QuietFreeImage(FREE_IMAGE_FORMAT, const char*) {}

int RunWindowFace(const quorvel::WindowFaceRequest& request)
{
    using Entry = int (*)(const quorvel::WindowFaceRequest*);
    auto entry = reinterpret_cast<Entry>(quorvel::LoadModuleEntry(QStringLiteral("libquorvel_gui.so"),
                                                                  quorvel::WindowFaceEntryPoint));
    return entry ? entry(&request) : 0;
}

}  // namespace

int main(int argc, char** argv)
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
    for (int i = 1; i < argc; ++i) params << QString::fromLocal8Bit(argv[i]);
    const CommandLineOutcome outcome = RunCommandLine(params);

    WindowFaceRequest request;
    request.argc = argc;
    request.argv = argv;
    request.records = RecordsInUse();
    switch (outcome.next) {
    case CommandLineOutcome::Next::Done:
        return 0;
    case CommandLineOutcome::Next::Window:
        request.mode = WindowFaceMode::MainWindow;
        break;
    case CommandLineOutcome::Next::UninstallDialog:
        request.mode = WindowFaceMode::UninstallDialog;
        break;
    case CommandLineOutcome::Next::ScreenshotMode:
        request.mode = WindowFaceMode::ScreenshotMode;
        request.screenshotFolder = outcome.screenshotFolder;
        break;
    }
    RunWindowFace(request);
    // Every path ends with exit code 0.
    return 0;
}
