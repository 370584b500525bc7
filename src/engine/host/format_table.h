#pragma once
// The format registry: input extensions, output formats, bit depths.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

namespace quorvel {

struct InputFormatEntry {
    QString formatKey;
    QString description;
};

struct OutputFormatEntry {
    int32_t libraryId = 0;
    QString extension;
    QString description;
    QString bitDepths;
};

struct FormatTable {
    std::map<QString, InputFormatEntry> input;
    std::map<QString, OutputFormatEntry> output;
    QStringList acceptedInputExtensions{QString()};  // one empty entry until derived

    // Look-ups never insert; a missing key gives an empty entry.
    InputFormatEntry Input(const QString& key) const;
    OutputFormatEntry Output(const QString& key) const;
};

FormatTable& Formats();  // the process-wide registry

void BuildInputFormats(FormatTable& t);
void BuildOutputFormats(FormatTable& t);
void BuildAcceptedInputExtensions(FormatTable& t);
bool IsSupportedOutputFormat(const QString& format);
bool IsValidBitDepth(const FormatTable& t, const QString& format, int bpp);
bool IsAcceptedInputExtension(const FormatTable& t, const QString& extension);
std::vector<int> OutputBitDepths(const FormatTable& t, const QString& format);
QString DescriptionOf(const FormatTable& t, const QString& format);

}  // namespace quorvel
