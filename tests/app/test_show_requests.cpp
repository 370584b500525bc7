// The socket beside the lock on which a running window hears a second start:
// private to the user, answered only for our own user, a stale one replaced.

#include "platform/instance_guard.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <atomic>
#include <thread>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::TempDir;

namespace {

// True when the descriptor has something within ms milliseconds. poll gives 0 on a timeout and -1
// on an error, so both count as not readable. On a listening socket, readable means that a
// connection is waiting.
bool WaitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

// lstat describes the name itself, not what a link points to. A missing path gives 0, which no
// existing file has because the type bits are set, so the tests use 0 to mean that the socket is
// gone.
mode_t ModeOf(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode : 0;
}

// Connects as whoever runs this and sends a request; 1 when it was answered.
int RawShowRequest(const QByteArray& path, const QByteArray& request = "show\n")
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed first, because the copy below leaves out the terminating NUL. The path must be
    // shorter than sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    // MSG_NOSIGNAL turns a send to a closed peer into an error return, where SIGPIPE would end the
    // whole test program.
    [[maybe_unused]] ssize_t sent = ::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL);
    char answer[8] = {};
    pollfd p{fd, POLLIN, 0};
    // A connection that is closed without an answer also wakes poll, but read then gives 0 bytes
    // and the request counts as unanswered. Only the three bytes "ok\n" count as an answer.
    const bool answered = ::poll(&p, 1, 3000) == 1 && ::read(fd, answer, sizeof answer) == 3 &&
                          std::memcmp(answer, "ok\n", 3) == 0;
    ::close(fd);
    // An int rather than a bool, because the forked child below uses it directly as its exit
    // status.
    return answered ? 1 : 0;
}

}  // namespace

TEST(ShowRequests, OurOwnStartIsAnsweredOnAPrivateSocket)
{
    TempDir folder;
    const QByteArray path = QFile::encodeName(folder.file(QStringLiteral("q.sock")));
    const int listener = ListenForShowRequests(path);
    ASSERT_GE(listener, 0);
    EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
    EXPECT_EQ(ModeOf(path) & 0777, 0600u);
    bool answered = false;
    // The sender waits for its answer, and that answer comes only from TakeShowRequest in this
    // thread, so the two ends need a thread each. The result is read only after join.
    std::thread second([&] { answered = SendShowRequest(path); });
    ASSERT_TRUE(WaitReadable(listener, 5000));
    EXPECT_TRUE(TakeShowRequest(listener));
    second.join();
    EXPECT_TRUE(answered);
    // Nothing waiting: nothing taken.
    EXPECT_FALSE(TakeShowRequest(listener));
    StopListeningForShowRequests(listener, path);
    // Mode 0 means that the name itself is gone, not just the descriptor closed.
    EXPECT_EQ(ModeOf(path), 0u);
    // Nobody listening: the second start is told no.
    EXPECT_FALSE(SendShowRequest(path, {}, 500));
}

TEST(ShowRequests, TheRequestFormCarriesOneAbsoluteBoundedName)
{
    // A slash and kShowRequestFileLimit - 1 letters, so exactly the limit. The text expected below
    // puts that at 4095 bytes.
    const QByteArray longest = QByteArray(kShowRequestFileLimit - 1, 'a').prepend('/');
    EXPECT_EQ(ShowRequestText({}), QByteArray("show\n"));
    // The number counts bytes after the line break: "/a b", the newline, the 0xff byte and ".png"
    // make 4 + 1 + 1 + 4 = 10. A newline inside the name is harmless to the form because the
    // length ends the name, not a separator.
    EXPECT_EQ(ShowRequestText("/a b\n\xff.png"), QByteArray("show 10\n/a b\n\xff.png"));
    EXPECT_EQ(ShowRequestText(longest), "show 4095\n" + longest);
    for (const QByteArray& refused : {longest + 'a', QByteArray("rel.png"), QByteArray("/a\0b", 4)})
        EXPECT_TRUE(ShowRequestText(refused).isEmpty()) << refused.toStdString();

    // 0 stands for a plain show without a file and -1 for a broken line, so "show 0" has to be
    // refused to keep the two apart. Signs, leading zeros and trailing spaces are refused too,
    // which leaves one spelling for each length.
    const std::pair<const char*, int> lines[] = {
        {"show", 0}, {"show 1", 1}, {"show 4095", 4095}, {"show 4096", -1}, {"show 0", -1}, {"show 07", -1},
        {"show -1", -1}, {"show +1", -1}, {"show 1 ", -1}, {"show ", -1}, {"shows", -1}, {"Show 1", -1},
        {"show 99999999999", -1}, {"", -1},
    };
    for (const auto& [line, length] : lines) EXPECT_EQ(ShowRequestFileLength(line), length) << line;
}

