/*
 * Writes a batch's report as JSON Lines and folds finished reports of several batches into one
 * summary. A run calls OpenRunReport first, which refuses a path that clashes with the batch's own
 * files before the open can truncate it; ReportBeforehand then settles the files that need no
 * conversion and queues the others, and WriteSummary ends and closes the report. Lines pass
 * through ReportFile::Write, which adds the run's stamp and goes quiet after the first failure.
 * MergeReports works apart from any BatchRun: it reads back the keys that File and WriteSummary
 * write, so the two sides must change together.
 */
#include "batch/batch_report.h"

#include "batch/batch_run.h"

#include "platform/console.h"
#include "platform/files.h"

#include "core/identity.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <map>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// MergeReports compares these words when it reads a report back. Pending has no word of its own
// and comes out as "failed".
const char* StatusName(FileStatus status)
{
    switch (status) {
    case FileStatus::Converted: return "converted";
    case FileStatus::Skipped: return "skipped";
    default: return "failed";
    }
}

// Why the report cannot be written where it is asked for: opened, it would
// empty an input or be overwritten by an output. Empty when it can. The same
// file is the same name, or the same device and inode (a link).
QString ReportClash(const QString& report, const QString& given, const std::vector<BatchFile>& files, bool outputsKnown,
                    const QString& what = QStringLiteral("report"))
{
    // Filled only when `there` is true. For a report that does not exist yet, `same` gets an empty
    // name and stops before it reads `at`, so only equal paths clash.
    struct stat at;
    const QByteArray native = NativePath(report);
    const bool there = !native.isEmpty() && ::stat(native.constData(), &at) == 0;
    auto same = [&](const QString& path) {
        if (path == report) return true;
        struct stat st;
        const QByteArray name = there ? NativePath(path) : QByteArray();
        return !name.isEmpty() && ::stat(name.constData(), &st) == 0 && st.st_dev == at.st_dev && st.st_ino == at.st_ino;
    };
    for (const BatchFile& f : files) {
        if (same(f.input)) return QStringLiteral("the %1 '%2' is the input %3").arg(what, given, PrintableName(f.input));
        // Planned outputs count only when the caller says they are final; otherwise only the
        // inputs are checked.
        if (outputsKnown && same(f.output)) return QStringLiteral("the %1 '%2' is the output of %3").arg(what, given, PrintableName(f.input));
    }
    return {};
}

}  // namespace

ReportFile::~ReportFile()
{
    // Close sets fd_ to -1, so a report already closed is not closed twice. An error here goes
    // unreported, so a caller that needs the verdict must call Close.
    if (fd_ >= 0) ::close(fd_);
}

QString ReportFile::Open(const QString& path, const QString& given)
{
    given_ = given;
    const QByteArray native = NativePath(path);
    if (native.isEmpty()) return QString::fromLocal8Bit(std::strerror(ENOENT));
    // O_TRUNC empties an existing file at once, so clashes must be ruled out before this call.
    // O_NONBLOCK makes a FIFO without a reader fail with ENXIO instead of waiting, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    fd_ = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd_ < 0) {
        const int why = errno;
        struct stat st;
        // ENXIO has other causes too, such as a device node with no device behind it, so the path
        // must prove to be a FIFO before the message says so.
        if (why == ENXIO && ::stat(native.constData(), &st) == 0 && S_ISFIFO(st.st_mode))
            return QStringLiteral("a FIFO that nobody reads");
        return QString::fromLocal8Bit(std::strerror(why));
    }
    struct stat st;
    // Asked of the open descriptor rather than the path, so the answer is about the very file that
    // will be written.
    if (::fstat(fd_, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
        return QStringLiteral("not a regular file");
    }
    // Opened, a pipe is written as any: a slow reader holds the writer up.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return {};
}

