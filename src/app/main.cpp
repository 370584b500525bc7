// Start-up: what both faces share, the single-instance guard, the command line,
// then the window face when the command line asks for it.

#include "cli/command_line.h"
#include "core/identity.h"
#include "core/image_registry.h"
#include "core/message_catalogue.h"
#include "gui/face.h"
#include "platform/files.h"
#include "platform/instance_guard.h"
#include "platform/console.h"
#include "platform/modules.h"

#include <QString>
#include <QStringList>

#include <csignal>

namespace {

// The guard is held by another copy: a window start asks its window to come
// to the front and take its file; anything else (or a copy that does not answer) says so in one line.
int AnotherCopyRuns(int argc, char** argv, const QString& title)
{
    using namespace quorvel;
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) arguments << QByteArray(argv[i]);
    QByteArray file;
    if (WindowOnlyStart(arguments, file) && SendShowRequest(ShowRequestSocketPath(title), file)) return 0;
    BuildMessageCatalogue();
    PrintErrorLine(ProgramBaseName() + QStringLiteral(": ") +
                   CatalogueText(QStringLiteral("Msg"), QStringLiteral("Another copy running")));
    return 0;
}

int RunWindowFace(const quorvel::WindowFaceRequest& request)
{
    static constinit quorvel::ModuleOnFirstUse<quorvel::WindowFaceFunctions> windowFace{quorvel::WindowFaceModule,
                                                                                        quorvel::WindowFaceEntryPoint};
    const quorvel::WindowFaceFunctions* face = windowFace.Get();
    return face ? face->runFace(&request) : 0;
}

int Run(int argc, char** argv)
{
    using namespace quorvel;
    FillImageRegistryKeys(Registries());

    if (!AcquireSingleInstance(BuildTitleText())) return AnotherCopyRuns(argc, argv, BuildTitleText());

    QStringList params;
    // Names are taken as the bytes they are; one that is no UTF-8 names no file.
    for (int i = 1; i < argc; ++i) params << DecodeNativeName(QByteArray(argv[i]));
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
        request.windowInput = outcome.windowInput;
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
