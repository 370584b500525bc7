// The update exchange against loopback servers of the test's own.

#include "update/update_check.h"

#include "gui/commands.h"

#include "loopback_server.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorvel;
using quorvel::test::LoopbackServer;

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Ok(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
}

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

struct ReplyCase {
    const char* name;
    std::string reply;
    const char* text;
    UpdateAnswer answer;
};

TEST(UpdateCheck, EveryReplyKindGivesItsAnswer)
{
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
        EXPECT_EQ(ClassifyUpdateValue(UpdateValue(text), 250), c.answer);
    }
}

TEST(UpdateCheck, PiecesOfAReplyAreJoined)
{
    LoopbackServer server(Ok("251"), LoopbackServer::Behaviour::ReplyInPieces);
    EXPECT_EQ(HttpGetBodyStart(Q(server.Url()), QStringLiteral("a")), QStringLiteral("251"));
}

TEST(UpdateCheck, SilentServerEndsAtTheDeadline)
{
    LoopbackServer server("", LoopbackServer::Behaviour::AcceptAndIdle);
    HttpLimits limits;
    limits.replyMs = 300;  // the product waits 10 s; the rule is the same
    EXPECT_EQ(HttpGetBodyStart(Q(server.Url()), QStringLiteral("a"), limits), QString());
}

TEST(UpdateCheck, ServerThatAnswersAndIdlesIsReadAtTheDeadline)
{
    LoopbackServer server(Ok("251"), LoopbackServer::Behaviour::ReplyThenIdle);
    HttpLimits limits;
    limits.replyMs = 300;
    EXPECT_EQ(HttpGetBodyStart(Q(server.Url()), QStringLiteral("a"), limits), QStringLiteral("251"));
}

TEST(UpdateCheck, UnreachableOrMalformedAddressesFailAtOnce)
{
    // A port nothing listens on: bind one, close it, connect to it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    const QString closedPort = QStringLiteral("http://127.0.0.1:%1/x").arg(ntohs(addr.sin_port));
    for (const QString& url : {QString(), QStringLiteral("no host at all"), QStringLiteral("http:///x"), closedPort}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(HttpGetBodyStart(url, QStringLiteral("a")), QString());
    }
}

TEST(UpdateCheck, ValueReading)
{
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
    EXPECT_EQ(UpdateFileUrl(), QStringLiteral("http://www.tavrolin.example/files/quorvel.dat"));
    ::setenv("QUORVEL_UPDATE_URL", "http://127.0.0.1:9/files/quorvel.dat", 1);
    EXPECT_EQ(UpdateFileUrl(), QStringLiteral("http://127.0.0.1:9/files/quorvel.dat"));
    ::unsetenv("QUORVEL_UPDATE_URL");
    EXPECT_EQ(HomepageAddress(), QStringLiteral("https://www.tavrolin.example/quorvel/"));
}

TEST(UpdateSchedule, IntervalsAndCalendarDays)
{
    const std::vector<std::pair<int, int>> intervals = {{0, 1}, {1, 7}, {2, 30}, {3, 90}, {4, 180}, {5, -1}, {6, 30}, {-1, 30}};
    for (const auto& [range, days] : intervals) EXPECT_EQ(UpdateIntervalDays(range), days) << range;

    const int64_t day = 86400;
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
