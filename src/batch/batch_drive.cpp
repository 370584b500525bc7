#include "batch/batch_drive.h"

#include "batch/batch_run.h"

#include "core/identity.h"
#include "engine/host/failure_reason.h"
#include "engine/host/naming.h"
#include "engine/host/worker.h"
#include "platform/clock_random.h"
#include "platform/files.h"
#include "platform/instance_guard.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace quorvel {

namespace {

void WriteToTerminal(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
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

// Levels of a DDS file as its header counts them (at least the top one).
int32_t DdsLevels(const QString& path)
{
    QFile file;
    if (!OpenNamedFile(file, path)) return 0;
    const QByteArray head = file.read(32);
    if (head.size() < 32 || !head.startsWith("DDS ")) return 0;
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i) count |= uint32_t(uint8_t(head[28 + i])) << (8 * i);
    return count == 0 ? 1 : static_cast<int32_t>(count);
}

// The worker's side: one file through the converter's own worker, as a job of one.
WorkerResult ConvertInWorker(const BatchFile& f, int32_t counter, const QString& tempName, const AppSettings& s,
                             ConversionJob& job, bool& drewRandom)
{
    // The random macro's first value was drawn before the worker was forked.
    if (!drewRandom) job.randomValue = RandomInRange(1, 99999);
    drewRandom = true;
    const auto start = std::chrono::steady_clock::now();
    job.files.clear();
    JobFileEntry& entry = job.files[f.input];
    entry.queued = 1;
    entry.subfolder = f.subfolder;
    entry.tempName = tempName;
    job.counter = counter;
    job.previousWidth = job.previousHeight = 0;
    ConversionProgress progress;
    progress.running.store(1);
    {
        // As in the console: a stop signal stops the file at its next step, unwritten.
        const StopSignalScope stops(progress.file.cancel);
        if (CaughtStopSignal() != 0) CancelConversion(progress);
        RunConversionWorker(progress, s, job);
    }
    const ConversionResult& done = entry.result;
    WorkerResult r;
    r.converted = progress.convertedCount == 1;
    r.reason = r.converted ? QString() : entry.failure;
    if (!r.converted && r.reason.isEmpty()) r.reason = CaughtStopSignal() != 0 ? StoppedReason() : QStringLiteral("not converted");
    r.writeError = r.converted ? 0 : done.writeError;
    r.output = r.converted ? done.outputPath : QString();
    r.format = WrittenFormat(done, s);
    if (r.converted) {
        r.width = done.finalWidth;
        r.height = done.finalHeight;
        r.levels = DdsLevels(done.outputPath);
        r.bytes = std::max<int64_t>(0, FileSize(done.outputPath));
    }
    r.milliseconds = MillisecondsSince(start);
    return r;
}

// A second file waiting in each worker spares it the round trip to the parent;
// with the counter macro each file must know how many converted before it.
int WorkerDepth(const AppSettings& s)
{
    return s.filenameMask.contains(QLatin1String("%n%"), Qt::CaseInsensitive) ? 1 : 2;
}

// --claim. A claim is the file OUTPUT.claim holding "HOST PID", locked with
// flock by the batch that converts the output for as long as it does. It is
// made whole and locked under a name of its own, then linked into place, so no
// one ever sees it empty or unlocked. Its lock free, the claim is taken over
// when its owner is gone: on this host when the pid is no longer there, from
// another host when it is older than --claim-stale. The taker holds the old
// claim's lock while it renames its own over it, so a second taker waits,
// then finds the name moved on.
QByteArray HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return QByteArrayLiteral("localhost");
    return QByteArray(name);
}

