// The update exchange against loopback servers of the test's own.

#include "update/update_check.h"

#include "gui/commands.h"

#include "loopback_server.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorvel;
using quorvel::test::LoopbackServer;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// There is no Content-Length, so only the closing of the connection marks the end of the body. The
// tests with an idling server depend on this.
std::string Ok(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
}

// The whole request is compared as one string, so the order of the headers, the line ends,
// HTTP/1.0 and a Host line without a port are all fixed by it.
TEST(UpdateCheck, RequestIsByteForByteTheFixedOne)
{
    LoopbackServer server(Ok("251"));
    const QString text = HttpGetBodyStart(Q(server.Url()), QStringLiteral("Tavrolin PNG to DDS 2.5"));
    EXPECT_EQ(text, QStringLiteral("251"));
    EXPECT_EQ(server.Request(),
              "GET /files/quorvel.dat HTTP/1.0\r\n"
              "Host: 127.0.0.1\r\n"
              "Accept: */*\r\n"
              "User-Agent: Tavrolin PNG to DDS 2.5\r\n"
              "Connection: close\r\n\r\n");
}

TEST(UpdateCheck, EmptyAgentSendsTheStockOne)
{
    LoopbackServer server(Ok("1"));
    HttpGetBodyStart(Q(server.Url("/a/b")), QString());
    EXPECT_EQ(server.Request(),
              "GET /a/b HTTP/1.0\r\nHost: 127.0.0.1\r\nAccept: */*\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; en)\r\n"
              "Connection: close\r\n\r\n");
}

// A raw reply, the text HttpGetBodyStart must return for it, and the answer that text leads to
// when the running version is 250.
struct ReplyCase {
    const char* name;
    std::string reply;
    const char* text;
    UpdateAnswer answer;
};

TEST(UpdateCheck, EveryReplyKindGivesItsAnswer)
{
    // The text is at most three characters, cut after leading blanks are dropped: "  251  " gives
    // "251", and "1000" gives "100", which is below 250 and so no update. Line breaks are not
    // dropped, so "\r\n251" gives "\r\n2", which reads as 0. Values of 0 or less count as a
    // connection problem. "$FF" reads as 255 and is newer. A status other than 200 or a missing
    // empty line gives no text, yet a reply without a status line is accepted.
    const std::vector<ReplyCase> cases = {
        {"newer", Ok("251\r\n"), "251", UpdateAnswer::NewUpdate},
        {"same", Ok("250"), "250", UpdateAnswer::NoUpdate},
        {"older", Ok("099"), "099", UpdateAnswer::NoUpdate},
        {"four digits cut", Ok("1000"), "100", UpdateAnswer::NoUpdate},
        {"blanks trimmed", Ok("  251  "), "251", UpdateAnswer::NewUpdate},
        {"zero", Ok("0"), "0", UpdateAnswer::ConnectionProblem},
        {"letters", Ok("abc"), "abc", UpdateAnswer::ConnectionProblem},
        {"empty body", Ok(""), "", UpdateAnswer::ConnectionProblem},
        {"leading line break", Ok("\r\n251"), "\r\n2", UpdateAnswer::ConnectionProblem},
        {"negative", Ok("-5"), "-5", UpdateAnswer::ConnectionProblem},
        {"hexadecimal", Ok("$FF"), "$FF", UpdateAnswer::NewUpdate},
        {"not found page", "HTTP/1.1 404 Not Found\r\n\r\n404 page", "", UpdateAnswer::ConnectionProblem},
        {"server error", "HTTP/1.0 500 Oops\r\n\r\n999", "", UpdateAnswer::ConnectionProblem},
        {"no status line", "X: y\r\n\r\n251", "251", UpdateAnswer::NewUpdate},
        {"no empty line", "HTTP/1.0 200 OK\r\n251", "", UpdateAnswer::ConnectionProblem},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.reply);
        const QString text = HttpGetBodyStart(Q(server.Url()), QStringLiteral("agent"));
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        // Runs the three steps in a row: the text becomes a number, and the number is compared
        // with 250.
        EXPECT_EQ(ClassifyUpdateValue(UpdateValue(text), 250), c.answer);
    }
}

// A reply may arrive over several reads, so the client must go on reading after the first one.
TEST(UpdateCheck, PiecesOfAReplyAreJoined)
{
    LoopbackServer server(Ok("251"), LoopbackServer::Behaviour::ReplyInPieces);
    EXPECT_EQ(HttpGetBodyStart(Q(server.Url()), QStringLiteral("a")), QStringLiteral("251"));
}

TEST(UpdateCheck, SilentServerEndsAtTheDeadline)
{
    // The server accepts the connection but sends nothing, so the connect limit is no help and
    // only the reply limit can end the wait.
    LoopbackServer server("", LoopbackServer::Behaviour::AcceptAndIdle);
    HttpLimits limits;
    limits.replyMs = 300;  // the product waits 10 s; the rule is the same
    EXPECT_EQ(HttpGetBodyStart(Q(server.Url()), QStringLiteral("a"), limits), QString());
}

