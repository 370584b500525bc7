#pragma once
// File facts and folders, as the rest of the program needs them.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <compare>
#include <cstdint>
#include <utility>

namespace quorvel {

// -1 when nothing is there, -2 for a directory, else the size in bytes.
int64_t FileSize(const QString& path);
bool IsDirectory(const QString& path);
bool CreateDirectory(const QString& path);
bool DeleteFile(const QString& path);
bool RenameFile(const QString& from, const QString& to);

// The bytes a path names on disk. Empty, so that it opens nothing, for a name
// that holds U+0000 (as a C string it would end there and name another file)
// and, unless KeepUndecodableNames(true), for one holding bytes that were no
// UTF-8 (see DecodeNativeName).
QByteArray NativePath(const QString& path);
// Bytes from the system (arguments, folder entries) as text: UTF-8 as its
// characters, every other byte b as the lone surrogate U+DC00+b, which
// NativePath turns back into b (Python's "surrogateescape"). Such a name never
// reaches a look-alike file.
QString DecodeNativeName(const QByteArray& bytes);
// Whether names that are no UTF-8 reach the file system with their own bytes
// (quorvel-batch) or name nothing (the default: the console and the window).
// Set once at start, before any thread or worker process.
void KeepUndecodableNames(bool keep);
// False when the name holds bytes that were no UTF-8 (a lone surrogate).
bool IsUtf8Name(const QString& path);
// The name for a message or a report: each byte that was no UTF-8 as U+FFFD.
QString PrintableName(const QString& path);
// The exact bytes of a name whether such names are kept or not; empty for a
// name that holds U+0000 or a surrogate that stands for no byte.
QByteArray NameBytes(const QString& path);
// Opens a file for reading by the bytes NativePath gives, without waiting at a
// FIFO; false with errno set when it cannot (ENOENT for a name that names nothing).
bool OpenNamedFile(QFile& file, const QString& path);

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
// The same to the nanosecond, as the file system keeps it (what make compares).
struct FileInstant {
    int64_t seconds = 0;
    int32_t nanoseconds = 0;
    auto operator<=>(const FileInstant&) const = default;
};
bool FileModifiedInstant(const QString& path, FileInstant& instant);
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