QByteArray ReadSmall(int fd)
{
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// A claim of ours, locked and whole, under `spare`; -1 when it cannot be made.
int MakeClaim(const QByteArray& spare, const QByteArray& body)
{
    const int fd = ::open(spare.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(fd, body.constData(), static_cast<size_t>(body.size())) != body.size()) {
        const int why = errno;
        ::close(fd);
        ::unlink(spare.constData());
        errno = why;
        return -1;
    }
    return fd;
}

enum class ClaimAnswer { Ours, Held, Problem };

ClaimAnswer TakeClaim(const QByteArray& path, int64_t staleSeconds, int& claimFd, QString& why)
{
    static const QByteArray host = HostName();
    const QByteArray body = host + ' ' + QByteArray::number(::getpid()) + '\n';
    const QByteArray spare = path + '.' + host + '.' + QByteArray::number(::getpid());
    for (int round = 0; round < 16; ++round) {
        const int fd = MakeClaim(spare, body);
        if (fd < 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            return ClaimAnswer::Problem;
        }
        const bool linked = ::link(spare.constData(), path.constData()) == 0;
        const int linkError = errno;
        ::unlink(spare.constData());
        if (linked) {
            claimFd = fd;
            return ClaimAnswer::Ours;
        }
        if (linkError != EEXIST) {
            ::close(fd);
            why = QString::fromLocal8Bit(std::strerror(linkError));
            return ClaimAnswer::Problem;
        }
        const int held = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (held < 0) {
            ::close(fd);
            if (errno == ENOENT) continue;  // released meanwhile
            why = QString::fromLocal8Bit(std::strerror(errno));
            return ClaimAnswer::Problem;
        }
        const QList<QByteArray> owner = ReadSmall(held).trimmed().split(' ');
        const QByteArray ownerHost = owner.value(0);
        const qint64 ownerPid = owner.value(1).toLongLong();
        why = QStringLiteral("claimed by %1:%2").arg(QString::fromUtf8(ownerHost)).arg(ownerPid);
        bool stale = false;
        struct stat at, now;
        if (::flock(held, LOCK_EX | LOCK_NB) == 0 && ::fstat(held, &at) == 0) {
            if (::stat(path.constData(), &now) != 0 || now.st_ino != at.st_ino || now.st_dev != at.st_dev) {
                // Replaced or removed while we looked: look again.
                ::close(held);
                ::close(fd);
                continue;
            }
            if (ownerHost == host) stale = ownerPid <= 0 || (::kill(static_cast<pid_t>(ownerPid), 0) != 0 && errno == ESRCH);
            else stale = staleSeconds > 0 && std::time(nullptr) - at.st_mtime > staleSeconds;
        }
        if (!stale) {
            ::close(held);
            ::close(fd);
            return ClaimAnswer::Held;
        }
        // Ours in its place while the old one's lock is held.
        const int again = MakeClaim(spare, body);
        ::close(fd);
        if (again < 0 || ::rename(spare.constData(), path.constData()) != 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            if (again >= 0) {
                ::unlink(spare.constData());
                ::close(again);
            }
            ::close(held);
            return ClaimAnswer::Problem;
        }
        ::close(held);
        claimFd = again;
        return ClaimAnswer::Ours;
    }
    why = QStringLiteral("its claim changes hands too fast");
    return ClaimAnswer::Problem;
}

// An output's inode and change time (ns), to see whether someone wrote it; absent when it is missing.
std::optional<std::pair<uint64_t, int64_t>> OutputState(const QString& path)
{
    struct stat st;
    const QByteArray native = NativePath(path);
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0) return std::nullopt;
    return std::make_pair(static_cast<uint64_t>(st.st_ino), int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec);
}

int64_t WallClockNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Outputs changed after this instant were written by someone else: the batch
// writes none before its drive starts. The instant the process was made (a
// tick early, the kernel counts in ticks), so that a batch slow to load or to
// read its list still sees what another wrote meanwhile; the instant this code
// first ran when the kernel does not say.
int64_t ProcessStartNs()
{
    static const int64_t loaded = WallClockNs();
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return loaded;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    const long long ticks = fields.value(19).toLongLong(&ok);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec boot{};
    if (!ok || perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return loaded;
    const int64_t sinceBoot = int64_t(boot.tv_sec) * 1000000000 + boot.tv_nsec;
    const int64_t startedSinceBoot = (ticks - 1) * (1000000000 / perSecond);
    return std::min(loaded, WallClockNs() - sinceBoot + startedSinceBoot);
}

}  // namespace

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

void WaitWhileQuorvelRuns(const BatchRun& run)
{
    const QString lockName = BuildTitleText();
    if (!AcquireSingleInstance(lockName, GuardWait::No, GuardShare::Shared)) {
        if (run.terminal) PrintErrorLine(run.program + QStringLiteral(": waiting for quorvel to end"));
        AcquireSingleInstance(lockName, GuardWait::Yes, GuardShare::Shared);
    }
}