TEST(ShowRequests, TheFileArrivesByteForByteAndABadRequestIsNotAnswered)
{
    TempDir folder;
    const QByteArray path = QFile::encodeName(folder.file(QStringLiteral("q.sock")));
    const int listener = ListenForShowRequests(path);
    ASSERT_GE(listener, 0);
    // Quotes and UTF-8, then an invalid UTF-8 byte with a newline, then a name of exactly the
    // longest length.
    const QByteArray files[] = {"/art/caf\xc3\xa9 \"x\".png", "/art/\xff\nline.png",
                                QByteArray(kShowRequestFileLimit - 1, 'b').prepend('/')};
    for (const QByteArray& file : files) {
        bool answered = false;
        std::thread second([&] { answered = SendShowRequest(path, file); });
        ASSERT_TRUE(WaitReadable(listener, 5000));
        // Filled beforehand, so that a call which returns true without setting the name would show
        // up.
        QByteArray got = "left over";
        EXPECT_TRUE(TakeShowRequest(listener, &got));
        second.join();
        EXPECT_TRUE(answered);
        EXPECT_EQ(got, file);
    }
    // A plain show request carries no file.
    {
        std::thread second([&] { RawShowRequest(path); });
        ASSERT_TRUE(WaitReadable(listener, 5000));
        // Here the old text must be cleared, since an empty name is what tells a plain request
        // from one with a file.
        QByteArray got = "left over";
        EXPECT_TRUE(TakeShowRequest(listener, &got));
        second.join();
        EXPECT_TRUE(got.isEmpty());
    }
    // The sender refuses what a request cannot carry, without asking.
    EXPECT_FALSE(SendShowRequest(path, QByteArray(kShowRequestFileLimit, 'c').prepend('/')));
    EXPECT_FALSE(SendShowRequest(path, "relative.png"));
    // No connection waits after either refused call, so the refusal happened before anything
    // reached the socket.
    EXPECT_FALSE(WaitReadable(listener, 100));
    // The window refuses a request that breaks the form, and answers none of them.
    const QByteArray bad[] = {
        "show 4096\n/" + QByteArray(4095, 'd'),
        QByteArray("show 4\n/a\0b", 11),
        "show 3\nabc",
        "show 05\n/abcd",
        "show 9\n/short",  // ends before its length
        "open\n",
    };
    // The first body is a slash and 4095 letters, 4096 bytes and one over the limit. The others
    // hold a NUL, a relative name, a length with a leading zero, too few bytes and an unknown
    // word.
    for (const QByteArray& request : bad) {
        // Neither 0 nor 1, so the check after join cannot pass on a value that the thread never
        // set.
        int answered = -1;
        std::thread second([&] { answered = RawShowRequest(path, request); });
        ASSERT_TRUE(WaitReadable(listener, 5000));
        QByteArray got = "left over";
        EXPECT_FALSE(TakeShowRequest(listener, &got)) << request.left(20).toStdString();
        second.join();
        EXPECT_EQ(answered, 0) << request.left(20).toStdString();
        // A refused request leaves the caller's name as it was, unlike a plain show, which empties
        // it.
        EXPECT_EQ(got, QByteArray("left over"));
    }
    StopListeningForShowRequests(listener, path);
}

// Connected as this user, sending nothing; -1 when the connection failed.
int SilentClient(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

TEST(ShowRequests, SilentClientsHoldUpNoRealSecondStart)
{
    TempDir folder;
    const QByteArray path = QFile::encodeName(folder.file(QStringLiteral("q.sock")));
    const int listener = ListenForShowRequests(path);
    ASSERT_GE(listener, 0);
    std::mutex lock;
    std::condition_variable changed;
    QList<QByteArray> taken;
    std::vector<int> silent;
    {
        // Each client may take ten seconds, far past the sender's three: only
        // clients served side by side let the real request through.
        ShowRequestServer server(listener, [&](const QByteArray& file, const ShowRequestServer::Handled& handled) {
            std::lock_guard<std::mutex> guard(lock);
            taken << file;
            changed.notify_all();
            handled();
        }, 10000);
        ASSERT_TRUE(server.Serving());
        for (int i = 0; i < 20; ++i) {
            silent.push_back(SilentClient(path));
            ASSERT_GE(silent.back(), 0);
        }
        EXPECT_TRUE(SendShowRequest(path, "/art/x.png", 3000));
        EXPECT_TRUE(SendShowRequest(path, {}, 3000));
        std::unique_lock<std::mutex> guard(lock);
        EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(5), [&] { return taken.size() == 2; }));
        EXPECT_EQ(taken, (QList<QByteArray>{"/art/x.png", {}}));
    }
    // The server's end ends every client still waiting, unanswered.
    for (const int fd : silent) {
        ASSERT_TRUE(WaitReadable(fd, 5000));
        char byte = 0;
        EXPECT_EQ(::read(fd, &byte, 1), 0);
        ::close(fd);
    }
    StopListeningForShowRequests(listener, path);
}

