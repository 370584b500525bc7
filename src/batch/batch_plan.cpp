#include "batch/batch_plan.h"

#include "batch/batch_run.h"

#include "cli/command_line.h"
#include "cli/option_table.h"
#include "engine/host/naming.h"
#include "engine/host/picture_limit.h"
#include "engine/host/worker.h"
#include "platform/console.h"
#include "platform/files.h"
#include "settings/keywords.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Each level of subfolder below base, by the bytes of its name: a name that
// is no UTF-8 makes no look-alike folder (QDir::mkpath would).
void MakeFolders(const QString& base, const QString& subfolder)
{
    QString path = base;
    for (const QString& part : subfolder.split(u'/', Qt::SkipEmptyParts)) {
        path += part + u'/';
        CreateDirectory(path);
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

// The output folder and every missing folder above it, as mkdir -p makes
// them; false with errno set when one cannot be made.
bool MakeOutputFolder(const QString& folder)
{
    const QByteArray native = NativePath(folder);
    if (native.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    for (qsizetype slash = native.indexOf('/', 1); slash >= 0; slash = native.indexOf('/', slash + 1))
        if (::mkdir(native.left(slash).constData(), 0777) != 0 && errno != EEXIST) return false;
    if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::stat(native.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Latest modification time among the files that shape every output (the profiles).
FileInstant NewestShapingTime(const QStringList& params, const QString& current)
{
    FileInstant newest;
    for (const QString& param : params) {
        const OptionRow* row = FindOption(OptionName(param), OptionScope::CommandLine);
        if (!row || row->kind != OptionKind::Profile) continue;
        FileInstant at;
        if (FileModifiedInstant(AbsoluteClean(OptionValue(param), current), at)) newest = std::max(newest, at);
    }
    return newest;
}

// An output at least as new as its input and the profiles, to the nanosecond
// as make compares; to the second when the outputs take their input's time,
// which the converter sets in whole seconds.
bool OutputUpToDate(const QString& output, const QString& input, FileInstant shapedAt, bool wholeSeconds)
{
    FileInstant outputAt, inputAt;
    if (FileSize(output) < 0 || !FileModifiedInstant(output, outputAt) || !FileModifiedInstant(input, inputAt)) return false;
    if (wholeSeconds) outputAt.nanoseconds = inputAt.nanoseconds = shapedAt.nanoseconds = 0;
    return outputAt >= inputAt && outputAt >= shapedAt;
}

// FNV-1a of 64 bits: the same number for the same bytes on every host.
uint64_t StableHash(const QByteArray& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The part of N a file falls in, by its path below the base (below its named
// folder, or the list's common folder): the same wherever and however it is named.
int ShardOf(const BatchFile& f, int count)
{
    return static_cast<int>(StableHash(NameBytes(f.subfolder + FilePart(f.input))) % static_cast<uint64_t>(count));
}

// A name that gave no file has no path below the base: its whole name decides.
int ShardOf(const InputFailure& failure, int count)
{
    return static_cast<int>(StableHash(NameBytes(failure.name)) % static_cast<uint64_t>(count));
}

// Written under a temporary name and renamed: a reader never sees half a plan.
QString WritePlanFile(const QString& path, const QByteArray& text)
{
    const QByteArray native = NativePath(path);
    if (native.isEmpty()) return QString::fromLocal8Bit(std::strerror(ENOENT));
    struct stat st;
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) return QStringLiteral("not a regular file");
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray temporary = native.left(slash + 1) + '.' + native.mid(slash + 1) + '.' + QByteArray::number(::getpid()) + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    const char* p = text.constData();
    size_t left = static_cast<size_t>(text.size());
    int why = 0;
    while (left > 0 && why == 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && why == 0) why = errno;
    if (why == 0 && ::rename(temporary.constData(), native.constData()) != 0) why = errno;
    if (why != 0) {
        ::unlink(temporary.constData());
        return QString::fromLocal8Bit(std::strerror(why));
    }
    return {};
}

// --plan: the manifest of every file of every shard, or why the run cannot go
// on (two inputs that write one output anywhere in the set, a plan file that
// is an input or an output).
std::optional<QString> WritePlan(const BatchRun& run)
{
    const BatchRequest& request = run.request;
    const QString given = PrintableName(request.planFile);
    if (!run.namesKnown)
        return QStringLiteral("the plan '%1' needs the output names before any file converts: the file name mask "
                              "has a macro known only after")
            .arg(given);
    std::map<QString, const BatchFile*> writers;
    for (const BatchFile& f : run.files) {
        const auto [it, fresh] = writers.emplace(f.output, &f);
        if (!fresh)
            return QStringLiteral("the plan '%1' refuses the run: %2 and %3 both write %4")
                .arg(given, PrintableName(it->second->input), PrintableName(f.input), PrintableName(f.output));
    }
    const QString path = AbsoluteClean(request.planFile, run.current);
    if (!request.reportFile.isEmpty() && AbsoluteClean(request.reportFile, run.current) == path)
        return QStringLiteral("the plan '%1' is the report").arg(given);
    const QString clash = OwnFileClash(path, given, run.files, true, QStringLiteral("plan"));
    if (!clash.isEmpty()) return clash;
    const int count = std::max(request.shardCount, 1);
    QByteArray text;
    for (const BatchFile& f : run.files) {
        QJsonObject line{
            {QStringLiteral("input"), PrintableName(f.input)},
            {QStringLiteral("output"), PrintableName(f.output)},
            {QStringLiteral("shard"), ShardOf(f, count)},
            {QStringLiteral("shards"), count},
            {QStringLiteral("memory_estimate"), static_cast<qint64>(EstimatedPeakBytes(f.input, run.s))},
        };
        if (!IsUtf8Name(f.input)) line.insert(QStringLiteral("input_bytes"), QString::fromLatin1(NameBytes(f.input).toBase64()));
        if (!IsUtf8Name(f.output)) line.insert(QStringLiteral("output_bytes"), QString::fromLatin1(NameBytes(f.output).toBase64()));
        text += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    const QString why = WritePlanFile(path, text);
    if (!why.isEmpty()) return QStringLiteral("cannot write the plan '%1': %2").arg(given, why);
    return std::nullopt;
}

// --shard=K/N: only the files of part K stay; the others belong to other runs.
void TakeShard(BatchRun& run)
{
    const int index = run.request.shardIndex, count = run.request.shardCount;
    if (count < 1) return;
    std::vector<BatchFile> mine;
    for (BatchFile& f : run.files)
        if (ShardOf(f, count) == index) mine.push_back(std::move(f));
    run.files = std::move(mine);
    std::vector<InputFailure>& failures = run.inputs.failures;
    failures.erase(std::remove_if(failures.begin(), failures.end(),
                                  [&](const InputFailure& failure) { return ShardOf(failure, count) != index; }),
                   failures.end());
}

// Beside the outputs of a folder: each output's name and the digest of the
// options it was made with, one JSON line each. The DDS files stay as the
// converter writes them.
constexpr char kStateName[] = ".quorvel-batch-state";

using FolderState = std::map<QByteArray, QString>;  // name's bytes -> digest

// A line that does not read is an output of unknown options: it is rebuilt.
FolderState ReadFolderState(const QString& folder)
{
    FolderState state;
    QFile file;
    if (!OpenNamedFile(file, folder + QLatin1String(kStateName))) return state;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString digest = o.value(QStringLiteral("digest")).toString();
        const QByteArray name = o.contains(QStringLiteral("name_bytes"))
                                    ? QByteArray::fromBase64(o.value(QStringLiteral("name_bytes")).toString().toLatin1())
                                    : o.value(QStringLiteral("name")).toString().toUtf8();
        if (!name.isEmpty() && !digest.isEmpty()) state[name] = digest;
    }
    return state;
}

bool WriteFolderState(const QString& folder, const FolderState& state)
{
    QByteArray text;
    for (const auto& [name, digest] : state) {
        const QString shown = DecodeNativeName(name);
        QJsonObject line{{QStringLiteral("name"), PrintableName(shown)}, {QStringLiteral("digest"), digest}};
        if (!IsUtf8Name(shown)) line.insert(QStringLiteral("name_bytes"), QString::fromLatin1(name.toBase64()));
        text += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    const QByteArray target = NativePath(folder + QLatin1String(kStateName));
    const QByteArray temporary = target + '.' + QByteArray::number(::getpid());
    if (target.isEmpty()) return false;
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    for (qsizetype done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        done += std::max<ssize_t>(n, 0);
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok) ::unlink(temporary.constData());
    return ok;
}

// The digest an output was recorded with; empty when none is.
QString RecordedDigest(std::map<QString, FolderState>& states, const QString& output)
{
    const QString folder = FolderPart(output);
    auto it = states.find(folder);
    if (it == states.end()) it = states.emplace(folder, ReadFolderState(folder)).first;
    const auto entry = it->second.find(NameBytes(FilePart(output)));
    return entry == it->second.end() ? QString() : entry->second;
}

}  // namespace

// The block format of the file as its "DDS Format" keyword: what was written
// ("auto" resolved) once the file is converted, else what the settings ask.
QString WrittenFormat(const ConversionResult& result, const AppSettings& s)
{
    if (!result.writtenFormat.isEmpty()) return result.writtenFormat;
    return KeywordName(DdsFormat, s.ddsFormat);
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

std::optional<QString> PlanOutputs(BatchRun& run)
{
    const BatchRequest& request = run.request;
    const AppSettings& s = run.s;
    const ConversionJob& job = run.job;
    if (run.outputKind == -1 && !request.dryRun && !MakeOutputFolder(job.outputFolder))
        return QStringLiteral("cannot create the output folder '%1': %2")
            .arg(run.givenOutput, QString::fromLocal8Bit(std::strerror(errno)));

    // Plan every output name: two files never write one output, and --newer
    // compares with what is on disk.
    const bool namesKnown = run.namesKnown = NamesKnownBeforehand(s);
    const FileInstant shapedAt = request.newer ? NewestShapingTime(run.params, run.current) : FileInstant{};
    const bool wholeSeconds = s.fileTimestamp == TimestampOriginal;
    std::map<QString, QString> taken;  // planned output -> its input
    std::map<QString, FolderState> states;  // output folder -> what its outputs were made with
    for (const auto& [path, subfolder] : run.inputs.files) {
        BatchFile f;
        f.input = path;
        f.subfolder = subfolder;
        const ConversionTask task = TaskForFile(job, path, subfolder);
        f.output = BuildOutputPath(s, task);
        f.result.format = WrittenFormat(StartingResult(task), s);
        if (namesKnown) {
            const auto [it, fresh] = taken.emplace(f.output, path);
            if (!fresh) {
                f.status = FileStatus::Failed;
                f.result.reason = QStringLiteral("same output as %1: %2").arg(it->second, f.output);
            }
        }
        // An output with no digest recorded (made before digests, or by a batch
        // that ended before it wrote them) goes by its times, as it always did.
        const QString recorded = request.newer && namesKnown ? RecordedDigest(states, f.output) : QString();
        if (f.status == FileStatus::Pending && request.newer && namesKnown && OutputUpToDate(f.output, path, shapedAt, wholeSeconds)
            && (recorded.isEmpty() || recorded == run.digest)) {
            f.status = FileStatus::Skipped;
            f.result.reason = QStringLiteral("output is up to date");
            f.result.output = f.output;
        }
        run.files.push_back(std::move(f));
    }
    // Outputs clash and the plan covers the whole set: the shard is taken after.
    if (!request.planFile.isEmpty()) {
        const std::optional<QString> problem = WritePlan(run);
        if (problem) return problem;
    }
    TakeShard(run);
    return std::nullopt;
}

void PrepareOutputs(BatchRun& run)
{
    for (size_t i : run.queue) {
        BatchFile& f = run.files[i];
        f.estimate = EstimatedPeakBytes(f.input, run.s);
        // The worker writes into the output's subfolders; they must be there.
        if (run.s.keepSubfolders && !f.subfolder.isEmpty()) MakeFolders(run.job.outputFolder, f.subfolder);
    }
}

void RecordOutputStates(const BatchRun& run)
{
    if (!run.request.newer || run.request.dryRun) return;
    std::map<QString, std::vector<QByteArray>> made;  // folder -> names converted into it
    for (const BatchFile& f : run.files) {
        if (f.status != FileStatus::Converted) continue;
        const QString output = f.result.output.isEmpty() ? f.output : f.result.output;
        made[FolderPart(output)].push_back(NameBytes(FilePart(output)));
    }
    for (const auto& [folder, names] : made) {
        // Batches that share a folder merge their lines one after the other.
        const QByteArray native = NativePath(folder);
        const int lock = native.isEmpty() ? -1 : ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock >= 0) ::flock(lock, LOCK_EX);
        FolderState state = ReadFolderState(folder);
        for (const QByteArray& name : names) state[name] = run.digest;
        if (!WriteFolderState(folder, state))
            PrintErrorLine(QStringLiteral("%1: cannot record the options of the outputs in '%2': %3")
                               .arg(run.program, PrintableName(folder), QString::fromLocal8Bit(std::strerror(errno))));
        if (lock >= 0) ::close(lock);
    }
}

void PrintPlan(const BatchRun& run)
{
    for (size_t i : run.queue) PrintLine(PrintableName(run.files[i].input) + QStringLiteral(" -> ") + PrintableName(run.files[i].output));
}

}  // namespace quorvel
