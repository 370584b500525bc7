// The socket beside the lock on which a running window hears a second start:
// private to the user, answered only for our own user, a stale one replaced.

#include "platform/instance_guard.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::TempDir;

namespace {

bool WaitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

mode_t ModeOf(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode : 0;
}

// Connects as whoever runs this and sends a show request; 1 when it was answered.
int RawShowRequest(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    [[maybe_unused]] ssize_t sent = ::send(fd, "show\n", 5, MSG_NOSIGNAL);
    char answer[8] = {};
    pollfd p{fd, POLLIN, 0};
    const bool answered = ::poll(&p, 1, 3000) == 1 && ::read(fd, answer, sizeof answer) == 3 &&
                          std::memcmp(answer, "ok\n", 3) == 0;
    ::close(fd);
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
    std::thread second([&] { answered = SendShowRequest(path); });
    ASSERT_TRUE(WaitReadable(listener, 5000));
    EXPECT_TRUE(TakeShowRequest(listener));
    second.join();
    EXPECT_TRUE(answered);
    // Nothing waiting: nothing taken.
    EXPECT_FALSE(TakeShowRequest(listener));
    StopListeningForShowRequests(listener, path);
    EXPECT_EQ(ModeOf(path), 0u);
    // Nobody listening: the second start is told no.
    EXPECT_FALSE(SendShowRequest(path, 500));
}

TEST(ShowRequests, AStaleSocketIsReplacedAndAnythingElseIsLeftAlone)
{
    TempDir folder;
    const QByteArray path = QFile::encodeName(folder.file(QStringLiteral("q.sock")));
    const int first = ListenForShowRequests(path);
    ASSERT_GE(first, 0);
    ::close(first);  // a copy that died: its name stays behind
    ASSERT_TRUE(S_ISSOCK(ModeOf(path)));
    const int second = ListenForShowRequests(path);
    EXPECT_GE(second, 0);
    StopListeningForShowRequests(second, path);

    const QString file = folder.file(QStringLiteral("plain"));
    quorvel::test::WriteFile(file, "keep");
    EXPECT_EQ(ListenForShowRequests(QFile::encodeName(file)), -1);
    EXPECT_EQ(quorvel::test::ReadFile(file), QByteArray("keep"));
    // A name longer than a socket address holds.
    EXPECT_EQ(ListenForShowRequests(QByteArray(200, 'x').prepend('/')), -1);
}

TEST(ShowRequests, AnotherUserIsRefusedOnBothEnds)
{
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
        if (::setgid(other) != 0 || ::setuid(other) != 0) ::_exit(2);
        ::_exit(RawShowRequest(path));
    }
    ASSERT_TRUE(WaitReadable(listener, 5000));
    EXPECT_FALSE(TakeShowRequest(listener));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's request was answered";

    // A socket that belongs to another user is never asked.
    ASSERT_EQ(::chown(path.constData(), other, other), 0);
    EXPECT_FALSE(SendShowRequest(path, 500));
    EXPECT_FALSE(WaitReadable(listener, 100));
    StopListeningForShowRequests(listener, path);
}
