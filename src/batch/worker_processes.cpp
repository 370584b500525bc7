/*
 * Converts files in forked child processes, with one socket pair per child for requests and
 * results. Send writes a fixed-size request and queues the index for that worker. The loop in
 * Start, running in the child, converts the file and answers with a length-prefixed frame, and
 * Wait collects bytes until a frame is whole and takes the index off the queue. A dead worker
 * shows as a failed write in Send or as the end of its stream in Wait, and Lost then clears its
 * slot. Results and handed-back files come out only through Wait.
 */
#include "batch/worker_processes.h"

#include "platform/clock_random.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {

namespace {

// A stream socket may take fewer bytes than offered, so the loop goes on from where the last write
// stopped. With SIGPIPE ignored, a dead reader shows here as false.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// False at the end of the stream or on an error.
bool ReadAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Travels as raw memory: after a fork both ends are the same program, so layout and byte order
// agree.
struct Request {
    uint64_t index;
    int32_t counter;
};

// The length in front lets the parent cut the byte stream into replies: a body of 100 bytes goes
// out as 104. notStarted is not sent, as only the parent sets it.
QByteArray Frame(const WorkerResult& r)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << quint64(r.index) << r.converted << r.reason << r.output << r.format << qint32(r.width)
            << qint32(r.height) << qint32(r.levels) << qint64(r.bytes) << qint64(r.milliseconds);
    }
    const quint32 size = static_cast<quint32>(body.size());
    return QByteArray(reinterpret_cast<const char*>(&size), sizeof size) + body;
}

// Reads the fields in exactly the order and widths Frame wrote them; a change to one must be made
// in both.
WorkerResult Unframe(const QByteArray& body)
{
    WorkerResult r;
    QDataStream in(body);
    quint64 index = 0;
    qint32 width = 0, height = 0, levels = 0;
    qint64 bytes = 0, ms = 0;
    in >> index >> r.converted >> r.reason >> r.output >> r.format >> width >> height >> levels >> bytes >> ms;
    r.index = index;
    r.width = width;
    r.height = height;
    r.levels = levels;
    r.bytes = bytes;
    r.milliseconds = ms;
    return r;
}

QString EndedReason(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("the worker process ended by signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
    return QStringLiteral("the worker process ended (exit status %1)").arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

WorkerProcesses::WorkerProcesses(int count, int depth, Convert convert)
    : count_(count < 1 ? 1 : count), depth_(depth < 1 ? 1 : static_cast<size_t>(depth)), convert_(std::move(convert))
{
    // A worker gone while the parent writes to it is a lost file, not the end of the batch.
    std::signal(SIGPIPE, SIG_IGN);
    // Room for every worker up front: Send holds pointers into this vector across emplace_back,
    // and a reallocation would leave them dangling.
    workers_.reserve(static_cast<size_t>(count_));
}

WorkerProcesses::~WorkerProcesses()
{
    // The end of its stream ends an idle worker.
    for (Worker& w : workers_)
        if (w.fd >= 0) ::close(w.fd);
    // All streams are closed before the first wait, so the workers wind down side by side. One in
    // the middle of a file finishes it first, and the wait lasts that long.
    for (Worker& w : workers_) {
        if (w.pid <= 0) continue;
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
    }
}

bool WorkerProcesses::Start(Worker& w)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        startProblem_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Output still buffered at the fork would exist in both processes and be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        startProblem_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(pair[0]);
        ::close(pair[1]);
        return false;
    }
    if (pid == 0) {
        // The worker: only its own end of its own stream stays open.
        for (const Worker& other : workers_)
            if (other.fd >= 0) ::close(other.fd);
        ::close(pair[0]);
        const int fd = pair[1];
        // Names of temporary files and the random macro must differ between workers.
        ReseedRandom();
        Request request;
        // convert_ sees the parent's memory as it was at the fork; later changes in the parent do
        // not reach this worker.
        while (ReadAll(fd, reinterpret_cast<char*>(&request), sizeof request)) {
            WorkerResult result = convert_(static_cast<size_t>(request.index), request.counter);
            result.index = static_cast<size_t>(request.index);
            const QByteArray reply = Frame(result);
            // Flushed before the reply, so the file's own output is out before the parent learns
            // of its result.
            std::fflush(stdout);
            if (!WriteAll(fd, reply.constData(), static_cast<size_t>(reply.size()))) break;
        }
        // _exit flushes no stdio buffers, so both are flushed by hand; it also keeps the parent's
        // exit handlers from running here.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(0);
    }
    ::close(pair[1]);
    w = Worker{};
    w.pid = pid;
    w.fd = pair[0];
    startProblem_.clear();
    return true;
}