TEST(UpdateCheck, ServerThatAnswersAndIdlesIsReadAtTheDeadline)
{
    // The reply is complete but the connection stays open, so the client can't tell that the body
    // has ended. What has arrived by the deadline must still be returned, not thrown away.
    LoopbackServer server(Ok("251"), LoopbackServer::Behaviour::ReplyThenIdle);
    HttpLimits limits;
    limits.replyMs = 300;
    EXPECT_EQ(HttpGetBodyStart(Q(server.Url()), QStringLiteral("a"), limits), QStringLiteral("251"));
}

TEST(UpdateCheck, ReadableCancelDescriptorEndsTheWaitAtOnce)
{
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // The byte is written before the call, so the descriptor is readable from the start and the
    // wait must end without any other thread.
    ASSERT_EQ(::write(pipe[1], "x", 1), 1);
    LoopbackServer server("", LoopbackServer::Behaviour::AcceptAndIdle);
    HttpLimits limits;
    limits.cancelFd = pipe[0];
    // The server would keep it waiting the whole 10 s of the reply limit.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpGetBodyStart(Q(server.Url()), QStringLiteral("a"), limits), QString());
    // Five seconds lies well below the ten of the reply limit, so the test can't pass by running
    // into that limit, and it still leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ::close(pipe[0]);
    ::close(pipe[1]);
}

TEST(UpdateCheck, UnreachableOrMalformedAddressesFailAtOnce)
{
    // A port nothing listens on: bind one, close it, connect to it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the kernel choose a free one; getsockname then reads back which
    // it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    const QString closedPort = QStringLiteral("http://127.0.0.1:%1/x").arg(ntohs(addr.sin_port));
    // An empty address, one without a scheme, one without a host, and a port that refuses the
    // connection all give the same empty text.
    for (const QString& url : {QString(), QStringLiteral("no host at all"), QStringLiteral("http:///x"), closedPort}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(HttpGetBodyStart(url, QStringLiteral("a")), QString());
    }
}

TEST(UpdateCheck, Ipv6LiteralIsSentBracketed)
{
    // The host goes in without brackets and must come out with them. Testing the builder directly
    // keeps this part running on machines without IPv6.
    EXPECT_NE(BuildHttpRequest(QStringLiteral("::1"), QStringLiteral("/x"), QStringLiteral("a")).find("\r\nHost: [::1]\r\n"),
              std::string::npos);
    LoopbackServer server(Ok("251"), LoopbackServer::Behaviour::Reply, AF_INET6);
    if (!server.Listening()) GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_EQ(HttpGetBodyStart(Q(server.Url("/x")), QStringLiteral("a")), QStringLiteral("251"));
    EXPECT_EQ(server.Request(), "GET /x HTTP/1.0\r\nHost: [::1]\r\nAccept: */*\r\nUser-Agent: a\r\nConnection: close\r\n\r\n");
}

TEST(UpdateCheck, OnlyHttpAddressesAreAsked)
{
    // Both spellings of https are tried because the scheme is compared without regard to case, and
    // "x-http" shows that merely ending in http is not enough.
    for (const char* scheme : {"https", "HTTPS", "ftp", "gopher", "file", "x-http"}) {
        SCOPED_TRACE(scheme);
        LoopbackServer server(Ok("251"));
        // Swaps the four letters of "http" at the start; the rest still points at the live server,
        // so a client that ignored the scheme would reach it.
        const QString url = Q(server.Url()).replace(0, 4, QString::fromLatin1(scheme));
        EXPECT_EQ(HttpGetBodyStart(url, QStringLiteral("a")), QString());
        // Stopped first, so that the answer to Served() can no longer change. An empty text alone
        // would not show that no request was made.
        server.Stop();
        EXPECT_FALSE(server.Served());
    }
    LoopbackServer server(Ok("251"));
    EXPECT_EQ(HttpGetBodyStart(Q(server.Url()).replace(0, 4, QStringLiteral("HTTP")), QStringLiteral("a")), QStringLiteral("251"));
}

