#pragma once
// What a batch says of its files: the line on stderr for each failure, and the
// report file, one JSON line per file and a summary.

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

struct BatchFile;
struct BatchRun;

// JSON Lines, written per line so that a reader sees every finished file.
// Names are valid UTF-8 in it: a name that is no UTF-8 is shown with U+FFFD,
// and "input_bytes" / "output_bytes" hold its exact bytes in base64.
class ReportFile {
public:
    ReportFile() = default;
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    // Empty when open, else why not. A file, a character device (/dev/null) or
    // a pipe somebody reads; opening never waits for a FIFO's reader.
    QString Open(const QString& path, const QString& given);
    void Write(const QJsonObject& object);
    void File(const BatchFile& f);
    // The last of it reaches the file (or not); false when any line did not.
    bool Close();
    std::function<void()> beforeLine;  // clears the progress line
    QJsonObject stamp;  // put in every line: host, version, digest
private:
    void Fail(int why);
    int fd_ = -1;
    bool failed_ = false;
    QString given_;
};

// What a batch counts of its files.
struct BatchTally {
    int failed = 0;
    int skipped = 0;
    int converted = 0;
};

// Opens the report asked for (not with --dry-run); the bad usage when it
// cannot be written there.
std::optional<QString> OpenRunReport(BatchRun& run);
// A file that failed: its line on stderr, counted, reported.
void FailFile(BatchRun& run, const BatchFile& f);
// What is known before any file converts (names that gave no file, outputs
// that clash, up-to-date outputs) is said and reported; the rest is queued.
void ReportBeforehand(BatchRun& run);
// The summary line, and the report closed; false when the report is not whole.
bool WriteSummary(BatchRun& run);
// Why a file the run writes of its own (`what`: "report", "plan") cannot be
// at `path`: it would empty an input or be overwritten by an output; empty
// when it can. `given` is its name as given, for the message.
QString OwnFileClash(const QString& path, const QString& given, const std::vector<BatchFile>& files, bool outputsKnown,
                     const QString& what);

// --merge-reports: the summary of the reports of several batches (shards) on
// stdout, one JSON line. A file named in several lines counts once, by its
// last line; an output said converted or skipped that is not on disk counts
// as missing. 0 when none failed and none is missing, 1 when one did or is,
// 2 when a report cannot be read or holds a line that is no JSON object.
int MergeReports(const QString& program, const QStringList& reports);

}  // namespace quorvel
