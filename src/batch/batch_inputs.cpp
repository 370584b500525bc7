#include "batch/batch_inputs.h"

#include "batch/batch_run.h"

#include "engine/host/format_table.h"
#include "engine/host/run_rules.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

QString AbsoluteClean(const QString& path, const QString& currentFolder)
{
    return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(path));
}

// Every file below a folder, hidden ones too, as the bytes their names are
// (QDirIterator decodes names lossily and skips those that are no UTF-8).
// Links to files count; links to folders are not entered.
static void WalkFolder(const QByteArray& folder, std::vector<QByteArray>& files)
{
    if (folder.isEmpty()) return;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") == 0 || qstrcmp(entry->d_name, "..") == 0) continue;
        const QByteArray path = folder + '/' + entry->d_name;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            WalkFolder(path, files);
        } else if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            files.push_back(path);
        }
    }
    ::closedir(dir);
}

// A FIFO or a device would block the loader or never end: only regular files
// are read, as the console takes them. Whatever else a named file is, the
// conversion itself says why it fails.
static void AddNamedFile(const QString& path, const QString& subfolder, BatchInputs& found)
{
    struct stat st;
    const QByteArray native = NativePath(path);
    if (!native.isEmpty() && ::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        found.failures.push_back({path, QStringLiteral("not a regular file")});
        return;
    }
    found.files.emplace(path, subfolder);
}

BatchInputs CollectBatchInputs(const QStringList& inputs, bool recursive, const QString& currentFolder)
{
    BatchInputs found;
    for (const QString& input : inputs) {
        const QString path = AbsoluteClean(input, currentFolder);
        if (FileSize(path) != -2) {
            AddNamedFile(path, QString(), found);
            continue;
        }
        if (!recursive) {
            found.failures.push_back({path, QStringLiteral("is a folder (use -r)")});
            continue;
        }
        const QString base = path.endsWith(u'/') ? path : path + u'/';
        int taken = 0;
        std::vector<QByteArray> walked;
        WalkFolder(NativePath(path), walked);
        for (const QByteArray& bytes : walked) {
            const QString file = DecodeNativeName(bytes);
            if (!IsInputFileName(Formats(), file)) continue;
            found.files.emplace(file, RelativeSubfolder(file, base));
            ++taken;
        }
        if (taken == 0) found.failures.push_back({path, QStringLiteral("no PNG files in this folder")});
    }
    return found;
}

std::vector<QByteArray> SplitFileList(const QByteArray& bytes, bool nullSeparated)
{
    std::vector<QByteArray> names;
    for (QByteArray name : bytes.split(nullSeparated ? '\0' : '\n')) {
        if (!nullSeparated && name.endsWith('\r')) name.chop(1);
        if (!name.isEmpty()) names.push_back(name);
    }
    return names;
}

void CollectListedFiles(const std::vector<QByteArray>& names, const QString& currentFolder, BatchInputs& found)
{
    QStringList paths;
    for (const QByteArray& name : names) paths << AbsoluteClean(DecodeNativeName(name), currentFolder);
    if (paths.isEmpty()) return;
    // The longest common folder, ending at a "/".
    QString common = FolderPart(paths.first());
    for (const QString& path : paths) {
        const QString folder = FolderPart(path);
        qsizetype same = 0;
        while (same < common.size() && same < folder.size() && common[same] == folder[same]) ++same;
        common = common.left(common.lastIndexOf(u'/', same - 1) + 1);
    }
    for (const QString& path : paths) AddNamedFile(path, FolderPart(path).mid(common.size()), found);
}

void TakeFilesBelow(const QString& base, BatchInputs& found)
{
    for (auto it = found.files.begin(); it != found.files.end();) {
        if (it->first.startsWith(base)) {
            it->second = FolderPart(it->first).mid(base.size());
            ++it;
            continue;
        }
        found.failures.push_back({it->first, QStringLiteral("outside the base folder '%1'").arg(PrintableName(base))});
        it = found.files.erase(it);
    }
}

// The current folder as the bytes it is (QDir::currentPath decodes lossily,
// so relative names would resolve into a look-alike folder).
QString CurrentFolder()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() >= (size_t{1} << 20)) return QDir::currentPath();
        buffer.resize(buffer.size() * 2);
    }
    return DecodeNativeName(QByteArray(buffer.data()));
}

static bool ReadFileList(const QString& name, const QString& current, QByteArray& bytes)
{
    QFile file;
    const bool open = name == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly) : OpenNamedFile(file, AbsoluteClean(name, current));
    if (!open) return false;
    // Opened without waiting; a FIFO is then read as any list.
    if (file.handle() >= 0) ::fcntl(file.handle(), F_SETFL, ::fcntl(file.handle(), F_GETFL) & ~O_NONBLOCK);
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

static std::optional<QString> CollectFileList(BatchRun& run)
{
    const BatchRequest& request = run.request;
    QByteArray list;
    if (!ReadFileList(request.filesFrom, run.current, list))
        return QStringLiteral("cannot read the file list '%1'").arg(request.filesFrom);
    // Split at line ends, "a\0b\0" would be one name that the system reads as "a".
    if (!request.nullSeparated && list.contains('\0'))
        return QStringLiteral("the file list '%1' holds NUL bytes: a list of names that end with NUL needs -0")
            .arg(request.filesFrom);
    CollectListedFiles(SplitFileList(list, request.nullSeparated), run.current, run.inputs);
    return std::nullopt;
}

std::optional<QString> CollectRunInputs(BatchRun& run)
{
    const BatchRequest& request = run.request;
    if (!request.base.isEmpty()) {
        run.base = AbsoluteClean(request.base, run.current);
        if (FileSize(run.base) != -2) return QStringLiteral("the base folder '%1' is not a folder").arg(PrintableName(request.base));
        if (!run.base.endsWith(u'/')) run.base += u'/';
    }
    run.inputs = CollectBatchInputs(request.inputs, request.recursive, run.current);
    if (!request.filesFrom.isEmpty()) {
        const std::optional<QString> problem = CollectFileList(run);
        if (problem) return problem;
    }
    if (!run.base.isEmpty()) TakeFilesBelow(run.base, run.inputs);
    return std::nullopt;
}

}  // namespace quorvel