// In a child with namespaces of its own: a resolv.conf naming a nameserver on
// loopback that takes every question and answers none, with long timeouts.
// Exit codes: 0 the check ended within the bound, 1 it ended late, 77 no namespaces here.
int LookupAgainstSilentNameserver(int connectMs, int boundMs)
{
    // Read before unshare, because in a new user namespace without a mapping these calls no longer
    // return the outer ids.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // The new user namespace gives the process the rights it needs for the mount and network steps
    // below without being root outside.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) return 77;
    // Writes the text in a single call, as the kernel accepts only one write to a map file; a
    // short write counts as failure.
    auto put = [](const char* file, const std::string& text) {
        const int fd = ::open(file, O_WRONLY);
        const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) ::close(fd);
        return ok;
    };
    // The order matters: an unprivileged process may write gid_map only after setgroups is denied.
    // A map of "0 1000 1" makes outer user 1000 appear as 0 inside, for one id.
    if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return 77;
    ifreq lo{};
    std::strcpy(lo.ifr_name, "lo");
    lo.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (::ioctl(control, SIOCSIFFLAGS, &lo) != 0) return 77;
    // Bound but never read, so questions are taken in and stay unanswered. With nothing on port 53
    // the kernel would report the port as unreachable, and the lookup could fail at once without
    // testing the limit.
    const int nameserver = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(53);
    if (::bind(nameserver, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 77;
    // A writable array, because mkstemp puts the chosen name in place of the X characters.
    char conf[] = "/tmp/quorvel-resolv-XXXXXX";
    const int fd = ::mkstemp(conf);
    // Two attempts of 30 seconds each make the resolver wait about 60 seconds, far beyond the
    // bound.
    const std::string text = "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n";
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 77;
    ::close(fd);
    // Mounts are made private first, so that the replaced resolv.conf stays within this namespace.
    // The bind mount keeps the file usable after its name in /tmp is removed.
    const bool mounted = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::mount(conf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    ::unlink(conf);
    if (!mounted) return 77;

    HttpLimits limits;
    limits.connectMs = connectMs;
    const auto start = std::chrono::steady_clock::now();
    const QString text2 = HttpGetBodyStart(QStringLiteral("http://updates.quorvel-test.example/x"), QStringLiteral("a"), limits);
    const auto took = std::chrono::steady_clock::now() - start;
    // Both conditions are needed: an empty text shows the lookup gave nothing, and the time shows
    // that the limit ended it.
    return text2.isEmpty() && took < std::chrono::milliseconds(boundMs) ? 0 : 1;
}

TEST(UpdateCheck, NameLookupEndsAtTheConnectLimit)
{
    // The resolver alone would wait a minute; the check's own limit is half a
    // second, and the bound is loose so a loaded machine cannot fail it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it neither goes on with the remaining tests nor runs exit
    // handlers copied from the parent. The limit is 500 ms and the bound 8000 ms; the alarm at 20
    // s lies beyond both, so a late end can still be reported as 1.
    if (child == 0) {
        ::alarm(20);  // a check that never ends dies here instead of hanging the suite
        ::_exit(LookupAgainstSilentNameserver(500, 8000));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only the code 77 skips the test; a child ended by the alarm fails the next check, which
    // names the signal.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no user namespaces here";
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

TEST(UpdateCheck, ValueReading)
{
    // Spaces and tabs in front are skipped, then come an optional sign and an optional "$" for
    // hexadecimal: "-$a" is -10. Reading stops at the first character that is no digit, so "12x"
    // is 12 and "0x1" is 0. Without digits the value is 0, and a line break in front is not
    // skipped.
    const std::vector<std::pair<const char*, int64_t>> cases = {
        {"251", 251}, {" \t25", 25}, {"+12", 12}, {"-5", -5}, {"$1F", 31}, {"-$a", -10},
        {"12x", 12}, {"x12", 0}, {"", 0}, {"$", 0}, {"\r\n2", 0}, {"0x1", 0},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(UpdateValue(QString::fromLatin1(text)), value);
    }
}

TEST(UpdateCheck, AddressesAndOverride)
{
    ::unsetenv("QUORVEL_UPDATE_URL");
    // The variable is cleared before this check and again after the override, so neither the
    // caller's environment nor a later test is affected.
    EXPECT_EQ(UpdateFileUrl(), QStringLiteral("http://www.tavrolin.example/files/quorvel.dat"));
    ::setenv("QUORVEL_UPDATE_URL", "http://127.0.0.1:9/files/quorvel.dat", 1);
    EXPECT_EQ(UpdateFileUrl(), QStringLiteral("http://127.0.0.1:9/files/quorvel.dat"));
    ::unsetenv("QUORVEL_UPDATE_URL");
    EXPECT_EQ(HomepageAddress(), QStringLiteral("https://www.tavrolin.example/quorvel/"));
}

TEST(UpdateSchedule, IntervalsAndCalendarDays)
{
    // Ranges outside 0 to 5 fall back to 30 days, the same as range 2. The -1 of range 5 means
    // that a check is never due, as the 10000 days below show.
    const std::vector<std::pair<int, int>> intervals = {{0, 1}, {1, 7}, {2, 30}, {3, 90}, {4, 180}, {5, -1}, {6, 30}, {-1, 30}};
    for (const auto& [range, days] : intervals) EXPECT_EQ(UpdateIntervalDays(range), days) << range;

    const int64_t day = 86400;
    // Times are built in UTC, so the results don't depend on the time zone or clock changes of the
    // machine.
    const int64_t stored = QDateTime(QDate(2026, 1, 31), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    EXPECT_TRUE(UpdateCheckDue(1, stored, stored + 8 * day));
    EXPECT_FALSE(UpdateCheckDue(1, stored, stored + 7 * day));  // "later than", not "at"
    EXPECT_TRUE(UpdateCheckDue(1, stored, stored + 7 * day + 1));
    EXPECT_FALSE(UpdateCheckDue(5, stored, stored + 10000 * day));
    EXPECT_FALSE(UpdateCheckDue(0, stored, stored));
    // 30 calendar days from 31 January end on 2 March 2026.
    const int64_t march2 = QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    EXPECT_FALSE(UpdateCheckDue(2, stored, march2));
    EXPECT_TRUE(UpdateCheckDue(2, stored, march2 + 1));
}

}  // namespace
