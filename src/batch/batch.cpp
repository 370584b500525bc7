#include "batch/batch.h"

#include "core/identity.h"
#include "core/message_catalogue.h"
#include "cli/command_line.h"
#include "cli/console_driver.h"
#include "cli/option_table.h"
#include "engine/drawing.h"
#include "engine/format_table.h"
#include "engine/run_rules.h"
#include "engine/worker.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/instance_guard.h"
#include "settings/app_settings.h"

#include <QDir>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

bool IsSwitch(const QString& arg, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (arg.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString AbsoluteClean(const QString& path, const QString& currentFolder)
{
    return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(path));
}

// The progress line on a terminal: rewritten in place, on standard error.
class ProgressLine {
public:
    explicit ProgressLine(bool show) : show_(show) {}
    void Show(int index, int total, const QString& file)
    {
        if (!show_ || index == shown_) return;
        shown_ = index;
        Write(QStringLiteral("\r\033[K[%1/%2] %3").arg(index).arg(total).arg(FilePart(file)));
    }
    void Clear()
    {
        if (show_ && shown_ != 0) Write(QStringLiteral("\r\033[K"));
        shown_ = 0;
    }
private:
    static void Write(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }
    bool show_;
    int shown_ = 0;
};

int Usage(const QString& program, const QString& problem)
{
    PrintErrorLine(program + QStringLiteral(": ") + problem);
    PrintErrorLine(QStringLiteral("Try '%1 --help' for more information.").arg(program));
    return 2;
}

}  // namespace

BatchRequest ParseBatchArguments(const QStringList& args)
{
    BatchRequest r;
    bool onlyNames = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (onlyNames || !arg.startsWith(u'-') || arg.size() == 1) {
            r.inputs << arg;
            continue;
        }
        if (arg == QLatin1String("--")) { onlyNames = true; continue; }
        if (IsSwitch(arg, {"-r", "--recursive"})) { r.recursive = true; continue; }
        if (IsSwitch(arg, {"-h", "-?", "--help"})) { r.help = true; continue; }
        if (IsSwitch(arg, {"-v", "--version"})) { r.version = true; continue; }
        const QString name = OptionName(arg);
        const OptionRow* row = FindOption(name, OptionScope::CommandLine);
        // The window is no business of a batch run.
        if (!row || row->kind == OptionKind::Window) {
            r.error = QStringLiteral("unknown option '%1'").arg(arg);
            return r;
        }
        const bool shortForm = !arg.startsWith(QLatin1String("--"));
        if (row->kind == OptionKind::Quiet) r.quiet = true;
        if (row->rule == ValueRule::A && shortForm) {
            if (i + 1 >= args.size()) {
                r.error = QStringLiteral("option '%1' needs a value").arg(arg);
                return r;
            }
            const QString value = args[++i];
            if (row->kind == OptionKind::Input) r.inputs << value;
            else r.optionParams << arg << value;
            continue;
        }
        if (row->rule != ValueRule::None && arg.indexOf(u'=') < 0) {
            r.error = QStringLiteral("option '%1' needs a value (%1=...)").arg(arg);
            return r;
        }
        if (row->kind == OptionKind::Input) r.inputs << OptionValue(arg);
        else r.optionParams << arg;
    }
    return r;
}

// Every file below a folder, hidden ones too, as the bytes their names are
// (QDirIterator decodes names lossily and skips those that are no UTF-8).
// Links to files count; links to folders are not entered.
static void WalkFolder(const QByteArray& folder, std::vector<QByteArray>& files)
{
    if (folder.isEmpty()) return;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") == 0 || qstrcmp(entry->d_name, "..") == 0) continue;
        const QByteArray path = folder + '/' + entry->d_name;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            WalkFolder(path, files);
        } else if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            files.push_back(path);
        }
    }
    ::closedir(dir);
}

BatchInputs CollectBatchInputs(const QStringList& inputs, bool recursive, const QString& currentFolder)
{
    BatchInputs found;
    for (const QString& input : inputs) {
        const QString path = AbsoluteClean(input, currentFolder);
        if (FileSize(path) != -2) {
            // Whatever a named file is, the conversion itself says why it fails.
            found.files.emplace(path, QString());
            continue;
        }
        if (!recursive) {
            found.failures << path + QStringLiteral(": is a folder (use -r)");
            continue;
        }
        const QString base = path.endsWith(u'/') ? path : path + u'/';
        int taken = 0;
        std::vector<QByteArray> walked;
        WalkFolder(NativePath(path), walked);
        for (const QByteArray& bytes : walked) {
            const QString file = DecodeNativeName(bytes);
            if (!IsInputFileName(Formats(), file)) continue;
            found.files.emplace(file, RelativeSubfolder(file, base));
            ++taken;
        }
        if (taken == 0) found.failures << path + QStringLiteral(": no PNG files in this folder");
    }
    return found;
}

// Each level of subfolder below base, by the bytes of its name: a name that
// is no UTF-8 makes no look-alike folder (QDir::mkpath would).
static void MakeFolders(const QString& base, const QString& subfolder)
{
    QString path = base;
    for (const QString& part : subfolder.split(u'/', Qt::SkipEmptyParts)) {
        path += part + u'/';
        CreateDirectory(path);
    }
}

// The current folder as the bytes it is (QDir::currentPath decodes lossily,
// so relative names would resolve into a look-alike folder).
static QString CurrentFolder()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() >= (size_t{1} << 20)) return QDir::currentPath();
        buffer.resize(buffer.size() * 2);
    }
    return DecodeNativeName(QByteArray(buffer.data()));
}

