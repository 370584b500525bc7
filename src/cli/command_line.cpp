/*
 * Turns the arguments of a start into either a finished console run or an outcome telling the
 * caller which window or mode to open. RunCommandLine cleans the parameters, resets the settings
 * and a local job, answers the options that count only in first place, and then lets ParseOptions
 * write the rest over those defaults. What the loop leaves in the job and the parse state decides
 * between an error message, a console conversion and the window. WindowOnlyStart is a separate
 * check that applies the same cleaning and naming rules but touches neither settings nor job.
 */
#include "cli/command_line.h"

#include "core/identity.h"
#include "core/message_catalogue.h"
#include "cli/console_driver.h"
#include "cli/option_table.h"
#include "cli/profile_file.h"
#include "engine/host/format_table.h"
#include "platform/clock_random.h"
#include "platform/console.h"
#include "platform/files.h"
#include "settings/format_lists.h"

#include <QDir>
#include <QFile>

namespace quorvel {

namespace {

const char* const kIncorrectParameters = "Incorrect number of parameters";

// Value rule A refuses empty values and values that look like options.
bool RefusedByRuleA(const QString& value)
{
    return value.isEmpty() || value.startsWith(u'-');
}

// A single leading dash passes here, unlike under rule A, so a negative number such as -50 can be
// a value. The double dash is still refused, which also catches a long option written without "=",
// since OptionValue returns that one whole.
bool RefusedByRuleB(const QString& value)
{
    return value.isEmpty() || value.startsWith(QLatin1String("--"));
}

void ApplyRunOption(const OptionRow& row, const QString& value, ConversionJob& job, ParseState& state)
{
    switch (row.kind) {
    case OptionKind::Input: job.inputArgument = value; break;
    case OptionKind::Output: job.outputFolder = value; break;
    case OptionKind::Conversion: job.outputFormat = value; break;
    case OptionKind::Debug: job.runMode = QStringLiteral("DEBUG"); break;
    case OptionKind::Quiet: state.quiet = true; break;
    case OptionKind::Pause: state.pause = true; break;
    default: break;
    }
}

// Relies on the order of the enumerators: Input and whatever is declared after it count as run
// options. A kind added or moved there goes to ApplyRunOption, whose default branch drops it
// silently. ParseOptions tests Window and Profile before it asks here.
bool IsRunOption(OptionKind kind)
{
    return kind >= OptionKind::Input;
}

// Every console path opens the console, titles it and closes it when done.
struct ConsoleSession {
    ConsoleSession()
    {
        OpenConsole();
        SetConsoleTitle(BuildTitleText());
    }
    ~ConsoleSession()
    {
        // Closed first, because the call after it may end the process.
        CloseConsole();
        // A run stopped by a signal has cleaned up; now it ends as interrupted.
        EndOfCaughtStopSignal();
    }
};

}  // namespace

// Upper-cased, so case does not matter: "--width=50" gives "--WIDTH" and "-i" gives "-I". Only the
// long form is cut at "=". A parameter without a leading dash gives an empty name, which
// ParseOptions takes as "not an option".
QString OptionName(const QString& parameter)
{
    if (parameter.startsWith(QLatin1String("--"))) return parameter.section(u'=', 0, 0).toUpper();
    if (parameter.startsWith(u'-')) return parameter.toUpper();
    return {};
}

// Splits at the first "=" alone, so "--filename-mask=a=b" gives "a=b" and "--width=" gives an
// empty value. A long option without "=" comes back whole, and its leading dashes then make both
// value rules refuse it.
QString OptionValue(const QString& parameter)
{
    if (parameter.startsWith(QLatin1String("--"))) {
        const qsizetype eq = parameter.indexOf(u'=');
        if (eq >= 0) return parameter.mid(eq + 1);
    }
    return parameter;
}

// Keeps one entry per argument, even one that becomes empty, so positions still match the raw
// list; WindowOnlyStart depends on that. Quotes go before the trim, so spaces just inside them are
// trimmed too.
QStringList CleanParameters(const QStringList& raw)
{
    QStringList params;
    params.reserve(raw.size());
    for (QString p : raw) {
        p.remove(u'"');
        // Only spaces are trimmed, as the command line splits at spaces.
        qsizetype b = 0, e = p.size();
        while (b < e && p[b] == u' ') ++b;
        while (e > b && p[e - 1] == u' ') --e;
        // For " ab " the scan ends with b = 1 and e = 3, which takes two characters. For spaces
        // alone b reaches e and the result is empty.
        params << p.mid(b, e - b);
    }
    return params;
}

// Works from left to right and stops at the first error, leaving what earlier parameters already
// set. A profile is applied where it stands, so options after it are applied on top of it. Names
// that FindOption does not know are skipped without an error.
void ParseOptions(const QStringList& params, AppSettings& s, ConversionJob& job, ParseState& state)
{
    // Every parameter is addressed by its own position, however many there are.
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QString name = OptionName(params[i]);
        if (name.isEmpty()) continue;
        const OptionRow* row = FindOption(name, OptionScope::CommandLine);
        if (!row) continue;
        if (row->kind == OptionKind::Input) job.consoleRun = 1;
        if (row->kind == OptionKind::Window) {
            // "Open With" passes the file as the next argument; without one the window opens empty.
            if (i + 1 < params.size() && !params[i + 1].isEmpty() && !params[i + 1].startsWith(u'-'))
                state.windowFile = params[++i];
            continue;
        }

        QString value;
        if (row->rule == ValueRule::A) {
            const bool shortForm = !params[i].startsWith(QLatin1String("--"));
            if (shortForm) {
                value = i + 1 < params.size() ? OptionValue(params[i + 1]) : QString();
                // The value is used up with its option: for "-o out" at positions 0 and 1 the loop
                // goes on at 2. When nothing follows, the value is empty and rule A refuses it.
                ++i;
            } else {
                value = OptionValue(params[i]);
            }
            if (RefusedByRuleA(value)) {
                state.error = QLatin1String(kIncorrectParameters);
                return;
            }
        } else if (row->rule == ValueRule::B) {
            value = OptionValue(params[i]);
            if (RefusedByRuleB(value)) {
                state.error = QLatin1String(kIncorrectParameters);
                return;
            }
        } else if (row->kind == OptionKind::Flag && params[i].startsWith(QLatin1String("--"))) {
            // Our own flags read what follows their "=" (--normal-map=0 is off).
            const qsizetype eq = params[i].indexOf(u'=');
            // Without "=" the value stays empty; OptionValue would return the option's own text
            // here.
            if (eq >= 0) value = params[i].mid(eq + 1);
        }

        if (row->kind == OptionKind::Profile) {
            QString refused;
            // Two failures are told apart: a false return gets the fixed message, while a true
            // return with text in `refused` passes that text on as the error.
            if (!ApplyProfileFile(value, s, &refused)) {
                state.error = QStringLiteral("Invalid profile file");
                return;
            }
            if (!refused.isEmpty()) {
                state.error = refused;
                return;
            }
        } else if (IsRunOption(row->kind)) {
            ApplyRunOption(*row, value, job, state);
        } else {
            state.error = ApplyOptionValue(*row, value, s);
            if (!state.error.isEmpty()) return;
        }
    }
}

