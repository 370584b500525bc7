#pragma once
// The text rules of "theme.cfg" and of theme ids; no files, no widgets.

#include <QByteArray>
#include <QString>

namespace quorvel {

// ANSI text as read here: the bytes up to the first zero, as Latin-1.
QString ThemeConfigText(const QByteArray& bytes);

// The value of `key` in `section`, cleaned; empty when absent. Lines end with
// CR LF, the key must start a line and matches as a prefix, the value lies
// between the first and the second "=".
QString ThemeConfigValue(const QString& text, const QString& section, const QString& key);

// The archive entry a configured value names: the value itself when it
// contains ".png" (any case), else value + "_" + pixels + ".png".
QString ThemeImageEntryName(const QString& value, int pixels);

// An id that can name an archive inside the themes folder: not empty, and
// without "/", ".." or a zero character.
bool IsThemeId(const QString& id);

}  // namespace quorvel