QStringList BatchHelpLines(const QString& programName)
{
    static const char* const lines[] = {
        " ",
        "Usage: %s1% [options] -o DIR FILE...",
        " ",
        "Converts every PNG FILE, and with -r every PNG file in a named folder and its",
        "subfolders, into a DDS texture in DIR, in one run. Relative names are taken",
        "against the current directory. Waits while another copy of quorvel runs.",
        " ",
        "  %s1% -o textures *.png",
        "  %s1% -r -o textures art --width=256 --height=256",
        "  find art -name '*.png' -print0 | xargs -0 -P8 %s1% -o textures",
        " ",
        "Options:",
        " ",
        "  -o DIR, --output=DIR      Set output folder",
        "  -r, --recursive           Take the PNG files in folders and their subfolders",
        "  -i FILE, --input=FILE     Add an input file",
        "  -q, --quiet               Don't show the progress line",
        "  -d, --debug               Print debug information to stdout",
        "  -p, --pause               Pause at exit",
        "  -h, -?, --help            Display this help and exit",
        "  -v, --version             Display version information and exit",
        "    ...                     Every conversion option of quorvel (quorvel -h)",
        " ",
        "Each file that fails prints one line on stderr: its name and why.",
        "Exit status: 0 when every file converted, 1 when some failed, 2 on bad usage.",
    };
    QStringList out;
    for (const char* line : lines) out << FillPlaceholders(QString::fromLatin1(line), programName);
    return out;
}

int RunBatch(const QStringList& args)
{
    const QString program = ProgramBaseName();
    BatchRequest request = ParseBatchArguments(args);
    if (!request.error.isEmpty()) return Usage(program, request.error);
    if (request.help) {
        for (const QString& line : BatchHelpLines(program)) PrintLine(line);
        return 0;
    }
    if (request.version) {
        PrintLine(FormatVersionText(VersionCode));
        return 0;
    }

    AppSettings& s = Settings();
    ConversionJob& job = Job();
    BuildInputFormats(Formats());
    BuildOutputFormats(Formats());
    ResetConversionJob(job);
    ResetSettings(s, true);
    BuildMessageCatalogue();

    ParseState state;
    ParseOptions(CleanParameters(request.optionParams), s, job, state);
    if (!state.error.isEmpty()) return Usage(program, state.error);
    job.consoleRun = 1;
    if (job.outputFolder.isEmpty()) return Usage(program, QStringLiteral("no output folder (-o DIR)"));
    if (request.inputs.isEmpty()) return Usage(program, QStringLiteral("no input files"));
    const QString current = CurrentFolder();
    const QString given = job.outputFolder;
    job.outputFolder = AbsoluteClean(given, current);
    if (!job.outputFolder.endsWith(u'/')) job.outputFolder += u'/';
    if (!IsDirectory(job.outputFolder)) return Usage(program, QStringLiteral("output folder '%1' is no folder").arg(given));
    QString problem;
    if (!CheckConsoleSettings(s, job, problem)) return Usage(program, problem);

    BatchInputs inputs = CollectBatchInputs(request.inputs, request.recursive, current);
    for (const QString& failure : inputs.failures) PrintErrorLine(program + QStringLiteral(": ") + failure);
    for (const auto& [path, subfolder] : inputs.files) {
        JobFileEntry& entry = job.files[path];
        entry.queued = 1;
        entry.subfolder = subfolder;
        // The worker writes into the output's subfolders; they must be there.
        if (s.keepSubfolders && !subfolder.isEmpty()) MakeFolders(job.outputFolder, subfolder);
    }
    const int queued = static_cast<int>(job.files.size());

    const bool terminal = ::isatty(STDERR_FILENO) && !request.quiet && !IsDebugRun(job);
    const QString lockName = BuildTitleText();
    if (!AcquireSingleInstance(lockName)) {
        if (terminal) PrintErrorLine(program + QStringLiteral(": waiting for another copy of quorvel to end"));
        AcquireSingleInstance(lockName, GuardWait::Yes);
    }

    ConversionProgress progress;
    progress.running.store(1);
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
    std::thread worker([&] {
        RunConversionWorker(progress, s, job);
        std::lock_guard<std::mutex> guard(doneLock);
        done = true;
        doneSignal.notify_all();
    });
    ProgressLine line(terminal);
    {
        std::unique_lock<std::mutex> wait(doneLock);
        while (!doneSignal.wait_for(wait, std::chrono::milliseconds(100), [&] { return done; })) {
            int index = 0;
            QString file;
            {
                std::lock_guard<std::mutex> guard(progress.progressLock);
                index = progress.fileIndex;
                file = progress.currentFile;
            }
            line.Show(index, queued, file);
        }
    }
    worker.join();
    line.Clear();
    const int converted = progress.convertedCount;
    const int failed = ReportFailedFiles(job) + static_cast<int>(inputs.failures.size());
    if (RunFontLoaded()) ReleaseRunFont();
    if (terminal) PrintErrorLine(QStringLiteral("%1: %2 of %3 files converted").arg(program).arg(converted).arg(queued));
    if (state.pause) {
        PrintLine(QStringLiteral("Press any key to exit."));
        WaitForKey();
    }
    return failed == 0 && converted == queued ? 0 : 1;
}

}  // namespace quorvel
