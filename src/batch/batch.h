#pragma once
// quorvel-batch: many PNG files in one run. The converter's options (the one
// option table), one ConversionJob holding every file, the one worker over them.

#include <QString>
#include <QStringList>
#include <map>

namespace quorvel {

struct BatchRequest {
    QStringList inputs;        // files and folders, as given
    QStringList optionParams;  // the converter's options, for ParseOptions
    bool recursive = false;
    bool help = false;
    bool version = false;
    bool quiet = false;
    QString error;  // bad usage
};

// Splits the command line: batch switches, the converter's options (with the
// value a short option takes from the next argument), and the input names.
BatchRequest ParseBatchArguments(const QStringList& args);

struct BatchInputs {
    std::map<QString, QString> files;  // absolute path -> subfolder below its named folder
    QStringList failures;              // "<name>: <reason>" for names that give no file
};
// Absolute, clean paths against currentFolder; folders only with recursive.
BatchInputs CollectBatchInputs(const QStringList& inputs, bool recursive, const QString& currentFolder);

QStringList BatchHelpLines(const QString& programName);

// The whole run; returns the exit code: 0 every file converted, 1 some
// failed, 2 bad usage.
int RunBatch(const QStringList& args);

}  // namespace quorvel