// With count 2, depth 2 and no answers yet, files 1 and 2 each start a worker, 3 and 4 queue
// behind them, and the fifth call returns false.
bool WorkerProcesses::Send(size_t index, int32_t counter)
{
    const Request request{index, counter};
    for (;;) {
        Worker* least = nullptr;
        for (Worker& w : workers_)
            if (w.fd >= 0 && (!least || w.work.size() < least->work.size())) least = &w;
        // A new worker while every one has work: files spread before they queue up.
        if ((!least || !least->work.empty()) && static_cast<int>(workers_.size()) < count_) {
            workers_.emplace_back();
            if (!Start(workers_.back())) {
                workers_.pop_back();
                // A failed start is no failure of Send while a running worker can still take the
                // file.
                if (!least) return false;
            } else {
                least = &workers_.back();
            }
        }
        if (!least) {
            // Every worker has ended: start one again in a free slot.
            for (Worker& w : workers_)
                if (w.fd < 0) { least = &w; break; }
            if (!least || !Start(*least)) return false;
        }
        if (least->work.size() >= depth_) return false;
        if (WriteAll(least->fd, reinterpret_cast<const char*>(&request), sizeof request)) {
            // Queued only after the whole request was written: Lost must not hand back the very
            // file this loop is still trying to place.
            least->work.push_back(index);
            return true;
        }
        // It ended: what it held comes back from the next Wait; try another one.
        Lost(*least, handedBack_);
    }
}

// Files in handedBack_ are not counted, though their results still wait for the next Wait.
int WorkerProcesses::Busy() const
{
    size_t busy = 0;
    for (const Worker& w : workers_) busy += w.work.size();
    return static_cast<int>(busy);
}

void WorkerProcesses::Lost(Worker& w, std::vector<WorkerResult>& results)
{
    ::close(w.fd);
    // Closing came first, so that a worker still alive sees the end of its stream and the wait
    // below cannot hang on an idle one. The -1 marks the slot as free for Send.
    w.fd = -1;
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
    w.pid = -1;
    bool first = true;
    // Only the front file was in hand. With 4, 7 and 9 queued, 4 fails with the reason while 7 and
    // 9 come back as notStarted.
    for (size_t index : w.work) {
        WorkerResult back;
        back.index = index;
        back.notStarted = !first;
        if (first) back.reason = EndedReason(status);
        first = false;
        results.push_back(back);
    }
    w.work.clear();
    w.pending.clear();
}

std::vector<WorkerResult> WorkerProcesses::Wait(int timeoutMs)
{
    std::vector<WorkerResult> results;
    results.swap(handedBack_);
    std::vector<pollfd> fds;
    std::vector<Worker*> owners;
    for (Worker& w : workers_) {
        if (w.fd < 0 || w.work.empty()) continue;
        fds.push_back(pollfd{w.fd, POLLIN, 0});
        owners.push_back(&w);
    }
    if (fds.empty()) return results;
    // Results already at hand are not held up: poll then only looks, without waiting.
    const int ready = ::poll(fds.data(), fds.size(), results.empty() ? timeoutMs : 0);
    if (ready <= 0) return results;
    for (size_t i = 0; i < fds.size(); ++i) {
        // Any event counts, as poll also reports a hang-up or an error that was not asked for.
        if (fds[i].revents == 0) continue;
        Worker& w = *owners[i];
        char buffer[4096];
        const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Lost(w, results);
            continue;
        }
        w.pending.append(buffer, n);
        // One read may bring several replies or part of one; an unfinished one stays in pending
        // for a later call.
        for (;;) {
            quint32 size = 0;
            if (w.pending.size() < static_cast<qsizetype>(sizeof size)) break;
            std::memcpy(&size, w.pending.constData(), sizeof size);
            if (w.pending.size() < static_cast<qsizetype>(sizeof size + size)) break;
            results.push_back(Unframe(w.pending.mid(sizeof size, size)));
            w.pending.remove(0, static_cast<qsizetype>(sizeof size + size));
            // A worker answers in the order it was asked, so the reply belongs to the front index.
            if (!w.work.empty()) w.work.pop_front();
        }
    }
    return results;
}

}  // namespace quorvel
