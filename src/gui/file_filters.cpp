/*
 * Builds the name filters of file requesters and decides which file of a drop becomes the input.
 * Both filter builders collect patterns, put an entry with all of them first, then one entry per
 * description, and end with the one for all files. A drop takes two steps: PlanDrop reduces the
 * URLs to a DropPlan without any text, and DropStatusText words that plan for the status bar.
 */
#include "gui/file_filters.h"

#include "core/message_catalogue.h"
#include "engine/host/run_rules.h"
#include "platform/files.h"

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

// A file's name, or a folder's for a dropped folder.
QString ShownName(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return FilePart(path);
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
        // The first pattern of a description creates its list. Extensions jpg then jpeg with one
        // description give "*.jpeg *.jpg" here but "*.jpg *.jpeg" in the combined entry, and the
        // map puts the groups in order of description, not of the table.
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
    // Goes in last, as its pattern list is complete after the loop, yet must stand first in the
    // filter.
    entries.prepend(Entry(Dialog("All Supported Files"), all));
    entries.append(AllFilesEntry());
    return entries.join(QStringLiteral(";;"));
}

DropPlan PlanDrop(const QMimeData* data, const FormatTable& formats)
{
    DropPlan plan;
    if (data != nullptr && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile() || url.toLocalFile().isEmpty()) continue;
            const QString file = url.toLocalFile();
            // Counting goes on after a file is taken, because the status line needs the total.
            // With png accepted, dropping a.txt, b.png and c.png gives firstFile a.txt, path b.png
            // and localFiles 3.
            if (plan.localFiles++ == 0) plan.firstFile = file;
            if (plan.path.isEmpty() && IsInputFileName(formats, file)) plan.path = file;
        }
    }
    if (plan.path.isEmpty())
        plan.refusal = plan.localFiles == 0 ? DropPlan::Refusal::NoLocalFile : DropPlan::Refusal::NotAccepted;
    return plan;
}

QString DropStatusText(const DropPlan& plan)
{
    const auto msg = [](const char* key) { return CatalogueText(QStringLiteral("Msg"), QLatin1String(key)); };
    switch (plan.refusal) {
    case DropPlan::Refusal::NoLocalFile: return msg("Drop no file");
    case DropPlan::Refusal::NotAccepted: return FillPlaceholders(msg("Drop not accepted"), ShownName(plan.firstFile));
    case DropPlan::Refusal::None: break;
    }
    // Refused drops have returned above, so path is set here.
    if (plan.localFiles > 1)
        return FillPlaceholders(msg("Drop several files"), QString::number(plan.localFiles), ShownName(plan.path));
    return {};
}

}  // namespace quorvel
