#include "gui/file_filters.h"

#include "core/message_catalogue.h"

#include <QMimeData>
#include <QUrl>
#include <map>

namespace quorvel {

namespace {

QString Entry(const QString& description, const QStringList& patterns)
{
    return description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QString Dialog(const char* key)
{
    return CatalogueText(QStringLiteral("Dialog"), QLatin1String(key));
}

QString AllFilesEntry()
{
    return Dialog("All Files") + QStringLiteral(" (*)");
}

}  // namespace

QString BuildInputFileFilter(const FormatTable& t)
{
    QStringList all;
    std::map<QString, QStringList> groups;  // description -> patterns, newest first
    for (const QString& extension : t.acceptedInputExtensions) {
        if (extension.isEmpty()) continue;
        const QString pattern = QStringLiteral("*.") + extension;
        all.append(pattern);
        groups[t.Input(extension).description].prepend(pattern);
    }
    QStringList entries{Entry(Dialog("All Supported Files"), all)};
    for (const auto& [description, patterns] : groups) entries.append(Entry(description, patterns));
    entries.append(AllFilesEntry());
    return entries.join(QStringLiteral(";;"));
}

QString BuildWatermarkImageFilter()
{
    struct Kind { const char* description; QStringList patterns; };
    const Kind kinds[] = {
        {"Portable Network Graphics", {QStringLiteral("*.png")}},
        {"Windows or OS/2 Bitmap", {QStringLiteral("*.bmp"), QStringLiteral("*.rle"), QStringLiteral("*.dib")}},
        {"JPEG File", {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.jpe"), QStringLiteral("*.jif")}},
    };
    QStringList all;
    QStringList entries;
    for (const Kind& kind : kinds) {
        all += kind.patterns;
        entries.append(Entry(QLatin1String(kind.description), kind.patterns));
    }
    entries.prepend(Entry(Dialog("All Supported Files"), all));
    entries.append(AllFilesEntry());
    return entries.join(QStringLiteral(";;"));
}

QString FirstDroppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) return url.toLocalFile();
    return {};
}

}  // namespace quorvel