TEST(ShowRequests, TheSenderIsAnsweredOnceTheRequestIsHandled)
{
    TempDir folder;
    const QByteArray path = QFile::encodeName(folder.file(QStringLiteral("q.sock")));
    const int listener = ListenForShowRequests(path);
    ASSERT_GE(listener, 0);
    std::mutex lock;
    std::condition_variable changed;
    ShowRequestServer::Handled pending;
    {
        ShowRequestServer server(listener, [&](const QByteArray&, ShowRequestServer::Handled handled) {
            std::lock_guard<std::mutex> guard(lock);
            pending = std::move(handled);
            changed.notify_all();
        });
        ASSERT_TRUE(server.Serving());
        std::atomic<bool> answered{false};
        bool sent = false;
        std::thread second([&] {
            sent = SendShowRequest(path, {}, 5000);
            answered = true;
        });
        {
            std::unique_lock<std::mutex> guard(lock);
            ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(5), [&] { return bool(pending); }));
        }
        // Taken, not yet handled: a second start that ended now would leave
        // the window behind others.
        EXPECT_FALSE(answered.load());
        pending();
        second.join();
        EXPECT_TRUE(sent);
    }
    StopListeningForShowRequests(listener, path);
}

TEST(ShowRequests, AStaleSocketIsReplacedAndAnythingElseIsLeftAlone)
{
    TempDir folder;
    const QByteArray path = QFile::encodeName(folder.file(QStringLiteral("q.sock")));
    const int first = ListenForShowRequests(path);
    ASSERT_GE(first, 0);
    ::close(first);  // a copy that died: its name stays behind
    // Closing a Unix socket does not remove its name, so the second listen really meets a leftover
    // socket file.
    ASSERT_TRUE(S_ISSOCK(ModeOf(path)));
    const int second = ListenForShowRequests(path);
    EXPECT_GE(second, 0);
    StopListeningForShowRequests(second, path);

    const QString file = folder.file(QStringLiteral("plain"));
    quorvel::test::WriteFile(file, "keep");
    // An ordinary file in the way is an error and keeps its content. Only a socket may be
    // replaced.
    EXPECT_EQ(ListenForShowRequests(QFile::encodeName(file)), -1);
    EXPECT_EQ(quorvel::test::ReadFile(file), QByteArray("keep"));
    // A name longer than a socket address holds.
    EXPECT_EQ(ListenForShowRequests(QByteArray(200, 'x').prepend('/')), -1);
}

// A second start asks only a socket of ours at the name itself, in a private
// folder of ours: in a folder that others may enter, or behind a link, it
// could be anyone's stand-in.
TEST(ShowRequests, OnlyOurSocketInOurPrivateFolderIsAsked)
{
    TempDir folder;
    const QByteArray folderPath = QFile::encodeName(folder.path());
    const QByteArray path = QFile::encodeName(folder.file(QStringLiteral("q.sock")));
    const int listener = ListenForShowRequests(path);
    ASSERT_GE(listener, 0);
    TempDir other;
    const QByteArray link = QFile::encodeName(other.file(QStringLiteral("q.sock")));
    ASSERT_EQ(::symlink(path.constData(), link.constData()), 0);
    struct Case {
        const char* what;
        QByteArray asked;
        mode_t folderMode;
    };
    const Case cases[] = {
        {"the folder open to others", path, 0755},
        {"a link to the socket", link, 0700},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(folderPath.constData(), c.folderMode), 0);
        EXPECT_FALSE(SendShowRequest(c.asked, {}, 500)) << c.what;
        const bool connected = WaitReadable(listener, 100);
        EXPECT_FALSE(connected) << c.what << ": it connected";
        if (connected) TakeShowRequest(listener);  // the next case starts with none waiting
    }
    ASSERT_EQ(::chmod(folderPath.constData(), 0700), 0);
    bool answered = false;
    std::thread second([&] { answered = SendShowRequest(path); });
    ASSERT_TRUE(WaitReadable(listener, 5000));
    EXPECT_TRUE(TakeShowRequest(listener));
    second.join();
    EXPECT_TRUE(answered);
    StopListeningForShowRequests(listener, path);
}

TEST(ShowRequests, AnotherUserIsRefusedOnBothEnds)
{
    // Switching to another uid and giving the socket away with chown both need root.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    constexpr uid_t other = 65534;  // nobody
    TempDir folder;
    // Opened up on purpose, so that the credential check is what refuses.
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    const QByteArray path = QFile::encodeName(folder.file(QStringLiteral("q.sock")));
    const int listener = ListenForShowRequests(path);
    ASSERT_GE(listener, 0);
    ::chmod(path.constData(), 0666);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Status 2 means the switch failed, so it cannot pass for an unanswered request, which
        // is 0. _exit keeps the child from running the exit handlers and static destructors it
        // copied from the test program.
        if (::setgid(other) != 0 || ::setuid(other) != 0) ::_exit(2);
        ::_exit(RawShowRequest(path));
    }
    ASSERT_TRUE(WaitReadable(listener, 5000));
    // The connection itself gets through, as the wait above shows, and is turned down only when it
    // is taken.
    EXPECT_FALSE(TakeShowRequest(listener));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's request was answered";

    // A socket that belongs to another user is never asked.
    ASSERT_EQ(::chown(path.constData(), other, other), 0);
    EXPECT_FALSE(SendShowRequest(path, {}, 500));
    // The listener still works and only the owner of the name has changed, so the quiet here means
    // that the sender gave up without connecting.
    EXPECT_FALSE(WaitReadable(listener, 100));
    StopListeningForShowRequests(listener, path);
}
