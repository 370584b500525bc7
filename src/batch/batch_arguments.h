#pragma once
// The batch's command line: its own switches, the converter's options, the
// input names; and the converter's settings made from them.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace quorvel {

struct BatchRun;

struct BatchRequest {
    QStringList inputs;        // files and folders, as given
    QStringList optionParams;  // the converter's options, for ParseOptions
    bool recursive = false;
    bool help = false;
    bool version = false;
    bool quiet = false;
    int jobs = 0;               // -j: files at once; 0 = the cores this process may use
    uint64_t memoryBudget = 0;  // --memory in bytes; 0 = half of the available memory
    bool newer = false;
    bool dryRun = false;
    bool nullSeparated = false;  // -0: the list of --files-from is NUL-separated
    QString filesFrom;           // "-" for standard input
    QString reportFile;
    QString error;  // bad usage
    QString base;         // --base: outputs mirror the inputs' paths below it
    int shardIndex = 0;   // --shard=K/N: this run takes the files of part K
    int shardCount = 0;   // N; 0 without --shard
    QString planFile;     // --plan: the manifest of the whole set
    bool mergeReports = false;  // --merge-reports: the inputs are reports to sum up
    int retries = 0;  // --retries: tries again of a file whose worker was killed or whose write may pass
    bool claim = false;             // --claim: an output in work is claimed, beside it
    int64_t claimStale = 3600;      // --claim-stale: seconds after which another host's claim is taken over; 0 never
};

// Splits the command line: batch switches, the converter's options (with the
// value a short option takes from the next argument), and the input names.
BatchRequest ParseBatchArguments(const QStringList& args);
// "512M", "2G", "1048576": bytes (K, M, G, T are powers of 1024); false when no size.
bool ParseMemorySize(const QString& text, uint64_t& bytes);

QStringList BatchHelpLines(const QString& programName);

// The converter's settings and job from the request's options, the output
// folder made absolute; the bad usage when the run cannot go on.
std::optional<QString> TakeConverterOptions(BatchRun& run);

// Hex digest of everything that shapes an output's bytes: each setting of the
// conversion groups of the settings table, the output format, the bytes of
// every profile given, and the tool's version. Settings that only change the
// console, the window, names or times are left out.
QString OptionsDigest(const BatchRun& run);

}  // namespace quorvel
