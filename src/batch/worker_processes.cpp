#include "batch/worker_processes.h"

#include "engine/host/work_pool.h"
#include "platform/clock_random.h"
#include "platform/console.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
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

struct Request {
    uint64_t index;
    int32_t counter;
    uint64_t keepBytes;
};

// One heap for every thread of the worker, big buffers from it and no trim on
// free: the next file reuses the pages of the last one instead of faulting in
// fresh ones. What stays is bounded between files (KeepFreedMemory).
void KeepMemoryBetweenFiles()
{
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_MMAP_MAX, 0);
    ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

void KeepFreedMemory(uint64_t bytes)
{
    const struct mallinfo2 info = ::mallinfo2();
    if (info.fordblks > bytes) ::malloc_trim(static_cast<size_t>(bytes));
}

bool RequestWaiting(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// `ending`: the worker takes no further file (it was asked to stop).
QByteArray Frame(const WorkerResult& r, bool ending)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << quint64(r.index) << r.converted << r.reason << r.output << r.format << qint32(r.width)
            << qint32(r.height) << qint32(r.levels) << qint64(r.bytes) << qint64(r.milliseconds) << r.notStarted
            << ending << qint32(r.writeError);
    }
    const quint32 size = static_cast<quint32>(body.size());
    return QByteArray(reinterpret_cast<const char*>(&size), sizeof size) + body;
}

