#pragma once
// File facts and folders, as the rest of the program needs them.

#include <QString>
#include <cstdint>

namespace quorvel {

// -1 when nothing is there, -2 for a directory, else the size in bytes.
int64_t FileSize(const QString& path);
bool IsDirectory(const QString& path);
bool CreateDirectory(const QString& path);
bool DeleteFile(const QString& path);
bool RenameFile(const QString& from, const QString& to);

// Folder of the running executable, with a trailing "/".
QString ProgramFolder();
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