QStringList HelpLines(const QString& programName)
{
    static const char* const lines[] = {
        " ",
        "Usage: %s1% -i <filename> [options]",
        " ",
        "  %s1% -i example.%s2%",
        "  %s1% -i c:\\tmp\\example.%s2%",
        "  %s1% -i c:\\tmp\\example.%s2% -o d:\\converted",
        "  %s1% -i c:\\tmp\\example.%s2% -o d:\\converted --jpg-quality=95",
        " ",
        "Options:",
        " ",
        "  -h, -?, --help            Display this help and exit",
        "  -i FILE, --input=FILE     Set input file",
        "  -o PATH, --output=PATH    Set output folder",
        "  -c STR, --conversion=STR  Set output extension, STR = (jpg | bmp | ...)",
        " ",
        "Advanced options:",
        " ",
        "  --width=NUM               Set output image width",
        "  --height=NUM              Set output image height",
        "  --filename-mask=STR       Define output filename format",
        "  --flip-horizontal         Flip output image horizontally",
        "  --flip-vertical           Flip output image vertically",
        "  --brightness=NUM          Set output image brightness, NUM = -100..100",
        "  --contrast=NUM            Set output image contrast, NUM = -100..100",
        "  --gamma=NUM               Set output image gamma, NUM = 0.01..9.99",
        "  --invert                  Invert output image",
        "  --greyscale               Greyscale output image",
        "  --profile=FILE            Set configuration file with required settings",
        "    ...                     Refer documentation for all available options",
        " ",
        "Other options:",
        " ",
        "  -q, --quiet               Don't print status messages to stdout",
        "  -d, --debug               Print debug information to stdout",
        "  -p, --pause               Pause at exit",
        "  -v, --version             Display version information and exit",
    };
    const QStringList& formats = SupportedInputFormats();
    QStringList out;
    for (const char* line : lines) {
        // Each example line draws its format anew.
        const QString format = formats.value(RandomInRange(0, static_cast<int32_t>(formats.size()) - 1));
        out << FillPlaceholders(QString::fromLatin1(line), programName, format);
    }
    return out;
}

