#pragma once
// Worker processes of a batch: each converts one file at a time in a process
// of its own, so that DevIL's process-wide state (the bound image, its image
// names) and the job record are never shared between two files.

#include <QString>
#include <cstddef>
#include <cstdint>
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
};

class WorkerProcesses {
public:
    // Runs in a worker: converts file `index` with `counter` as the value of the counter macro.
    using Convert = std::function<WorkerResult(size_t index, int32_t counter)>;

    // Up to `count` workers, forked as they are needed; the caller's stdio must be flushed.
    WorkerProcesses(int count, Convert convert);
    ~WorkerProcesses();
    WorkerProcesses(const WorkerProcesses&) = delete;
    WorkerProcesses& operator=(const WorkerProcesses&) = delete;

    // Hands the file to an idle worker (starting one when there is room); false
    // when every worker is busy or none can start (see StartProblem).
    bool Send(size_t index, int32_t counter);
    int Busy() const;
    // Results that arrived within timeoutMs; a worker that ended on its file
    // gives that file a failed result with the reason.
    std::vector<WorkerResult> Wait(int timeoutMs);
    // Why the last start of a worker failed; empty when it did not.
    QString StartProblem() const { return startProblem_; }

private:
    struct Worker {
        int pid = -1;
        int fd = -1;
        bool busy = false;
        size_t index = 0;
        QByteArray pending;  // bytes of a reply not yet whole
    };
    bool Start(Worker& w);
    void Lost(Worker& w, std::vector<WorkerResult>& results);

    int count_;
    Convert convert_;
    std::vector<Worker> workers_;
    QString startProblem_;
};

}  // namespace quorvel
