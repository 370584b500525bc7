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
#include <cerrno>
#include <cstdio>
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
        f.status = FileStatus::Failed;
        f.result.reason = reason;
        line_.Clear();
        FailFile(run_, f);
    }
}

}  // namespace quorvel
