#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace quorvel {

namespace {

// The terminal's modes while a key wait has changed them, for the signal handler.
termios keyWaitSaved;
volatile sig_atomic_t keyWaitActive = 0;
constexpr int kKeyWaitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ctrl+C or a kill at the prompt must not leave the shell without echo: put
// the terminal back, then die of the signal as if we had not caught it.
void RestoreTerminalAndDie(int signal)
{
    if (keyWaitActive) ::tcsetattr(STDIN_FILENO, TCSANOW, &keyWaitSaved);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Set once the terminal's title has been pushed on its stack, so that the end pops it.
bool titlePushed = false;

void WriteRaw(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<bool>* stopFlag = nullptr;
volatile sig_atomic_t caughtStop = 0;
static_assert(std::atomic<bool>::is_always_lock_free, "raised from a signal handler");

void OnStopSignal(int signal)
{
    caughtStop = signal;
    if (stopFlag) stopFlag->store(true, std::memory_order_relaxed);
}

}  // namespace

StopSignalScope::StopSignalScope(std::atomic<bool>& flag) : previousFlag_(stopFlag)
{
    static_assert(std::size(kStopSignals) == sizeof previous_ / sizeof previous_[0]);
    stopFlag = &flag;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &action, &previous_[i]);
}

StopSignalScope::~StopSignalScope()
{
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &previous_[i], nullptr);
    stopFlag = previousFlag_;
}

int CaughtStopSignal()
{
    return caughtStop;
}

void EndOfCaughtStopSignal()
{
    const int signal = caughtStop;
    if (signal == 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void OpenConsole() {}

void CloseConsole()
{
    // The terminal gets back the title it had before the run.
    if (titlePushed) {
        WriteRaw("\033[23;0t");
        titlePushed = false;
    } else {
        std::fflush(stdout);
    }
}

void SetConsoleTitle(const QString& title)
{
    if (!::isatty(STDOUT_FILENO)) return;
    QByteArray bytes;
    if (!titlePushed) bytes = "\033[22;0t";
    titlePushed = true;
    WriteRaw(bytes + "\033]0;" + title.toUtf8() + "\007");
}

void PrintLine(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintErrorLine(const QString& text)
{
    std::fflush(stdout);
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void WaitForKey()
{
    if (!::isatty(STDIN_FILENO)) return;
    termios saved;
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    keyWaitSaved = saved;
    keyWaitActive = 1;
    struct sigaction restore {};
    restore.sa_handler = RestoreTerminalAndDie;
    sigemptyset(&restore.sa_mask);
    struct sigaction previous[std::size(kKeyWaitSignals)];
    for (size_t i = 0; i < std::size(kKeyWaitSignals); ++i) ::sigaction(kKeyWaitSignals[i], &restore, &previous[i]);

    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char c;
    while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);

    keyWaitActive = 0;
    for (size_t i = 0; i < std::size(kKeyWaitSignals); ++i) ::sigaction(kKeyWaitSignals[i], &previous[i], nullptr);
}

}  // namespace quorvel
