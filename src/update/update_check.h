#pragma once
// Asking the vendor's site for the newest version code. Returns results only:
// the window face decides what to show.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvel {

struct HttpLimits {
    int connectMs = 10000;  // ours: the connection attempt itself
    int replyMs = 10000;    // after the request is sent
    int pollMs = 20;
    int cancelFd = -1;  // when it turns readable (a termination signal's pipe), the check ends at once
};

// The first three characters of the reply's body, trimmed of blanks; empty on
// any failure, including a status line that is not 2xx.
QString HttpGetBodyStart(const QString& url, const QString& agent, const HttpLimits& limits = {});

// Where the reply's bytes come from: the socket, or bytes in memory (tests, fuzzing).
class ReplySource {
public:
    virtual ~ReplySource() = default;
    // Waits up to pollMs for data; true when a read would not block.
    virtual bool WaitReadable(int pollMs) = 0;
    // Bytes read, 0 at the end, -1 on error, -2 when nothing is there yet.
    virtual long ReadSome(char* buffer, std::size_t size) = 0;
};

// Reads a reply from the source up to its buffer's size or the reply deadline,
// and gives what HttpGetBodyStart gives for it.
QString ReadReplyBodyStart(ReplySource& source, const HttpLimits& limits);

// The request exactly as it goes over the wire.
std::string BuildHttpRequest(const QString& host, const QString& path, const QString& agent);

// Leading blanks and tabs, an optional sign, decimal digits ("$" reads hexadecimal); 0 without digits.
int64_t UpdateValue(const QString& text);

enum class UpdateAnswer { ConnectionProblem, NoUpdate, NewUpdate };
UpdateAnswer ClassifyUpdateValue(int64_t value, int ownVersionCode);

// The whole exchange for the version check of this build.
UpdateAnswer QueryUpdate(const HttpLimits& limits = {});

// The update file's address; QUORVEL_UPDATE_URL replaces it.
QString UpdateFileUrl();

// Days between automatic checks, -1 for never.
int UpdateIntervalDays(int updateRange);
// Whether now is later than the stored date plus the interval (calendar days).
// Both are seconds since 1970-01-01 00:00:00 local time.
bool UpdateCheckDue(int updateRange, int64_t updateDate, int64_t now);

}  // namespace quorvel
