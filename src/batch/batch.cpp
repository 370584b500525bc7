#include "batch/batch.h"

#include "batch/worker_processes.h"

#include "core/identity.h"
#include "core/message_catalogue.h"
#include "cli/command_line.h"
#include "cli/console_driver.h"
#include "cli/option_table.h"
#include "engine/drawing.h"
#include "engine/format_table.h"
#include "engine/naming.h"
#include "engine/picture_limit.h"
#include "engine/run_rules.h"
#include "engine/work_pool.h"
#include "engine/worker.h"
#include "platform/clock_random.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/instance_guard.h"
#include "settings/app_settings.h"
#include "settings/keywords.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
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
    void Show(int index, int total, const QString& file, const QString& rate)
    {
        if (!show_ || index == 0 || (index == shown_ && rate == rate_)) return;
        shown_ = index;
        rate_ = rate;
        Write(QStringLiteral("\r\033[K[%1/%2] %3%4").arg(index).arg(total).arg(FilePart(file), rate));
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
    QString rate_;
};

int Usage(const QString& program, const QString& problem)
{
    PrintErrorLine(program + QStringLiteral(": ") + problem);
    PrintErrorLine(QStringLiteral("Try '%1 --help' for more information.").arg(program));
    return 2;
}

}  // namespace

bool ParseMemorySize(const QString& text, uint64_t& bytes)
{
    QString digits = text.trimmed().toUpper();
    if (digits.endsWith(QLatin1String("IB"))) digits.chop(2);
    else if (digits.endsWith(u'B')) digits.chop(1);
    int shift = 0;
    if (!digits.isEmpty()) {
        const qsizetype unit = QStringLiteral("KMGT").indexOf(digits.back());
        if (unit >= 0) {
            shift = 10 * static_cast<int>(unit + 1);
            digits.chop(1);
        }
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    if (!ok || value == 0 || (shift > 0 && value > (UINT64_MAX >> shift))) return false;
    bytes = static_cast<uint64_t>(value) << shift;
    return true;
}

BatchRequest ParseBatchArguments(const QStringList& args)
{
    BatchRequest r;
    bool onlyNames = false;
    // The value of a batch option: after "=", or the next argument.
    auto valueOf = [&](qsizetype& i, const QString& arg, QString& value) {
        const qsizetype equals = arg.indexOf(u'=');
        if (equals >= 0) {
            value = arg.mid(equals + 1);
            return true;
        }
        if (i + 1 >= args.size()) {
            r.error = QStringLiteral("option '%1' needs a value").arg(arg);
            return false;
        }
        value = args[++i];
        return true;
    };
    auto named = [](const QString& arg, const char* name) {
        const QString head = arg.left(arg.indexOf(u'='));
        return head.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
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
        if (IsSwitch(arg, {"--newer"})) { r.newer = true; continue; }
        if (IsSwitch(arg, {"--dry-run"})) { r.dryRun = true; continue; }
        if (IsSwitch(arg, {"-0", "--null"})) { r.nullSeparated = true; continue; }
        QString value;
        if (arg == QLatin1String("-j") || named(arg, "--jobs") || (arg.startsWith(QLatin1String("-j")) && !arg.startsWith(QLatin1String("--")))) {
            if (arg.startsWith(QLatin1String("-j")) && arg.size() > 2) value = arg.mid(2);
            else if (!valueOf(i, arg, value)) return r;
            bool ok = false;
            r.jobs = value.toInt(&ok);
            if (!ok || r.jobs < 1 || r.jobs > 1024) {
                r.error = QStringLiteral("invalid number of jobs '%1'").arg(value);
                return r;
            }
            continue;
        }
        if (named(arg, "--memory")) {
            if (!valueOf(i, arg, value)) return r;
            if (!ParseMemorySize(value, r.memoryBudget)) {
                r.error = QStringLiteral("invalid memory size '%1'").arg(value);
                return r;
            }
            continue;
        }
        if (named(arg, "--files-from")) {
            if (!valueOf(i, arg, r.filesFrom)) return r;
            continue;
        }
        if (named(arg, "--report")) {
            if (!valueOf(i, arg, r.reportFile)) return r;
            continue;
        }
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

// A FIFO or a device would block the loader or never end: only regular files
// are read, as the console takes them. Whatever else a named file is, the
// conversion itself says why it fails.
static void AddNamedFile(const QString& path, const QString& subfolder, BatchInputs& found)
{
    struct stat st;
    const QByteArray native = NativePath(path);
    if (!native.isEmpty() && ::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        found.failures.push_back({path, QStringLiteral("not a regular file")});
        return;
    }
    found.files.emplace(path, subfolder);
}

BatchInputs CollectBatchInputs(const QStringList& inputs, bool recursive, const QString& currentFolder)
{
    BatchInputs found;
    for (const QString& input : inputs) {
        const QString path = AbsoluteClean(input, currentFolder);
        if (FileSize(path) != -2) {
            AddNamedFile(path, QString(), found);
            continue;
        }
        if (!recursive) {
            found.failures.push_back({path, QStringLiteral("is a folder (use -r)")});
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
        if (taken == 0) found.failures.push_back({path, QStringLiteral("no PNG files in this folder")});
    }
    return found;
}

std::vector<QByteArray> SplitFileList(const QByteArray& bytes, bool nullSeparated)
{
    std::vector<QByteArray> names;
    for (QByteArray name : bytes.split(nullSeparated ? '\0' : '\n')) {
        if (!nullSeparated && name.endsWith('\r')) name.chop(1);
        if (!name.isEmpty()) names.push_back(name);
    }
    return names;
}

void CollectListedFiles(const std::vector<QByteArray>& names, const QString& currentFolder, BatchInputs& found)
{
    QStringList paths;
    for (const QByteArray& name : names) paths << AbsoluteClean(DecodeNativeName(name), currentFolder);
    if (paths.isEmpty()) return;
    // The longest common folder, ending at a "/".
    QString common = FolderPart(paths.first());
    for (const QString& path : paths) {
        const QString folder = FolderPart(path);
        qsizetype same = 0;
        while (same < common.size() && same < folder.size() && common[same] == folder[same]) ++same;
        common = common.left(common.lastIndexOf(u'/', same - 1) + 1);
    }
    for (const QString& path : paths) AddNamedFile(path, FolderPart(path).mid(common.size()), found);
}

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

uint64_t DefaultMemoryBudget()
{
    QFile info(QStringLiteral("/proc/meminfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (!line.startsWith("MemAvailable:")) continue;
            const uint64_t kib = line.mid(13).trimmed().split(' ').value(0).toULongLong();
            if (kib > 0) return kib * 1024 / 2;
        }
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) / 2 : uint64_t{1} << 30;
}

uint64_t EstimatedPeakBytes(const QString& path, const AppSettings& s)
{
    const QByteArray native = NativePath(path);
    if (native.isEmpty()) return 0;
    // Regular files only reach here; O_NONBLOCK all the same, should one have been swapped.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    uint8_t head[24];
    const ssize_t n = ::read(fd, head, sizeof head);
    // Data too short for its rows fails before any memory is taken for them.
    const bool tooShort = ReadPngImageData(fd).tooShort;
    ::close(fd);
    uint32_t width = 0, height = 0;
    if (n <= 0 || tooShort || !PngHeaderSize(head, static_cast<size_t>(n), width, height)) return 0;
    // What the worker's conversion holds, by the rule it refuses a picture with (then 0).
    return EstimatedConversionBytes(s, width, height);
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
        "subfolders, into a DDS texture in DIR, in one run, several files at once.",
        "Relative names are taken against the current directory. Batches run beside",
        "each other; a batch waits while quorvel itself runs.",
        " ",
        "  %s1% -o textures *.png",
        "  %s1% -r -o textures art --width=256 --height=256",
        "  find art -name '*.png' -print0 | %s1% -0 --files-from=- -o textures",
        " ",
        "Options:",
        " ",
        "  -o DIR, --output=DIR      Set output folder",
        "  -r, --recursive           Take the PNG files in folders and their subfolders",
        "  -i FILE, --input=FILE     Add an input file",
        "  --files-from=FILE         Add the files named in FILE, one a line (- for stdin)",
        "  -0, --null                Names in the --files-from list end with NUL",
        "  -j N, --jobs=N            Convert N files at once (default: usable cores)",
        "  --memory=SIZE             Start no file beyond SIZE bytes of estimated memory",
        "  --newer                   Skip files whose output is newer than the input",
        "  --dry-run                 Print what would be written; write nothing",
        "  --report=FILE             Write one JSON line per file and a summary to FILE",
        "  -q, --quiet               Don't show the progress line",
        "  -d, --debug               Print debug information to stdout",
        "  -p, --pause               Pause at exit",
        "  -h, -?, --help            Display this help and exit",
        "  -v, --version             Display version information and exit",
        "    ...                     Every conversion option of quorvel (quorvel -h)",
        " ",
        "Each file that fails prints one line on stderr when it fails: its name and why.",
        "Exit status: 0 when every file converted or was skipped, 1 when some failed,",
        "2 on bad usage.",
    };
    QStringList out;
    for (const char* line : lines) out << FillPlaceholders(QString::fromLatin1(line), programName);
    return out;
}

namespace {

enum class FileStatus { Pending, Converted, Failed, Skipped };

struct BatchFile {
    QString input;
    QString subfolder;
    QString output;  // as planned; a worker says what it wrote
    uint64_t estimate = 0;
    FileStatus status = FileStatus::Pending;
    WorkerResult result;
};

const char* StatusName(FileStatus status)
{
    switch (status) {
    case FileStatus::Converted: return "converted";
    case FileStatus::Skipped: return "skipped";
    default: return "failed";
    }
}

// Macros whose value is known only once the file has converted (or whenever
// the clock is read): names made with them cannot be planned.
bool NamesKnownBeforehand(const AppSettings& s)
{
    const QString mask = s.filenameMask.toLower();
    for (const char* macro : {"%yyyy%", "%mm%", "%dd%", "%hh%", "%ii%", "%ss%", "%width%", "%height%", "%rnd%", "%n%"})
        if (mask.contains(QLatin1String(macro))) return false;
    return true;
}

// Levels of a DDS file as its header counts them (at least the top one).
int32_t DdsLevels(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray head = file.read(32);
    if (head.size() < 32 || !head.startsWith("DDS ")) return 0;
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i) count |= uint32_t(uint8_t(head[28 + i])) << (8 * i);
    return count == 0 ? 1 : static_cast<int32_t>(count);
}

// The block format of the file as its "DDS Format" keyword: what was written
// ("auto" resolved) once the file is converted, else what the settings ask.
QString WrittenFormat(const ConversionJob& job, const AppSettings& s)
{
    if (!job.writtenFormat.isEmpty()) return job.writtenFormat;
    return KeywordName(DdsFormat, s.ddsFormat);
}

// JSON Lines, flushed per line so that a reader sees every finished file.
class ReportFile {
public:
    ~ReportFile() { if (file_) std::fclose(file_); }
    bool Open(const QString& path)
    {
        const QByteArray native = NativePath(path);
        file_ = native.isEmpty() ? nullptr : std::fopen(native.constData(), "we");
        return file_ != nullptr;
    }
    void Write(const QJsonObject& object)
    {
        if (!file_) return;
        const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), file_);
        std::fflush(file_);
    }
    void File(const BatchFile& f)
    {
        const WorkerResult& r = f.result;
        Write(QJsonObject{
            {QStringLiteral("input"), f.input},
            {QStringLiteral("output"), r.output.isEmpty() ? f.output : r.output},
            {QStringLiteral("status"), QLatin1String(StatusName(f.status))},
            {QStringLiteral("reason"), r.reason},
            {QStringLiteral("width"), r.width},
            {QStringLiteral("height"), r.height},
            {QStringLiteral("format"), r.format},
            {QStringLiteral("levels"), r.levels},
            {QStringLiteral("bytes"), static_cast<qint64>(r.bytes)},
            {QStringLiteral("milliseconds"), static_cast<qint64>(r.milliseconds)},
        });
    }
private:
    FILE* file_ = nullptr;
};

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Files a second so far, and the time the rest would take at that rate.
QString RateText(int done, int total, int64_t elapsedMs)
{
    if (done == 0 || elapsedMs <= 0) return {};
    const double rate = done * 1000.0 / static_cast<double>(elapsedMs);
    const int64_t left = static_cast<int64_t>((total - done) / rate + 0.5);
    return QStringLiteral("  %1 files/s, %2:%3 left")
        .arg(rate, 0, 'f', rate < 10 ? 1 : 0)
        .arg(left / 60)
        .arg(left % 60, 2, 10, QLatin1Char('0'));
}

// The worker's side: one file through the converter's own worker, as a job of one.
WorkerResult ConvertInWorker(const BatchFile& f, int32_t counter, const AppSettings& s, ConversionJob& job)
{
    static bool drawn = false;
    // The random macro's first value was drawn before the worker was forked.
    if (!drawn) job.randomValue = RandomInRange(1, 99999);
    drawn = true;
    const auto start = std::chrono::steady_clock::now();
    job.files.clear();
    JobFileEntry& entry = job.files[f.input];
    entry.queued = 1;
    entry.subfolder = f.subfolder;
    job.counter = counter;
    job.outputPath.clear();
    job.writtenFormat.clear();
    job.finalWidth = job.finalHeight = 0;
    ConversionProgress progress;
    progress.running.store(1);
    RunConversionWorker(progress, s, job);
    WorkerResult r;
    r.converted = progress.convertedCount == 1;
    r.reason = r.converted ? QString() : job.files[f.input].failure;
    if (!r.converted && r.reason.isEmpty()) r.reason = QStringLiteral("not converted");
    r.output = r.converted ? job.outputPath : QString();
    r.format = WrittenFormat(job, s);
    if (r.converted) {
        r.width = job.finalWidth;
        r.height = job.finalHeight;
        r.levels = DdsLevels(job.outputPath);
        r.bytes = std::max<int64_t>(0, FileSize(job.outputPath));
    }
    r.milliseconds = MillisecondsSince(start);
    return r;
}

// A count of free cores in memory that forked workers share, lent to the
// process's pool for as long as it lives.
struct SharedCores {
    explicit SharedCores(int count)
    {
        void* at = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (at != MAP_FAILED) free = new (at) std::atomic<int>(count);
        WorkPool::Shared().ShareCores(free);
    }
    ~SharedCores()
    {
        WorkPool::Shared().ShareCores(nullptr);
        if (free) ::munmap(free, sizeof(std::atomic<int>));
    }
    SharedCores(const SharedCores&) = delete;
    SharedCores& operator=(const SharedCores&) = delete;
    // The core of the worker's own thread, while it converts a file.
    struct Held {
        explicit Held(const SharedCores& c) : free(c.free) { if (free) free->fetch_sub(1); }
        ~Held() { if (free) free->fetch_add(1); }
        std::atomic<int>* free;
    };
    std::atomic<int>* free = nullptr;  // null without shared memory: helpers join as in a single run
};

// Latest modification time among the files that shape every output (the profiles).
int64_t NewestShapingTime(const QStringList& params, const QString& current)
{
    int64_t newest = 0;
    for (const QString& param : params) {
        const OptionRow* row = FindOption(OptionName(param), OptionScope::CommandLine);
        if (!row || row->kind != OptionKind::Profile) continue;
        int64_t seconds = 0;
        if (FileModifiedTime(AbsoluteClean(OptionValue(param), current), seconds)) newest = std::max(newest, seconds);
    }
    return newest;
}

bool ReadFileList(const QString& name, const QString& current, QByteArray& bytes)
{
    QFile file;
    const bool open = name == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                 : (file.setFileName(AbsoluteClean(name, current)), file.open(QIODevice::ReadOnly));
    if (!open) return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

}  // namespace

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
    const QStringList params = CleanParameters(request.optionParams);
    ParseOptions(params, s, job, state);
    if (!state.error.isEmpty()) return Usage(program, state.error);
    job.consoleRun = 1;
    if (job.outputFolder.isEmpty()) return Usage(program, QStringLiteral("no output folder (-o DIR)"));
    if (request.inputs.isEmpty() && request.filesFrom.isEmpty()) return Usage(program, QStringLiteral("no input files"));
    const QString current = CurrentFolder();
    const QString given = job.outputFolder;
    job.outputFolder = AbsoluteClean(given, current);
    if (!job.outputFolder.endsWith(u'/')) job.outputFolder += u'/';
    if (!IsDirectory(job.outputFolder)) return Usage(program, QStringLiteral("output folder '%1' is no folder").arg(given));
    QString problem;
    if (!CheckConsoleSettings(s, job, problem)) return Usage(program, problem);

    BatchInputs inputs = CollectBatchInputs(request.inputs, request.recursive, current);
    if (!request.filesFrom.isEmpty()) {
        QByteArray list;
        if (!ReadFileList(request.filesFrom, current, list))
            return Usage(program, QStringLiteral("cannot read the file list '%1'").arg(request.filesFrom));
        CollectListedFiles(SplitFileList(list, request.nullSeparated), current, inputs);
    }
    ReportFile report;
    if (!request.reportFile.isEmpty() && !request.dryRun && !report.Open(AbsoluteClean(request.reportFile, current)))
        return Usage(program, QStringLiteral("cannot write the report '%1'").arg(request.reportFile));

    const auto started = std::chrono::steady_clock::now();
    const bool terminal = ::isatty(STDERR_FILENO) && !request.quiet && !IsDebugRun(job);
    int failed = 0, skipped = 0, converted = 0;
    auto fail = [&](const QString& input, const QString& reason) {
        PrintErrorLine(program + QStringLiteral(": ") + input + QStringLiteral(": ") + reason);
        ++failed;
    };
    for (const InputFailure& failure : inputs.failures) {
        fail(failure.name, failure.reason);
        BatchFile f;
        f.input = failure.name;
        f.status = FileStatus::Failed;
        f.result.reason = failure.reason;
        report.File(f);
    }

    // Plan every output name: two files never write one output, and --newer
    // compares with what is on disk.
    const bool namesKnown = NamesKnownBeforehand(s);
    const int64_t shapedAt = request.newer ? NewestShapingTime(params, current) : 0;
    std::vector<BatchFile> files;
    std::map<QString, QString> taken;  // planned output -> its input
    for (const auto& [path, subfolder] : inputs.files) {
        BatchFile f;
        f.input = path;
        f.subfolder = subfolder;
        ConversionJob named = job;
        named.currentInput = path;
        named.currentSubfolder = subfolder;
        f.output = BuildOutputPath(s, named);
        f.result.format = WrittenFormat(named, s);
        if (namesKnown) {
            const auto [it, fresh] = taken.emplace(f.output, path);
            if (!fresh) {
                f.status = FileStatus::Failed;
                f.result.reason = QStringLiteral("same output as %1: %2").arg(it->second, f.output);
            }
        }
        if (f.status == FileStatus::Pending && request.newer && namesKnown) {
            int64_t outputAt = 0, inputAt = 0;
            if (FileSize(f.output) >= 0 && FileModifiedTime(f.output, outputAt) && FileModifiedTime(path, inputAt) &&
                outputAt >= inputAt && outputAt >= shapedAt) {
                f.status = FileStatus::Skipped;
                f.result.reason = QStringLiteral("output is up to date");
                f.result.output = f.output;
            }
        }
        files.push_back(std::move(f));
    }
    std::vector<size_t> queue;
    for (size_t i = 0; i < files.size(); ++i) {
        BatchFile& f = files[i];
        if (f.status == FileStatus::Failed) {
            fail(f.input, f.result.reason);
            report.File(f);
        } else if (f.status == FileStatus::Skipped) {
            ++skipped;
            report.File(f);
        } else {
            queue.push_back(i);
        }
    }
    const int queued = static_cast<int>(queue.size());

    if (request.dryRun) {
        for (size_t i : queue) PrintLine(files[i].input + QStringLiteral(" -> ") + files[i].output);
        ReleaseRunFont();
        if (terminal)
            PrintErrorLine(QStringLiteral("%1: %2 files would be converted, %3 skipped").arg(program).arg(queued).arg(skipped));
        return failed == 0 ? 0 : 1;
    }
    for (size_t i : queue) {
        files[i].estimate = EstimatedPeakBytes(files[i].input, s);
        // The worker writes into the output's subfolders; they must be there.
        if (s.keepSubfolders && !files[i].subfolder.isEmpty()) MakeFolders(job.outputFolder, files[i].subfolder);
    }

    const QString lockName = BuildTitleText();
    if (!AcquireSingleInstance(lockName, GuardWait::No, GuardShare::Shared)) {
        if (terminal) PrintErrorLine(program + QStringLiteral(": waiting for quorvel to end"));
        AcquireSingleInstance(lockName, GuardWait::Yes, GuardShare::Shared);
    }

    const int jobs = request.jobs > 0 ? request.jobs : UsableCores();
    const uint64_t budget = request.memoryBudget > 0 ? request.memoryBudget : DefaultMemoryBudget();
    // A second file waiting in each worker spares it the round trip to the parent;
    // with the counter macro each file must know how many converted before it.
    const int depth = s.filenameMask.contains(QLatin1String("%n%"), Qt::CaseInsensitive) ? 1 : 2;
    // The cores the workers share: each holds one while it converts, and its
    // encoder's helpers borrow the rest, so a lone large file still takes every
    // core while a full set of workers never runs more threads than cores.
    SharedCores cores(UsableCores());
    const int workerCount = std::min(jobs, std::max(queued, 1));
    WorkerProcesses workers(workerCount, depth, [&](size_t index, int32_t counter) {
        const SharedCores::Held held(cores);
        return ConvertInWorker(files[index], counter, s, job);
    });
    ProgressLine line(terminal);
    const int32_t counterBase = job.counter;
    std::deque<size_t> pending(queue.begin(), queue.end());
    int finished = 0;
    uint64_t inFlight = 0;
    std::vector<size_t> inWork;  // in the order sent: the progress line names the oldest
    const auto showProgress = [&] {
        if (!inWork.empty())
            line.Show(finished + 1, queued, files[inWork.front()].input, RateText(finished, queued, MillisecondsSince(started)));
    };
    while (finished < queued) {
        // A file over the budget still runs, but alone: the run never stalls.
        while (!pending.empty()) {
            const BatchFile& f = files[pending.front()];
            if (workers.Busy() > 0 && inFlight + f.estimate > budget) break;
            // The last files go to workers that are free: queued behind a file in
            // hand, one would wait while another worker has nothing to do.
            if (workers.Busy() >= workerCount && static_cast<int>(pending.size()) < workerCount) break;
            // With one file at a time this is the counter of a single run of quorvel.
            const int32_t counter = counterBase + converted + workers.Busy();
            // What the worker keeps of its last file is counted within this file's estimate.
            if (!workers.Send(pending.front(), counter, f.estimate)) break;
            inFlight += f.estimate;
            inWork.push_back(pending.front());
            pending.pop_front();
        }
        // Named as it starts: a quick file may end within the first wait.
        showProgress();
        const std::vector<WorkerResult> results = workers.Wait(100);
        if (results.empty() && workers.Busy() == 0 && !pending.empty()) {
            // Not one worker could start: the rest cannot convert.
            const QString why = QStringLiteral("no worker process could start: ") + workers.StartProblem();
            for (; !pending.empty(); pending.pop_front(), ++finished) {
                BatchFile& f = files[pending.front()];
                f.status = FileStatus::Failed;
                f.result.reason = why;
                line.Clear();
                fail(f.input, why);
                report.File(f);
            }
            break;
        }
        for (auto r = results.rbegin(); r != results.rend(); ++r) {
            BatchFile& f = files[r->index];
            inFlight -= std::min(inFlight, f.estimate);
            inWork.erase(std::find(inWork.begin(), inWork.end(), r->index));
            if (r->notStarted) {
                // Its worker ended before taking it: it goes out again.
                pending.push_front(r->index);
                continue;
            }
            const QString format = f.result.format;
            f.result = *r;
            if (f.result.format.isEmpty()) f.result.format = format;
            f.status = r->converted ? FileStatus::Converted : FileStatus::Failed;
            ++finished;
            if (r->converted) {
                ++converted;
            } else {
                line.Clear();
                fail(f.input, r->reason);
            }
            report.File(f);
        }
        showProgress();
    }
    line.Clear();
    report.Write(QJsonObject{
        {QStringLiteral("summary"), true},
        {QStringLiteral("files"), failed + skipped + converted},
        {QStringLiteral("converted"), converted},
        {QStringLiteral("failed"), failed},
        {QStringLiteral("skipped"), skipped},
        {QStringLiteral("milliseconds"), static_cast<qint64>(MillisecondsSince(started))},
    });
    ReleaseRunFont();
    if (terminal) {
        QString summary = QStringLiteral("%1: %2 of %3 files converted").arg(program).arg(converted).arg(queued);
        if (skipped > 0) summary += QStringLiteral(", %1 skipped").arg(skipped);
        PrintErrorLine(summary);
    }
    if (state.pause) {
        PrintLine(QStringLiteral("Press any key to exit."));
        WaitForKey();
    }
    return failed == 0 && converted == queued ? 0 : 1;
}

}  // namespace quorvel