void ProgressLine::Show(int index, int total, const QString& file, const QString& rate)
{
    if (!show_ || index == 0 || (index == shown_ && rate == rate_)) return;
    shown_ = index;
    rate_ = rate;
    WriteToTerminal(QStringLiteral("\r\033[K[%1/%2] %3%4").arg(index).arg(total).arg(PrintableName(FilePart(file)), rate));
}

void ProgressLine::Clear()
{
    if (show_ && shown_ != 0) WriteToTerminal(QStringLiteral("\r\033[K"));
    shown_ = 0;
}

WorkerDrive::WorkerDrive(BatchRun& run)
    : run_(run),
      queued_(static_cast<int>(run.queue.size())),
      workerCount_(std::min(run.request.jobs > 0 ? run.request.jobs : UsableCores(), std::max(queued_, 1))),
      budget_(run.request.memoryBudget > 0 ? run.request.memoryBudget : DefaultMemoryBudget()),
      batchPid_(::getpid()),
      workers_(workerCount_, WorkerDepth(run.s), UsableCores(),
               [this](size_t index, int32_t counter) {
                   return ConvertInWorker(run_.files[index], counter, TemporaryName(index), run_.s, run_.job,
                                          drewRandom_);
               }),
      line_(run.terminal),
      counterBase_(run.job.counter),
      pending_(run.queue.begin(), run.queue.end())
{
    run.report.beforeLine = [this] { line_.Clear(); };
    tries_.assign(run.files.size(), 0);
    claimsFrom_ = ProcessStartNs();
    if (run.request.claim)
        for (size_t i : run.queue)
            if (const auto state = OutputState(run.files[i].output)) outputsAtStart_[i] = *state;
}

WorkerDrive::~WorkerDrive()
{
    while (!claims_.empty()) Release(claims_.begin()->first);
}

// The claim of the output, or the file skipped: another batch has it in
// work, or wrote it since this run began.
bool WorkerDrive::Claim(size_t index)
{
    if (!run_.request.claim || claims_.count(index)) return true;
    BatchFile& f = run_.files[index];
    QString why;
    int fd = -1;
    const ClaimAnswer answer = run_.namesKnown ? TakeClaim(NativePath(f.output + QStringLiteral(".claim")), run_.request.claimStale, fd, why)
                                               : ClaimAnswer::Problem;
    if (!run_.namesKnown) why = QStringLiteral("the output name is known only once it converts");
    if (answer == ClaimAnswer::Ours) {
        claims_[index] = fd;
        const auto was = outputsAtStart_.find(index);
        const auto now = OutputState(f.output);
        // Unchanged since the run began, and not changed (renamed into place, its times set) since.
        if ((was == outputsAtStart_.end()) == !now && (!now || (*now == was->second && now->second < claimsFrom_))) return true;
        Release(index);
        why = QStringLiteral("written by another batch meanwhile");
        f.result.output = f.output;
        f.status = FileStatus::Skipped;
    } else {
        f.status = answer == ClaimAnswer::Held ? FileStatus::Skipped : FileStatus::Failed;
        if (answer == ClaimAnswer::Problem) why = QStringLiteral("cannot claim its output: ") + why;
    }
    f.result.reason = why;
    ++finished_;
    line_.Clear();
    if (f.status == FileStatus::Failed) {
        FailFile(run_, f);
        return false;
    }
    // Not this batch's to convert: counted as a skip, as an up-to-date output is.
    ++run_.tally.skipped;
    run_.queue.erase(std::find(run_.queue.begin(), run_.queue.end(), index));
    run_.report.File(f);
    return false;
}

void WorkerDrive::Release(size_t index)
{
    const auto it = claims_.find(index);
    if (it == claims_.end()) return;
    // Still ours: nobody takes a claim over while its lock is held.
    ::unlink(NativePath(run_.files[index].output + QStringLiteral(".claim")).constData());
    ::close(it->second);
    claims_.erase(it);
}

// A worker's temporary is named after the batch and the file, so that the
// parent can remove what a worker that died on its file left behind.
QString WorkerDrive::TemporaryName(size_t index) const
{
    return QStringLiteral("quorvel%1-%2.%3").arg(batchPid_).arg(index).arg(run_.job.outputFormat);
}

