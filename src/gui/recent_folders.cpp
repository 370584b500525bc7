/*
 * Keeps the recent output folders as one tab-separated string in the settings, newest first, and
 * plans from it what the window's list shows. Adding and planning both read the string through
 * RecentOutFolderAt, and only AddRecentOutFolder writes it. The last two functions pick a folder
 * from their arguments alone.
 */
#include "gui/recent_folders.h"

#include "platform/files.h"

#include <zlib.h>

namespace quorvel {

namespace {

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

uint32_t Crc32(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

}  // namespace

QString RecentOutFolderAt(const AppSettings& s, int index)
{
    if (index < 0) return {};
    const QStringList fields = s.recentOutFolders.split(u'\t');
    return index < fields.size() ? fields.at(index).trimmed() : QString();
}

bool SameOutFolder(const QString& a, const QString& b)
{
    const QString left = WithSlash(a);
    const QString right = WithSlash(b);
    // The checksum is the quick test; equal checksums of different paths never merge.
    return Crc32(left) == Crc32(right) && left == right;
}

bool AddRecentOutFolder(AppSettings& s, const QString& folder)
{
    if (folder.isEmpty()) return false;
    const int limit = s.outFoldersNumber;
    QString text = folder;
    // Starts at 1 for the new folder itself, so with a limit of 3 at most two old entries follow:
    // adding B to A, B, C gives B, A, C.
    int kept = 1;
    for (int i = 0; i < limit; ++i) {
        const QString entry = RecentOutFolderAt(s, i);
        if (entry.isEmpty() || kept > limit - 1 || SameOutFolder(entry, folder)) continue;
        text += u'\t' + entry;
        ++kept;
    }
    s.recentOutFolders = text;
    return true;
}

OutputFolderListPlan PlanOutputFolderList(const AppSettings& s, const QString& outputFolder)
{
    OutputFolderListPlan plan;
    if (s.recentOutFolders.isEmpty()) return plan;
    plan.keep = false;
    for (int i = 0; i < s.outFoldersNumber; ++i) {
        const QString entry = RecentOutFolderAt(s, i);
        if (entry.isEmpty()) continue;
        // Taken before the append, the size is the index this entry is about to get, blank fields
        // not counted. The match is exact: /a does not select /a/, though SameOutFolder holds them
        // equal.
        if (entry == outputFolder) plan.selected = static_cast<int>(plan.items.size());
        plan.items.append(entry);
    }
    return plan;
}

QString OutputFolderForInput(const QString& inputArgument, const QString& path)
{
    return inputArgument.isEmpty() ? FolderPart(path) : inputArgument;
}

QString OutputFolderRequesterStart(const QString& listText, const QString& outputFolder)
{
    if (listText.isEmpty()) return outputFolder;
    const qsizetype slash = listText.lastIndexOf(u'/');
    // Keeping the slash turns /a/b into /a/ and leaves /a/ as it is.
    return slash < 0 ? QString() : listText.left(slash + 1);
}

}  // namespace quorvel