void ReportFile::Write(const QJsonObject& object)
{
    // Without an open report this does nothing, so callers need not ask whether one was requested.
    if (fd_ < 0 || failed_) return;
    QJsonObject stamped = object;
    // The stamp goes in last, so on an equal key its value replaces the object's.
    for (auto it = stamp.begin(); it != stamp.end(); ++it) stamped.insert(it.key(), it.value());
    const QByteArray line = QJsonDocument(stamped).toJson(QJsonDocument::Compact) + '\n';
    const char* p = line.constData();
    size_t left = static_cast<size_t>(line.size());
    // write may take only part of a line, above all on a pipe: of 300 bytes it may accept 120,
    // then p moves on by 120 and left becomes 180.
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full device rather than
            // with a stale error, and the loop cannot spin.
            Fail(n < 0 ? errno : ENOSPC);
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void ReportFile::File(const BatchFile& f)
{
    const WorkerResult& r = f.result;
    // The name the worker gave wins over the planned one; a file that never reached a worker has
    // only the plan.
    const QString output = r.output.isEmpty() ? f.output : r.output;
    QJsonObject line{
        {QStringLiteral("input"), PrintableName(f.input)},
        {QStringLiteral("output"), PrintableName(output)},
        {QStringLiteral("status"), QLatin1String(StatusName(f.status))},
        {QStringLiteral("reason"), PrintableName(r.reason)},
        {QStringLiteral("width"), r.width},
        {QStringLiteral("height"), r.height},
        {QStringLiteral("format"), r.format},
        {QStringLiteral("levels"), r.levels},
        {QStringLiteral("bytes"), static_cast<qint64>(r.bytes)},
        {QStringLiteral("milliseconds"), static_cast<qint64>(r.milliseconds)},
    };
    if (r.attempt > 0) line.insert(QStringLiteral("attempt"), r.attempt);
    // The readable name has lost its undecodable bytes to U+FFFD, so the exact ones go alongside.
    // MergeReports prefers them, which keeps two such names from becoming one.
    if (!IsUtf8Name(f.input)) line.insert(QStringLiteral("input_bytes"), QString::fromLatin1(NameBytes(f.input).toBase64()));
    if (!IsUtf8Name(output)) line.insert(QStringLiteral("output_bytes"), QString::fromLatin1(NameBytes(output).toBase64()));
    Write(line);
}

bool ReportFile::Close()
{
    // Some file systems report a failed write only at close, so its result counts too. An earlier
    // failure has been announced already and is not repeated.
    if (fd_ >= 0 && ::close(fd_) != 0 && !failed_) Fail(errno);
    fd_ = -1;
    return !failed_;
}

// Said once; the lines after it would only make a torn report look whole.
void ReportFile::Fail(int why)
{
    // Set first, since this flag is what makes later Write calls return at once and Close answer
    // false.
    failed_ = true;
    if (beforeLine) beforeLine();
    PrintErrorLine(QStringLiteral("%1: cannot write the report '%2': %3")
                       .arg(ProgramBaseName(), given_, QString::fromLocal8Bit(std::strerror(why))));
}

std::optional<QString> OpenRunReport(BatchRun& run)
{
    const BatchRequest& request = run.request;
    if (request.reportFile.isEmpty()) return std::nullopt;
    // One byte is held back from gethostname, so a name cut to fit still ends in a zero.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    run.host = QString::fromLocal8Bit(host);
    run.version = FormatVersionText(VersionCode);
    run.report.stamp = {{QStringLiteral("host"), run.host},
                        {QStringLiteral("version"), run.version},
                        {QStringLiteral("digest"), run.digest}};
    // Made absolute against the run's folder, because ReportClash compares paths as text before it
    // compares device and inode.
    const QString reportPath = AbsoluteClean(request.reportFile, run.current);
    const QString clash = ReportClash(reportPath, PrintableName(request.reportFile), run.files, run.namesKnown);
    if (!clash.isEmpty()) return clash;
    // A dry run still gets the clash check above but leaves the disk alone; its report stays
    // closed and later writes to it do nothing.
    const QString why = request.dryRun ? QString() : run.report.Open(reportPath, PrintableName(request.reportFile));
    if (!why.isEmpty()) return QStringLiteral("cannot write the report '%1': %2").arg(PrintableName(request.reportFile), why);
    return std::nullopt;
}

// Neither status nor reason is set here: the caller must have filled both in `f`. Call it once per
// failed file, since every call adds to the tally.
void FailFile(BatchRun& run, const BatchFile& f)
{
    PrintErrorLine(run.program + QStringLiteral(": ") + PrintableName(f.input) + QStringLiteral(": ") + PrintableName(f.result.reason));
    ++run.tally.failed;
    run.report.File(f);
}

void ReportBeforehand(BatchRun& run)
{
    // These names never became entries of run.files, so a temporary BatchFile carries each one
    // through the same path as other failures.
    for (const InputFailure& failure : run.inputs.failures) {
        BatchFile f;
        f.input = failure.name;
        f.status = FileStatus::Failed;
        f.result.reason = failure.reason;
        FailFile(run, f);
    }
    for (size_t i = 0; i < run.files.size(); ++i) {
        BatchFile& f = run.files[i];
        if (f.status == FileStatus::Failed) {
            FailFile(run, f);
        } else if (f.status == FileStatus::Skipped) {
            ++run.tally.skipped;
            run.report.File(f);
        } else {
            // The queue holds indices into run.files, so that vector must not be reordered or lose
            // entries while the queue is in use.
            run.queue.push_back(i);
        }
    }
}

bool WriteSummary(BatchRun& run)
{
    const BatchTally& t = run.tally;
    // The total is the sum of the tally, not the size of run.files: names that gave no file count
    // as failed. With 2 failed, 3 skipped and 5 converted, "files" is 10.
    QJsonObject totals{
        {QStringLiteral("summary"), true},
        {QStringLiteral("files"), t.failed + t.skipped + t.converted},
        {QStringLiteral("converted"), t.converted},
        {QStringLiteral("failed"), t.failed},
        {QStringLiteral("skipped"), t.skipped},
        {QStringLiteral("milliseconds"), static_cast<qint64>(MillisecondsSince(run.started))},
    };
    if (run.stopped) totals.insert(QStringLiteral("stopped"), true);
    // Must come before Close, after which Write drops what it is given.
    run.report.Write(totals);
    return run.report.Close();
}

QString OwnFileClash(const QString& path, const QString& given, const std::vector<BatchFile>& files, bool outputsKnown,
                     const QString& what)
{
    return ReportClash(path, given, files, outputsKnown, what);
}

int MergeReports(const QString& program, const QStringList& reports)
{
    if (reports.isEmpty()) {
        PrintErrorLine(program + QStringLiteral(": --merge-reports: no report files"));
        return 2;
    }
    struct Seen {
        QString status;
        QString reason;
        QString output;
    };
    // A later line replaces an earlier one, so the order of the reports matters: a.png failed in
    // the first and converted in the second counts as converted only.
    std::map<QString, Seen> files;  // input -> its last line
    const QString current = CurrentFolder();
    for (const QString& report : reports) {
        QFile file;
        if (!OpenNamedFile(file, AbsoluteClean(report, current))) {
            PrintErrorLine(QStringLiteral("%1: %2: %3").arg(program, PrintableName(report), file.errorString()));
            return 2;
        }
        // Text ending in a newline splits into one empty piece too many, which is dropped; an
        // empty report thus adds nothing. A blank line elsewhere is no JSON and ends the merge
        // with 2.
        QList<QByteArray> lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();  // the last line's end
        for (qsizetype n = 0; n < lines.size(); ++n) {
            QJsonParseError error;
            const QJsonDocument line = QJsonDocument::fromJson(lines[n], &error);
            if (error.error != QJsonParseError::NoError || !line.isObject()) {
                const QString why = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object");
                PrintErrorLine(QStringLiteral("%1: %2:%3: not a report line: %4").arg(program, PrintableName(report)).arg(n + 1).arg(why));
                return 2;
            }
            const QJsonObject o = line.object();
            // Totals of a single batch are skipped, since the counts are made anew from the file
            // lines.
            if (o.value(QStringLiteral("summary")).toBool()) continue;
            auto name = [&o](const char* key) {
                const QString bytes = o.value(QLatin1String(key) + QStringLiteral("_bytes")).toString();
                return bytes.isEmpty() ? o.value(QLatin1String(key)).toString()
                                       : DecodeNativeName(QByteArray::fromBase64(bytes.toLatin1()));
            };
            files[name("input")] = {o.value(QStringLiteral("status")).toString(), o.value(QStringLiteral("reason")).toString(), name("output")};
        }
    }
    int converted = 0, skipped = 0, failed = 0, missing = 0;
    QJsonObject reasons;
    for (const auto& [input, seen] : files) {
        if (seen.status == QLatin1String("converted")) ++converted;
        else if (seen.status == QLatin1String("skipped")) ++skipped;
        else {
            ++failed;
            // Counts failures by their text: three files with the same reason give one key with
            // the value 3. The `continue` below keeps failed files out of the check for missing
            // outputs.
            reasons.insert(seen.reason, reasons.value(seen.reason).toInt() + 1);
            continue;
        }
        // FileSize is negative for a missing file and for a folder, so both count as missing.
        // Relative outputs are looked up from the folder the merge runs in. A missing file also
        // stays in converted or skipped, so those two and failed add up to "files" without it.
        if (seen.output.isEmpty() || FileSize(AbsoluteClean(seen.output, current)) < 0) ++missing;
    }
    const QJsonObject summary{
        {QStringLiteral("summary"), true},
        {QStringLiteral("reports"), static_cast<int>(reports.size())},
        {QStringLiteral("files"), static_cast<int>(files.size())},
        {QStringLiteral("converted"), converted},
        {QStringLiteral("skipped"), skipped},
        {QStringLiteral("failed"), failed},
        {QStringLiteral("missing"), missing},
        {QStringLiteral("failed_by_reason"), reasons},
    };
    PrintLine(QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact)));
    return failed == 0 && missing == 0 ? 0 : 1;
}

}  // namespace quorvel