void WorkerDrive::Run()
{
    while (finished_ < queued_) {
        if (!stopping_ && stopAsked_.load()) {
            stopping_ = true;
            workers_.Stop();
        }
        SendWhatFits();
        // Named as it starts: a quick file may end within the first wait.
        ShowProgress();
        const std::vector<WorkerResult> results = workers_.Wait(100);
        if (!stopping_ && results.empty() && workers_.Busy() == 0 && !pending_.empty()) {
            // Not one worker could start: the rest cannot convert.
            FailPending(QStringLiteral("no worker process could start: ") + workers_.StartProblem());
            break;
        }
        for (auto r = results.rbegin(); r != results.rend(); ++r) Take(*r);
        if (stopping_ && workers_.Busy() == 0) {
            // Every worker has stopped: the files never taken are not converted either.
            FailPending(StoppedReason());
            break;
        }
        ShowProgress();
    }
    line_.Clear();
    run_.stopped = stopping_;
}

void WorkerDrive::SendWhatFits()
{
    // A file over the budget still runs, but alone: the run never stalls.
    while (!stopping_ && !pending_.empty()) {
        const BatchFile& f = run_.files[pending_.front()];
        if (workers_.Busy() > 0 && inFlight_ + f.estimate > budget_) break;
        if (!Claim(pending_.front())) {
            pending_.pop_front();
            continue;
        }
        // The last files go to workers that are free: queued behind a file in
        // hand, one would wait while another worker has nothing to do.
        if (workers_.Busy() >= workerCount_ && static_cast<int>(pending_.size()) < workerCount_) break;
        // With one file at a time this is the counter of a single run of quorvel.
        const int32_t counter = counterBase_ + run_.tally.converted + workers_.Busy();
        // What the worker keeps of its last file is counted within this file's estimate.
        if (!workers_.Send(pending_.front(), counter, f.estimate)) break;
        inFlight_ += f.estimate;
        inWork_.push_back(pending_.front());
        pending_.pop_front();
    }
}

void WorkerDrive::ShowProgress()
{
    if (!inWork_.empty())
        line_.Show(finished_ + 1, queued_, run_.files[inWork_.front()].input,
                   RateText(finished_, queued_, MillisecondsSince(run_.started)));
}

void WorkerDrive::Take(const WorkerResult& r)
{
    BatchFile& f = run_.files[r.index];
    inFlight_ -= std::min(inFlight_, f.estimate);
    inWork_.erase(std::find(inWork_.begin(), inWork_.end(), r.index));
    if (r.notStarted) {
        // Its worker ended before taking it: it goes out again.
        pending_.push_front(r.index);
        return;
    }
    if (r.workerEnded) {
        ConversionTask named = TaskForFile(run_.job, f.input, f.subfolder);
        named.tempName = TemporaryName(r.index);
        DeleteFile(BuildTempPath(run_.s, named));
    }
    if (TryAgain(r)) return;
    Release(r.index);
    const QString format = f.result.format;
    f.result = r;
    if (run_.request.retries > 0) f.result.attempt = tries_[r.index];
    if (f.result.format.isEmpty()) f.result.format = format;
    f.status = r.converted ? FileStatus::Converted : FileStatus::Failed;
    ++finished_;
    if (r.converted) {
        ++run_.tally.converted;
        run_.report.File(f);
    } else {
        line_.Clear();
        FailFile(run_, f);
    }
}

// A worker killed on the file, or a write that failed for want of space or of
// I/O, may pass; what the file itself holds never does.
bool WorkerDrive::TryAgain(const WorkerResult& r)
{
    const int tried = ++tries_[r.index];
    if (r.converted || stopping_ || stopAsked_.load() || tried > run_.request.retries) return false;
    const bool mayPass = r.endSignal != 0 || r.writeError == ENOSPC || r.writeError == EDQUOT || r.writeError == EIO;
    if (!mayPass) return false;
    line_.Clear();
    PrintErrorLine(run_.program + QStringLiteral(": ") + PrintableName(run_.files[r.index].input) + QStringLiteral(": ") +
                   PrintableName(r.reason) + QStringLiteral("; trying again (attempt %1 of %2)").arg(tried + 1).arg(run_.request.retries + 1));
    // At the back of the queue: what made it fail has the others' time to pass.
    pending_.push_back(r.index);
    return true;
}

void WorkerDrive::FailPending(const QString& reason)
{
    for (; !pending_.empty(); pending_.pop_front(), ++finished_) {
        BatchFile& f = run_.files[pending_.front()];
        Release(pending_.front());
        f.status = FileStatus::Failed;
        f.result.reason = reason;
        line_.Clear();
        FailFile(run_, f);
    }
}

}  // namespace quorvel