QStringList BannerLines()
{
    // No length is passed, so NoticeLine has to end in a zero unit.
    QString notice = QString::fromUtf16(NoticeLine);
    notice.replace(QChar(0x00A9), QLatin1String("(c)"));
    return {BuildTitleText(), notice, QString::fromLatin1(WebAddress), QStringLiteral(" ")};
}

namespace {

CommandLineOutcome Outcome(CommandLineOutcome::Next next, const QString& folder = {})
{
    CommandLineOutcome outcome;
    outcome.next = next;
    outcome.screenshotFolder = folder;
    return outcome;
}

}  // namespace

bool WindowOnlyStart(const QList<QByteArray>& arguments, QByteArray& file)
{
    file.clear();
    QStringList raw;
    for (const QByteArray& argument : arguments) raw << DecodeNativeName(argument);
    const QStringList params = CleanParameters(raw);
    if (params.isEmpty()) return true;
    // The size test comes first and params[0] exists because the empty list has already returned.
    // On false the caller gets an empty `file`.
    if (params.size() > 2 || OptionName(params[0]) != QLatin1String("--WINDOW")) return false;
    // As the option loop reads it: a second parameter that is an option is no file.
    if (params.size() == 1 || params[1].isEmpty()) return true;
    if (params[1].startsWith(u'-')) return false;
    const QString path = AbsoluteTypedPath(params[1]);
    file = NativePath(path);
    if (file.isEmpty()) {
        // Bytes that are no UTF-8 go as they came, for the window to read as
        // the console does: a name that opens nothing.
        file = arguments[1];
        if (!file.startsWith('/')) file = QFile::encodeName(QDir::currentPath()) + '/' + file;
    }
    return true;
}

CommandLineOutcome RunCommandLine(const QStringList& rawParameters)
{
    using Next = CommandLineOutcome::Next;
    const QStringList params = CleanParameters(rawParameters);
    if (params.isEmpty()) return Outcome(Next::Window);

    AppSettings& s = Settings();
    // The console's run; a window opened from here starts a run of its own.
    ConversionJob job;
    // Formats and defaults have to be in place before ParseOptions runs: a reset after it would
    // wipe what the options set.
    BuildInputFormats(Formats());
    BuildOutputFormats(Formats());
    ResetConversionJob(job);
    ResetSettings(s, true);
    BuildMessageCatalogue();

    // These options are looked for in the first parameter alone; further along, the same text goes
    // through the option loop like any other.
    const QString first = OptionName(params[0]);
    if (first == QLatin1String("-U")) return Outcome(Next::UninstallDialog);
    if (first == QLatin1String("-T")) {
        job.runMode = QStringLiteral("T");
        return Outcome(Next::ScreenshotMode, params.size() > 1 ? OptionValue(params[1]) : QString());
    }
    if (first == QLatin1String("-V") || first == QLatin1String("--VERSION")) {
        ConsoleSession console;
        PrintLine(FormatVersionText(VersionCode));
        return {};
    }
    if (first == QLatin1String("-H") || first == QLatin1String("-?") || first == QLatin1String("--HELP")) {
        ConsoleSession console;
        for (const QString& line : HelpLines(ProgramBaseName())) PrintLine(line);
        return {};
    }

    ParseState state;
    ParseOptions(params, s, job, state);

    // Tested before consoleRun, which an input option sets even when its value is then refused. A
    // pause option counts here only if it stood before the parameter that failed.
    if (!state.error.isEmpty()) {
        ConsoleSession console;
        PrintLine(QStringLiteral("Error: ") + state.error);
        if (state.pause) WaitForKey();
        return {};
    }
    if (job.consoleRun) {
        ConsoleSession console;
        if (!state.quiet) {
            for (const QString& line : BannerLines()) PrintLine(line);
        }
        RunConsoleConversion(state.quiet, job);
        // After a stop signal there is no wait for a key, so the session can close and the run end
        // as interrupted.
        if (state.pause && CaughtStopSignal() == 0) {
            PrintLine(QStringLiteral("Press any key to exit."));
            WaitForKey();
        }
        return {};
    }
    // Reached when no input option was given, even if others were: "--width=50" alone opens the
    // window, with that setting already written through `s`.
    CommandLineOutcome window = Outcome(Next::Window);
    window.windowInput = state.windowFile;
    return window;
}

}  // namespace quorvel
