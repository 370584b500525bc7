#pragma once
// File facts and folders, as the rest of the program needs them.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>

namespace quorvel {

// -1 when nothing is there, -2 for a directory, else the size in bytes.
int64_t FileSize(const QString& path);
bool IsDirectory(const QString& path);
bool CreateDirectory(const QString& path);
bool DeleteFile(const QString& path);
bool RenameFile(const QString& from, const QString& to);

// The bytes a path names on disk; empty for a name that holds bytes which
// were no UTF-8 (see DecodeNativeName), so that it opens nothing.
QByteArray NativePath(const QString& path);
// Bytes from the system (arguments, links) as text. Bytes that are no UTF-8
// become lone surrogates, so the name can never reach a look-alike file.
QString DecodeNativeName(const QByteArray& bytes);

// A path as typed or pasted: trimmed; "~" and "~/..." below the home folder,
// a "file:" URL as its local path. Anything else as it is.
QString TypedPath(const QString& text);
// The same, a relative one taken below the current folder.
QString AbsoluteTypedPath(const QString& text);

// Folder of the running executable, with a trailing "/"; "./" when unknown.
QString ProgramFolder();
// The same folder as an absolute path in bytes, with a trailing "/"; empty
// when the executable cannot be located (never the current folder).
QByteArray ExecutableFolderBytes();
// The running executable's file name without folder and extension.
QString ProgramBaseName();
// $XDG_CONFIG_HOME when absolute, else <home>/.config (HOME, else the account's
// home); empty when no home is known.
QString SpecialFolderPath();
// $XDG_CACHE_HOME when absolute, else <home>/.cache; empty when no home is known.
QString UserCacheFolderPath();
// The per-user data folder: <config>/<vendor>/<product>/, created (mode 0700,
// missing parents too) as needed.
QString ResolveUserDataFolder(const QString& vendor, const QString& product);
// Every folder of the absolute `path` that is missing, made with mode 0700.
void MakePrivateFolders(const QString& path);

// Last-write time in whole seconds since the epoch (UTC); false when it cannot be read or set.
bool FileModifiedTime(const QString& path, int64_t& seconds);
bool SetFileModifiedTime(const QString& path, int64_t seconds);

// A file written under a temporary name beside `path` and renamed over it by
// Commit: until then the old file stays as it was, and whatever lies at `path`
// (a link, a FIFO, a device) is replaced by the rename, never written through.
// The new file keeps the mode of a regular file it replaces, else it gets the
// mode of any new file.
class ReplacementFile {
public:
    explicit ReplacementFile(QString path);
    ~ReplacementFile();  // removes the temporary file unless committed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool Open();  // false when no file can be created beside `path`
    int Handle() const { return fd_; }
    QString TemporaryPath() const;
    bool Write(const QByteArray& bytes);  // all of them, or false
    // Syncs and renames; false (the temporary file removed) when either fails.
    bool Commit();
    void Cancel();

private:
    QString path_;
    QByteArray temp_;  // as the bytes on disk
    int fd_ = -1;
    bool failed_ = false;
};

// Folder part with trailing "/", file name, extension after the last dot (as on disk).
QString FolderPart(const QString& path);
QString FilePart(const QString& path);
QString ExtensionPart(const QString& path);

}  // namespace quorvel
