#pragma once
// The files a batch converts: named files, folders walked, lists of names.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

struct BatchRun;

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

// Each file keeps the folders between base (absolute, ending in "/") and its
// name, whichever way it was named; a file outside base fails, named.
void TakeFilesBelow(const QString& base, BatchInputs& found);

QString AbsoluteClean(const QString& path, const QString& currentFolder);
// The current folder as the bytes it is (QDir::currentPath decodes lossily,
// so relative names would resolve into a look-alike folder).
QString CurrentFolder();

// The run's inputs, the names it was given and those of its file list; the
// bad usage when they cannot be taken.
std::optional<QString> CollectRunInputs(BatchRun& run);

}  // namespace quorvel
