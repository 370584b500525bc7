#pragma once
// Worker processes of a batch: each converts one file at a time in a process
// of its own, so that DevIL's process-wide state (the bound image, its image
// names) and the job record are never shared between two files.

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
    bool notStarted = false;  // handed back: its worker ended before taking it
};

class WorkerProcesses {
public:
    // Runs in a worker: converts file `index` with `counter` as the value of the counter macro.
    using Convert = std::function<WorkerResult(size_t index, int32_t counter)>;

    // Up to `count` workers, forked as they are needed, each holding up to
    // `depth` files (the next one waits in the worker, not in the parent).
    WorkerProcesses(int count, int depth, Convert convert);
    ~WorkerProcesses();
    WorkerProcesses(const WorkerProcesses&) = delete;
    WorkerProcesses& operator=(const WorkerProcesses&) = delete;

    // Hands the file to the least busy worker (starting one while every worker
    // has work and there is room); false when every worker is full or none can
    // start (see StartProblem).
    bool Send(size_t index, int32_t counter);
    // Files handed out and not yet answered.
    int Busy() const;
    // Results that arrived within timeoutMs; a worker that ended on its file
    // gives that file a failed result with the reason, and hands back the
    // files it had not started (notStarted).
    std::vector<WorkerResult> Wait(int timeoutMs);
    // Why the last start of a worker failed; empty when it did not.
    QString StartProblem() const { return startProblem_; }

private:
    struct Worker {
        int pid = -1;
        int fd = -1;
        std::deque<size_t> work;  // in the order sent; the first is in hand
        QByteArray pending;       // bytes of replies not yet whole
    };
    bool Start(Worker& w);
    void Lost(Worker& w, std::vector<WorkerResult>& results);

    int count_;
    size_t depth_;
    Convert convert_;
    std::vector<Worker> workers_;
    std::vector<WorkerResult> handedBack_;  // of workers lost while sending
    QString startProblem_;
};

}  // namespace quorvel
