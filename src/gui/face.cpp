// The window face's entry points, called by start-up through the module loader.

#include "gui/face.h"

#include "core/identity.h"
#include "engine/host/conversion_job.h"
#include "gui/entry_points.h"
#include "gui/window_sequence.h"
#include "platform/files.h"

#include <QApplication>
#include <QByteArray>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace quorvel {

namespace {

void ErrorLine(const QString& text)
{
    const QByteArray line = (ProgramBaseName() + QStringLiteral(": ") + text + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

// Qt ends the process with an abort when no platform can be opened; here that
// is one line on standard error and exit code 0.
// Its warnings on the way there say the same thing several times over, so they
// are kept back; they are shown only when no display connection was refused,
// as then the platform failed for another reason (a plugin that did not load).
QStringList& StartupWarnings()
{
    static QStringList warnings;
    return warnings;
}

void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtFatalMsg) {
        if (StartupWarnings().size() < 8) StartupWarnings().append(text);
        return;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString where = display.isEmpty() ? QString() : QStringLiteral(" (DISPLAY=") + display + u')';
    bool refused = false;
    for (const QString& warning : StartupWarnings())
        refused = refused || warning.contains(QLatin1String("could not connect to display"), Qt::CaseInsensitive);
    if (refused || StartupWarnings().isEmpty()) {
        ErrorLine(QStringLiteral("cannot open the window: no display could be opened") + where);
    } else {
        ErrorLine(QStringLiteral("cannot open the window: the window system did not start") + where + u':');
        for (const QString& warning : StartupWarnings()) ErrorLine(QStringLiteral("  ") + warning);
    }
    std::_Exit(0);
}

bool DisplayNamed()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int RunFace(const WindowFaceRequest& request)
{
    if (RecordsInUse() != request.records) {
        ErrorLine(QStringLiteral("the window module does not share the program's records; reinstall the program"));
        return 0;
    }
    if (!DisplayNamed()) {
        ErrorLine(QStringLiteral("cannot open the window: no display (DISPLAY is not set)"));
        return 0;
    }
    // Qt reads its own options from the arguments; ours are no business of it.
    static int appArgc = 1;
    static char appName[] = "quorvel";
    static char* appArgv[] = {request.argc > 0 && request.argv ? request.argv[0] : appName, nullptr};
    const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    QApplication app(appArgc, appArgv);
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(QLatin1String(ProductShortName));
    QApplication::setDesktopFileName(QLatin1String(ProductShortName));

    // The window's own run; the screenshot mode's says so, and skips the update check.
    ConversionJob job;
    job.programFolder = ProgramFolder();
    if (request.mode == WindowFaceMode::ScreenshotMode) job.runMode = QStringLiteral("T");
    const WindowRecords records{Settings(), job, Formats(), Registries(), Images()};
    switch (request.mode) {
    case WindowFaceMode::UninstallDialog:
        return RunUninstallDialog();
    case WindowFaceMode::ScreenshotMode:
        return RunScreenshotMode(records, request.screenshotFolder);
    case WindowFaceMode::MainWindow:
        break;
    }
    return RunWindowSequence(records, request.windowInput);
}

}  // namespace

}  // namespace quorvel

extern "C" __attribute__((visibility("default"))) const quorvel::WindowFaceFunctions* quorvel_window_face_functions()
{
    static const quorvel::WindowFaceFunctions functions{
        [](const quorvel::WindowFaceRequest* request) { return request ? quorvel::RunFace(*request) : 0; },
        [] { return quorvel::RecordsInUse(); },
    };
    return &functions;
}
