#pragma once
// File facts and folders, as the rest of the program needs them.

#include <QByteArray>
#include <QString>
#include <cstdint>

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
// The per-user data folder: <config>/<vendor>/<product>/, created (mode 0700,
// missing parents too) as needed.
QString ResolveUserDataFolder(const QString& vendor, const QString& product);

// Last-write time in whole seconds since the epoch (UTC); false when it cannot be read or set.
bool FileModifiedTime(const QString& path, int64_t& seconds);
bool SetFileModifiedTime(const QString& path, int64_t seconds);

// Folder part with trailing "/", file name, extension after the last dot (as on disk).
QString FolderPart(const QString& path);
QString FilePart(const QString& path);
QString ExtensionPart(const QString& path);

}  // namespace quorvel