WorkerResult Unframe(const QByteArray& body, bool& ending)
{
    WorkerResult r;
    QDataStream in(body);
    quint64 index = 0;
    qint32 width = 0, height = 0, levels = 0;
    qint64 bytes = 0, ms = 0;
    qint32 writeError = 0;
    in >> index >> r.converted >> r.reason >> r.output >> r.format >> width >> height >> levels >> bytes >> ms >>
        r.notStarted >> ending >> writeError;
    r.writeError = writeError;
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

// What each worker holds of the shared cores, one count per worker slot in
// memory mapped before the first fork: the parent clears the count of a
// worker it reaps, so the cores of one that was killed come back. Each change
// is one store under a robust lock, so a worker killed anywhere leaves the
// counts whole and the lock to the next one that takes it.
struct WorkerProcesses::SharedCores {
    pthread_mutex_t lock;
    int total = 0;
    int slotCount = 0;

    int* Held() { return reinterpret_cast<int*>(this + 1); }
    static size_t Bytes(int slotCount) { return sizeof(SharedCores) + sizeof(int) * static_cast<size_t>(slotCount); }

    static SharedCores* Map(int total, int slotCount)
    {
        void* at = ::mmap(nullptr, Bytes(slotCount), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED) return nullptr;
        SharedCores* c = new (at) SharedCores;
        pthread_mutexattr_t attr;
        ::pthread_mutexattr_init(&attr);
        ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        const bool made = ::pthread_mutex_init(&c->lock, &attr) == 0;
        ::pthread_mutexattr_destroy(&attr);
        if (!made) {
            ::munmap(at, Bytes(slotCount));
            return nullptr;
        }
        c->total = total;
        c->slotCount = slotCount;
        for (int i = 0; i < slotCount; ++i) c->Held()[i] = 0;
        return c;
    }
    static void Unmap(SharedCores* c)
    {
        if (!c) return;
        const int slotCount = c->slotCount;
        ::pthread_mutex_destroy(&c->lock);
        ::munmap(c, Bytes(slotCount));
    }
    void Lock()
    {
        // Its last holder died holding it: the counts are whole all the same.
        if (::pthread_mutex_lock(&lock) == EOWNERDEAD) ::pthread_mutex_consistent(&lock);
    }
    void Unlock() { ::pthread_mutex_unlock(&lock); }
    // Up to `wanted` free cores for `slot`; with `always`, `wanted` even when
    // fewer are free (the worker's own thread runs whatever the count says).
    unsigned Take(int slot, unsigned wanted, bool always)
    {
        Lock();
        long busy = 0;
        for (int i = 0; i < slotCount; ++i) busy += Held()[i];
        const long free = total - busy;
        const unsigned take = always ? wanted : free > 0 ? static_cast<unsigned>(std::min<long>(wanted, free)) : 0u;
        Held()[slot] += static_cast<int>(take);
        Unlock();
        return take;
    }
    void Give(int slot, unsigned count)
    {
        Lock();
        Held()[slot] -= std::min(Held()[slot], static_cast<int>(count));
        Unlock();
    }
    void Clear(int slot)
    {
        Lock();
        Held()[slot] = 0;
        Unlock();
    }
};

WorkerProcesses::WorkerProcesses(int count, int depth, int cores, Convert convert)
    : count_(count < 1 ? 1 : count), depth_(depth < 1 ? 1 : static_cast<size_t>(depth)), convert_(std::move(convert))
{
    // A worker gone while the parent writes to it is a lost file, not the end of the batch.
    std::signal(SIGPIPE, SIG_IGN);
    workers_.reserve(static_cast<size_t>(count_));
    // Without shared memory the helpers join as in a single run.
    if (cores > 0) cores_ = SharedCores::Map(cores, count_);
}

WorkerProcesses::~WorkerProcesses()
{
    // The end of its stream ends an idle worker.
    for (Worker& w : workers_)
        if (w.fd >= 0) ::close(w.fd);
    for (Worker& w : workers_) {
        if (w.pid <= 0) continue;
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
    }
    SharedCores::Unmap(cores_);
}

void WorkerProcesses::Stop()
{
    for (const Worker& w : workers_)
        if (w.pid > 0) ::kill(w.pid, SIGTERM);
}

bool WorkerProcesses::Start(Worker& w)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        startProblem_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    std::fflush(nullptr);
    const int slot = static_cast<int>(&w - workers_.data());
    const pid_t parent = ::getpid();
    // A stop signal that comes while the worker starts waits for its handler.
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
    ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
    const pid_t pid = ::fork();
    if (pid != 0) ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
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
        // A stop signal stops the file in hand at its next step (the
        // converter's own scope raises its flag); between files it is noted,
        // and the worker takes no further file.
        std::atomic<bool> stopAsked{false};
        const StopSignalScope stopSignals(stopAsked);
        // A parent that ends, even killed outright, stops its workers as a stop signal does.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(0);
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        // Names of temporary files and the random macro must differ between workers.
        ReseedRandom();
        KeepMemoryBetweenFiles();
        // The helpers of this worker's pool borrow from the cores counted in its slot.
        struct SlotCores final : CoreShare {
            SharedCores* cores;
            int slot;
            SlotCores(SharedCores* c, int s) : cores(c), slot(s) {}
            unsigned Take(unsigned wanted) override { return cores->Take(slot, wanted, false); }
            void Give(unsigned count) override { cores->Give(slot, count); }
        } share(cores_, slot);
        if (cores_) WorkPool::Shared().ShareCores(&share);
        Request request;
        while (ReadAll(fd, reinterpret_cast<char*>(&request), sizeof request)) {
            WorkerResult result;
            if (CaughtStopSignal() != 0) {
                result.notStarted = true;
            } else {
                KeepFreedMemory(request.keepBytes);
                // The core of the worker's own thread, while it converts the file.
                if (cores_) cores_->Take(slot, 1, true);
                result = convert_(static_cast<size_t>(request.index), request.counter);
                if (cores_) cores_->Give(slot, 1);
            }
            result.index = static_cast<size_t>(request.index);
            const bool ending = CaughtStopSignal() != 0;
            const QByteArray reply = Frame(result, ending);
            std::fflush(stdout);
            if (!WriteAll(fd, reply.constData(), static_cast<size_t>(reply.size())) || ending) break;
            // Waiting without work, the worker's memory is counted nowhere.
            if (!RequestWaiting(fd)) KeepFreedMemory(0);
        }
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

bool WorkerProcesses::Send(size_t index, int32_t counter, uint64_t keepBytes)
{
    const Request request{index, counter, keepBytes};
    // A worker that said it ends takes nothing more: reaped, its slot is free.
    for (Worker& w : workers_)
        if (w.fd >= 0 && w.ending && w.work.empty()) Lost(w, handedBack_);
    for (;;) {
        Worker* least = nullptr;
        for (Worker& w : workers_)
            if (w.fd >= 0 && (!least || w.work.size() < least->work.size())) least = &w;
        // A new worker while every one has work: files spread before they queue up.
        if ((!least || !least->work.empty()) && static_cast<int>(workers_.size()) < count_) {
            workers_.emplace_back();
            if (!Start(workers_.back())) {
                workers_.pop_back();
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
    w.fd = -1;
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
    w.pid = -1;
    if (cores_) cores_->Clear(static_cast<int>(&w - workers_.data()));
    // A worker that ended of a stop had taken none of the files it still held.
    bool inHand = !w.ending;
    for (size_t index : w.work) {
        WorkerResult back;
        back.index = index;
        back.notStarted = !inHand;
        if (inHand) {
            back.reason = EndedReason(status);
            back.workerEnded = true;
            back.endSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        inHand = false;
        results.push_back(back);
    }
    w.work.clear();
    w.pending.clear();
    w.ending = false;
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
    const int ready = ::poll(fds.data(), fds.size(), results.empty() ? timeoutMs : 0);
    if (ready <= 0) return results;
    for (size_t i = 0; i < fds.size(); ++i) {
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
        for (;;) {
            quint32 size = 0;
            if (w.pending.size() < static_cast<qsizetype>(sizeof size)) break;
            std::memcpy(&size, w.pending.constData(), sizeof size);
            if (w.pending.size() < static_cast<qsizetype>(sizeof size + size)) break;
            bool ending = false;
            results.push_back(Unframe(w.pending.mid(sizeof size, size), ending));
            if (ending) w.ending = true;
            w.pending.remove(0, static_cast<qsizetype>(sizeof size + size));
            if (!w.work.empty()) w.work.pop_front();
        }
    }
    return results;
}

}  // namespace quorvel
