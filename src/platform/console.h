#pragma once
// The console: UTF-8 lines on standard output, the terminal title, key waits.

#include <QString>

#include <atomic>
#include <csignal>

namespace quorvel {

void OpenConsole();
// Puts back the terminal title that the first SetConsoleTitle saved.
void CloseConsole();
// Only on a terminal: saves its title on the terminal's title stack (once), then sets it.
void SetConsoleTitle(const QString& title);
void PrintLine(const QString& text);
// One UTF-8 line on standard error: what went wrong, also when stdout is quiet.
void PrintErrorLine(const QString& text);
// Waits for one key on a terminal; returns at once when standard input is not one.
void WaitForKey();

// While one lives, SIGINT, SIGTERM and SIGHUP raise `flag` instead of ending
// the process, so that the work in hand stops at its next check and leaves
// nothing half-written. The handlers before it (and the flag of a scope it
// lies within) come back at its end.
class StopSignalScope {
public:
    explicit StopSignalScope(std::atomic<bool>& flag);
    ~StopSignalScope();
    StopSignalScope(const StopSignalScope&) = delete;
    StopSignalScope& operator=(const StopSignalScope&) = delete;
private:
    struct sigaction previous_[3];
    std::atomic<bool>* previousFlag_;
};
// The stop signal a scope caught in this process, 0 for none.
int CaughtStopSignal();
// Ends the process of the caught stop signal, as the shell expects of a
// program it interrupted; returns when none was caught.
void EndOfCaughtStopSignal();

}  // namespace quorvel
