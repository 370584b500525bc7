#pragma once
// The single-instance guard: an exclusive lock on "<name>.lock" in the runtime folder.
//
// The folder is $XDG_RUNTIME_DIR when it is a private folder of ours; else a
// private folder "quorvel-<uid>" of ours under $TMPDIR (absolute) or /tmp;
// else there is no guard. Only a lock that another process holds stops a start.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace quorvel {

enum class GuardWait { No, Yes };
// Exclusive: one holder at a time (the console and the window). Shared: any
// number of holders at once, none while an exclusive one holds it (batches).
enum class GuardShare { Exclusive, Shared };

// True when this process may go on: it now holds the guard (kept until the
// process ends), or no usable place for the lock exists. False only when
// another process holds it (with GuardWait::Yes: never; it waits its turn).
bool AcquireSingleInstance(const QString& name, GuardWait wait = GuardWait::No,
                           GuardShare share = GuardShare::Exclusive);

// Beside the lock, "<name>.sock": where the running window hears a second
// start and comes to the front. Only our own user may ask: the socket is mode
// 0600 in our private folder, and the peer's credentials are checked on both ends.

// The socket's path beside the lock last acquired or found held; empty when
// there was no folder for the lock or the path does not fit a socket address.
QByteArray ShowRequestSocketPath(const QString& name);
// A listening socket at `path` (a stale one of ours is replaced), non-blocking;
// -1 when none can be made.
int ListenForShowRequests(const QByteArray& path);
// A request is "show\n", or with a file to open "show <length>\n" and the
// file's absolute name in bytes, at most kShowRequestFileLimit of them (the
// longest name the system opens) and no NUL.
inline constexpr int kShowRequestFileLimit = 4095;
// The bytes of a request; empty when the file cannot be carried.
QByteArray ShowRequestText(const QByteArray& file);
// A request's first line without its "\n": the length of the file that
// follows (0: none), or -1 when the line is no request.
int ShowRequestFileLength(const QByteArray& line);
// Whether the bytes can be the file of a request.
bool IsShowRequestFile(const QByteArray& file);

// One waiting request on the listening socket: true for a whole request from
// our own user (which is answered), its file in `file` (empty for none);
// false for nothing, another user, or anything else.
bool TakeShowRequest(int listenFd, QByteArray* file = nullptr);
// The time a client has for its whole request: a second start sends it at once.
inline constexpr int kShowRequestReadLimitMs = 500;
// The request of one accepted client, as TakeShowRequest takes it; the
// descriptor stays the caller's.
bool AnswerShowRequest(int clientFd, QByteArray* file = nullptr, int readLimitMs = kShowRequestReadLimitMs);
// The same request read within the limit, not yet answered (ConfirmShowRequest answers it).
bool ReadShowRequest(int clientFd, QByteArray* file = nullptr, int readLimitMs = kShowRequestReadLimitMs);
void ConfirmShowRequest(int clientFd);

// Serves the listening socket off the caller's thread: each client on a thread
// of its own (at most kShowRequestClients at once), so that clients that send
// nothing cost the window nothing and hold up no real second start. `taken`
// runs on a serving thread for each whole request, with its file and a call
// that says it was handled: the sender is answered after that call (or after
// kShowRequestHandleLimitMs), so a second start ends once the window has come
// to the front, as when the window served it itself.
inline constexpr int kShowRequestClients = 64;
inline constexpr int kShowRequestHandleLimitMs = 2000;
class ShowRequestServer {
public:
    using Handled = std::function<void()>;
    ShowRequestServer(int listenFd, std::function<void(const QByteArray& file, Handled handled)> taken,
                      int readLimitMs = kShowRequestReadLimitMs);
    // Ends the clients still served at once and waits for every thread; the
    // listening socket stays open (StopListeningForShowRequests closes it).
    ~ShowRequestServer();
    ShowRequestServer(const ShowRequestServer&) = delete;
    ShowRequestServer& operator=(const ShowRequestServer&) = delete;
    // False when no thread could be started: nothing is served.
    bool Serving() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
// Closes the listening socket and removes its name.
void StopListeningForShowRequests(int listenFd, const QByteArray& path);
// Asks the copy listening at `path` to show its window and open `file` (none
// when empty); true once it answered, within timeoutMs. False, without asking,
// for a file a request cannot carry, and for anything at `path` but a socket
// of ours (not a link to one) in a private folder of ours.
bool SendShowRequest(const QByteArray& path, const QByteArray& file = {}, int timeoutMs = 3000);

}  // namespace quorvel
