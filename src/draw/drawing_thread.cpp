#include "draw/drawing_thread.h"

#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace quorvel::draw {

namespace {

std::atomic<bool> failed{false};
// Set on the thread that asked the pool for a thread, by the warning QThread
// gives from inside QThreadPool::start when pthread_create fails.
thread_local bool startFailedHere = false;
QtMessageHandler previousHandler = nullptr;
std::once_flag handlerOnce;

void WatchThreadStarts(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // qErrnoWarning reports it as critical; other paths as a warning.
    if ((type == QtWarningMsg || type == QtCriticalMsg) && message.startsWith(QLatin1String("QThread::start: "))) {
        startFailedHere = true;
        return;
    }
    if (previousHandler) previousHandler(type, context, message);
}

struct Handoff {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

}  // namespace

bool DrawingThreadsFailed()
{
    return failed.load();
}

bool RunOnDrawingThread(const std::function<void()>& work)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool) return false;
    if (pool->contains(QThread::currentThread())) {
        work();
        return true;
    }
    if (failed.load()) return false;
    std::call_once(handlerOnce, [] { previousHandler = qInstallMessageHandler(WatchThreadStarts); });

    auto handoff = std::make_shared<Handoff>();
    std::exception_ptr thrown;
    startFailedHere = false;
    // A task whose thread never starts is kept by the pool for good; it holds
    // only the shared handoff, never this frame.
    // An exception must not end a pool thread (Qt ends the process then); it
    // goes on to the caller instead.
    auto task = std::make_shared<std::function<void()>>([&work, &thrown] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    pool->start([handoff, task] {
        (*task)();
        std::lock_guard<std::mutex> guard(handoff->lock);
        handoff->done = true;
        handoff->ended.notify_all();
    });
    if (startFailedHere) {
        startFailedHere = false;
        failed.store(true);
        // Never run: the frame it refers to is about to go.
        *task = [] {};
        return false;
    }
    std::unique_lock<std::mutex> guard(handoff->lock);
    handoff->ended.wait(guard, [&] { return handoff->done; });
    if (thrown) std::rethrow_exception(thrown);
    return true;
}

}  // namespace quorvel::draw
