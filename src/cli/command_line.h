#pragma once
// The command-line handler: help, version, options, and the hand-over to the
// console driver.

#include "engine/host/conversion_job.h"
#include "settings/app_settings.h"

#include <QString>
#include <QStringList>

namespace quorvel {

struct ParseState {
    QString error;
    bool quiet = false;
    bool pause = false;
    QString windowFile;  // the file named after --window
};

// Option name and value of one parameter.
QString OptionName(const QString& parameter);
QString OptionValue(const QString& parameter);
// Double quotes removed, spaces trimmed: parameters as the handler sees them.
QStringList CleanParameters(const QStringList& raw);

// The option loop over cleaned parameters; fills settings, job and state.
void ParseOptions(const QStringList& params, AppSettings& s, ConversionJob& job, ParseState& state);

QStringList HelpLines(const QString& programName);
QStringList BannerLines();

// What start-up does once the command line has been handled.
struct CommandLineOutcome {
    enum class Next { Done, Window, UninstallDialog, ScreenshotMode };
    Next next = Next::Done;
    QString screenshotFolder;  // ScreenshotMode: the option value of parameter 1
    QString windowInput;       // Window: the file --window named, for the input field
};

// A start that does nothing but open the window: no parameters, or "--window"
// alone or with its file. `file` gets that file as an absolute name in bytes,
// as the window would read it (empty for none), for a window already open.
bool WindowOnlyStart(const QList<QByteArray>& arguments, QByteArray& file);

// Serves the console itself (Done); the window, the uninstall dialog and the
// screenshot mode belong to the window face, which start-up loads.
CommandLineOutcome RunCommandLine(const QStringList& rawParameters);

}  // namespace quorvel
