#pragma once
// quorvel-batch: many PNG files in one run. The converter's options (the one
// option table), the files planned here, converted by worker processes.

#include "settings/app_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

namespace quorvel {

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
};

// Splits the command line: batch switches, the converter's options (with the
// value a short option takes from the next argument), and the input names.
BatchRequest ParseBatchArguments(const QStringList& args);
// "512M", "2G", "1048576": bytes (K, M, G, T are powers of 1024); false when no size.
bool ParseMemorySize(const QString& text, uint64_t& bytes);

struct InputFailure {
    QString name;
    QString reason;
    bool operator==(const InputFailure&) const = default;
};
struct BatchInputs {
    std::map<QString, QString> files;   // absolute path -> subfolder below its named folder
    std::vector<InputFailure> failures;  // names that give no file, and why
};
// Absolute, clean paths against currentFolder; folders only with recursive.
BatchInputs CollectBatchInputs(const QStringList& inputs, bool recursive, const QString& currentFolder);
// The names of a list (--files-from), relative ones against currentFolder; each
// file keeps the folders below the longest common folder of the list.
void CollectListedFiles(const std::vector<QByteArray>& names, const QString& currentFolder, BatchInputs& found);
// One name per line, or per NUL; empty names are dropped.
std::vector<QByteArray> SplitFileList(const QByteArray& bytes, bool nullSeparated);

// The cores the process may run on (its CPU affinity), at least 1.
int UsableCores();
// Half of the memory the system says is available.
uint64_t DefaultMemoryBudget();
// Peak memory a PNG costs while it converts, from its header and the steps of
// `s` (EstimatedConversionBytes: width x height x 4 x 3 without them); 0 when
// the file does not start like a PNG or fails before it takes memory (data too
// short for its rows, a picture over the pixel limit).
uint64_t EstimatedPeakBytes(const QString& path, const AppSettings& s);

QStringList BatchHelpLines(const QString& programName);

// The whole run; returns the exit code: 0 every file converted or skipped, 1
// some failed, 2 bad usage.
int RunBatch(const QStringList& args);

}  // namespace quorvel
