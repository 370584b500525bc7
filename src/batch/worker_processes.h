#pragma once
// Worker processes of a batch: each converts one file at a time in a process
// of its own, so that DevIL's process-wide state (the bound image, its image
// names) is never shared between two files.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace quorvel {

struct WorkerResult {
    size_t index = 0;
    bool converted = false;
    QString reason;  // why not, when not
    QString output;
    QString format;
    int32_t width = 0;
    int32_t height = 0;
    int32_t levels = 0;
    int64_t bytes = 0;
    int64_t milliseconds = 0;
    bool notStarted = false;   // handed back: its worker ended before taking it
    bool workerEnded = false;  // its worker ended while it had the file in hand
    int32_t writeError = 0;    // the errno of a failed write or rename, 0 when none
    int32_t endSignal = 0;     // the signal its worker ended by while it had the file, 0 when none
    int32_t attempt = 0;       // which try of the file this was (1-based); 0 when tries are not counted
};

class WorkerProcesses {
public:
    // Runs in a worker: converts file `index` with `counter` as the value of the counter macro.
    using Convert = std::function<WorkerResult(size_t index, int32_t counter)>;

    // Up to `count` workers, forked as they are needed, each holding up to
    // `depth` files (the next one waits in the worker, not in the parent).
    // They share `cores` (none when 0): each holds one while it converts, and
    // its pool's helpers borrow the rest, so a lone large file still takes
    // every core while a full set of workers never runs more threads than
    // cores. What a worker held comes back when it ends, in whatever way.
    WorkerProcesses(int count, int depth, int cores, Convert convert);
    ~WorkerProcesses();
    WorkerProcesses(const WorkerProcesses&) = delete;
    WorkerProcesses& operator=(const WorkerProcesses&) = delete;

    // Hands the file to the least busy worker (starting one while every worker
    // has work and there is room); false when every worker is full or none can
    // start (see StartProblem). The worker keeps memory freed by its previous
    // file for this one, at most `keepBytes` (a part of the file's estimate);
    // waiting without work it keeps none.
    bool Send(size_t index, int32_t counter, uint64_t keepBytes = 0);
    // Files handed out and not yet answered.
    int Busy() const;
    // Results that arrived within timeoutMs; a worker that ended on its file
    // gives that file a failed result with the reason, and hands back the
    // files it had not started (notStarted).
    std::vector<WorkerResult> Wait(int timeoutMs);
    // Why the last start of a worker failed; empty when it did not.
    QString StartProblem() const { return startProblem_; }
    // Asks every worker to stop at the next step of its file, as a stop signal
    // does: the file in hand fails unwritten, the files it holds come back
    // not started, and the worker ends. A worker ends too when the parent does.
    void Stop();

private:
    struct Worker {
        int pid = -1;
        int fd = -1;
        std::deque<size_t> work;  // in the order sent; the first is in hand
        QByteArray pending;       // bytes of replies not yet whole
        bool ending = false;      // it said it takes no further file
    };
    struct SharedCores;
    bool Start(Worker& w);
    void Lost(Worker& w, std::vector<WorkerResult>& results);

    int count_;
    size_t depth_;
    Convert convert_;
    std::vector<Worker> workers_;
    std::vector<WorkerResult> handedBack_;  // of workers lost while sending
    QString startProblem_;
    SharedCores* cores_ = nullptr;  // in memory every worker shares; null when not shared
};

}  // namespace quorvel
