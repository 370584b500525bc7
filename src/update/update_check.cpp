/*
 * Fetches a small file over plain HTTP and turns the start of its body into a verdict on the
 * running version. Text flows one way: the body is cut to at most three characters, those are
 * parsed to a number, and the number is ranked against the program's own version code. Failures on
 * the way collapse to an empty string, which parses to 0 and so comes out as a connection problem.
 * A separate pair of functions decides from a stored date whether a check is due.
 */
#include "update/update_check.h"

#include "core/identity.h"
#include "platform/tcp_client.h"

#include <QDateTime>
#include <QUrl>

#include <cstdlib>
#include <vector>

namespace quorvel {

namespace {

constexpr std::size_t ReplyBufferSize = 2048;
constexpr const char* DefaultAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; en)";
constexpr const char* DefaultUpdateUrl = "http://www.tavrolin.example/files/quorvel.dat";

// Only a reply that names its status is judged by it; a bare body is read as it comes.
bool StatusRefuses(const QString& reply)
{
    if (!reply.startsWith(QLatin1String("HTTP/"))) return false;
    // In "HTTP/1.0 404 Not Found" the blank is at 8 and the character at 9 is '4', so the reply is
    // refused. A status line with no blank, or with nothing after it, is refused too.
    const int space = reply.indexOf(QLatin1Char(' '));
    return space < 0 || space + 1 >= reply.size() || reply.at(space + 1) != QLatin1Char('2');
}

QString TrimBlanks(const QString& text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

class SocketSource : public ReplySource {
public:
    explicit SocketSource(TcpClient& socket) : socket_(socket) {}
    bool WaitReadable(int pollMs) override { return socket_.WaitReadable(pollMs); }
    long ReadSome(char* buffer, std::size_t size) override { return socket_.ReadSome(buffer, size); }

private:
    // Borrowed, so the socket must outlive this object.
    TcpClient& socket_;
};

}  // namespace

std::string BuildHttpRequest(const QString& host, const QString& path, const QString& agent)
{
    std::string request = "GET ";
    request += path.toLocal8Bit().toStdString();
    // Version 1.0 keeps a server from answering in chunks, whose size lines would stand before the
    // body text.
    request += " HTTP/1.0\r\n";
    request += "Host: ";
    // An IPv6 literal is bracketed here as in the address, or its colons read as a port.
    const bool literalV6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
    if (literalV6) request += '[';
    request += host.toLocal8Bit().toStdString();
    if (literalV6) request += ']';
    request += "\r\n";
    request += "Accept: */*\r\n";
    request += "User-Agent: ";
    request += (agent.isEmpty() ? QString::fromLatin1(DefaultAgent) : agent).toLocal8Bit().toStdString();
    request += "\r\n";
    request += "Connection: close\r\n\r\n";
    return request;
}

QString HttpGetBodyStart(const QString& url, const QString& agent, const HttpLimits& limits)
{
    if (url.isEmpty()) return {};
    const QUrl parsed(url, QUrl::StrictMode);
    const QString host = parsed.host(QUrl::FullyEncoded);
    if (!parsed.isValid() || host.isEmpty()) return {};
    // The request below is plain HTTP; any other scheme would be answered in the wrong tongue.
    if (parsed.scheme() != QLatin1String("http")) return {};
    QString path = parsed.path(QUrl::FullyEncoded);
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    // Leading slashes collapse to one: an empty path becomes "/" and "//a" becomes "/a".
    path.prepend(QLatin1Char('/'));
    const int port = parsed.port(80);

    using Clock = TcpClient::Clock;
    TcpClient socket;
    // One deadline covers both connecting and sending; the reply gets its own.
    const auto connectDeadline = Clock::now() + std::chrono::milliseconds(limits.connectMs);
    if (!socket.Connect(host.toStdString(), port, connectDeadline, limits.cancelFd)) return {};
    if (!socket.SendAll(BuildHttpRequest(host, path, agent), connectDeadline)) return {};

    SocketSource source(socket);
    return ReadReplyBodyStart(source, limits);
}

QString ReadReplyBodyStart(ReplySource& source, const HttpLimits& limits)
{
    std::vector<char> buffer;
    try {
        buffer.assign(ReplyBufferSize, '\0');
    } catch (const std::bad_alloc&) {
        return {};
    }

    // Pieces are joined up to the buffer's size; the wait ends at one deadline
    // whatever the server does.
    using Clock = TcpClient::Clock;
    const auto replyDeadline = Clock::now() + std::chrono::milliseconds(limits.replyMs);
    std::size_t filled = 0;
    bool finished = false;
    while (!finished) {
        if (source.WaitReadable(limits.pollMs)) {
            for (;;) {
                // The size asked for is never 0, because a full buffer ends the loop first; a read
                // of 0 bytes would otherwise look like the end of the reply.
                const long n = source.ReadSome(buffer.data() + filled, ReplyBufferSize - filled);
                if (n == -2) break;
                // End and error both stop the reading, yet what has arrived by then is still
                // judged below.
                if (n <= 0) {
                    finished = true;
                    break;
                }
                filled += static_cast<std::size_t>(n);
                if (filled == ReplyBufferSize) {
                    finished = true;
                    break;
                }
            }
        }
        if (!finished && Clock::now() > replyDeadline) finished = true;
        // Checked after each pass, even the last, so a cancel also discards a reply that is
        // already complete.
        if (TcpClient::Readable(limits.cancelFd)) return {};
    }

    std::size_t length = 0;
    while (length < filled && buffer[length] != '\0') ++length;
    const QString reply = QString::fromLatin1(buffer.data(), static_cast<qsizetype>(length));
    if (StatusRefuses(reply)) return {};
    // The body is what follows the first blank line, up to the next one. Headers that fill the
    // whole buffer leave no second field, and the result is empty.
    const QStringList fields = reply.split(QLatin1String("\r\n\r\n"));
    if (fields.size() < 2) return {};
    // Trimming comes before the cut, so blanks don't use up the three characters: " 1234" gives
    // "123". A body of "12" and a line break gives "12" and a carriage return, at which
    // UpdateValue stops.
    return TrimBlanks(fields.at(1)).left(3);
}

int64_t UpdateValue(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t'))) ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    }
    // Fifteen hexadecimal digits reach at most 2^60 - 1, so neither the sum nor the negation can
    // overflow. "$1F" gives 1 * 16 + 15 = 31.
    int64_t value = 0;
    // The text holds at most a few characters; the cap keeps a longer one defined.
    for (int digits = 0; i < n && digits < 15; ++i, ++digits) {
        const char16_t c = text.at(i).unicode();
        int d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else break;
        value = value * base + d;
    }
    return negative ? -value : value;
}

UpdateAnswer ClassifyUpdateValue(int64_t value, int ownVersionCode)
{
    // Below 1 is no version at all: a "-5" body is as broken as an empty one.
    if (value < 1) return UpdateAnswer::ConnectionProblem;
    if (value <= ownVersionCode) return UpdateAnswer::NoUpdate;
    return UpdateAnswer::NewUpdate;
}

UpdateAnswer QueryUpdate(const HttpLimits& limits)
{
    const QString text = HttpGetBodyStart(UpdateFileUrl(), BuildTitleText(), limits);
    return ClassifyUpdateValue(UpdateValue(text), VersionCode);
}

QString UpdateFileUrl()
{
    const QByteArray overridden = qgetenv("QUORVEL_UPDATE_URL");
    if (!overridden.isEmpty()) return QString::fromLocal8Bit(overridden);
    return QString::fromLatin1(DefaultUpdateUrl);
}

int UpdateIntervalDays(int updateRange)
{
    switch (updateRange) {
    case 0: return 1;
    case 1: return 7;
    case 2: return 30;
    case 3: return 90;
    case 4: return 180;
    case 5: return -1;
    default: return 30;
    }
}

bool UpdateCheckDue(int updateRange, int64_t updateDate, int64_t now)
{
    const int days = UpdateIntervalDays(updateRange);
    if (days < 0) return false;
    // The stored seconds are a local wall clock; UTC arithmetic keeps it a wall clock.
    const QDateTime due = QDateTime::fromSecsSinceEpoch(updateDate, Qt::UTC).addDays(days);
    // Seven days from second 0 fall due at 604800; at exactly that second the answer is still
    // false, one second later it is true.
    return now > due.toSecsSinceEpoch();
}

}  // namespace quorvel
