#pragma once
// The drive of a batch: the queued files sent to worker processes as memory
// and cores allow, their results taken in, the progress line kept.

#include "batch/worker_processes.h"
#include "platform/console.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace quorvel {

struct BatchRun;

// The cores the process may run on (its CPU affinity), at least 1.
int UsableCores();
// Half of the memory the system says is available.
uint64_t DefaultMemoryBudget();

// Waits while quorvel itself runs; batches run beside each other.
void WaitWhileQuorvelRuns(const BatchRun& run);

// The progress line on a terminal: rewritten in place, on standard error.
class ProgressLine {
public:
    explicit ProgressLine(bool show) : show_(show) {}
    void Show(int index, int total, const QString& file, const QString& rate);
    void Clear();
private:
    bool show_;
    int shown_ = 0;
    QString rate_;
};

// From its making to its end a stop signal stops the workers at the next step
// of their files; the run reports what was done and what was not, then the
// batch ends of the signal. It lives until the run has reported: its workers
// end with it.
class WorkerDrive {
public:
    explicit WorkerDrive(BatchRun& run);
    WorkerDrive(const WorkerDrive&) = delete;
    WorkerDrive& operator=(const WorkerDrive&) = delete;
    // Until every queued file has its result, or a stop signal stopped the workers.
    void Run();

private:
    QString TemporaryName(size_t index) const;
    void SendWhatFits();
    void ShowProgress();
    void Take(const WorkerResult& r);
    bool TryAgain(const WorkerResult& r);
    bool Claim(size_t index);
    void Release(size_t index);
    void FailPending(const QString& reason);

    BatchRun& run_;
    std::atomic<bool> stopAsked_{false};
    const StopSignalScope stopSignals_{stopAsked_};
    const int queued_;
    const int workerCount_;
    const uint64_t budget_;
    const qint64 batchPid_;
    // Set in a worker, which has it in memory of its own: its first file draws
    // the random macro's value, as the one the parent drew is every worker's.
    bool drewRandom_ = false;
    WorkerProcesses workers_;
    ProgressLine line_;
    const int32_t counterBase_;
    std::deque<size_t> pending_;
    int finished_ = 0;
    uint64_t inFlight_ = 0;
    std::vector<size_t> inWork_;  // in the order sent: the progress line names the oldest
    bool stopping_ = false;
    std::vector<int> tries_;  // of each file, by its index in the run's files
    // --claim: the claim files held, locked, by file index; and what each
    // queued output was when the run began, to see another batch write it.
    std::map<size_t, int> claims_;
    std::map<size_t, std::pair<uint64_t, int64_t>> outputsAtStart_;  // inode, changed (ns); missing: absent
    int64_t claimsFrom_ = 0;  // the wall clock when the process began, in ns
public:
    ~WorkerDrive();
};

}  // namespace quorvel
