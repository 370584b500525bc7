#pragma once
// Fixtures the console tests share.

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QString>
#include <QStringList>

namespace quorvel::test {

// A large flat picture: quick to write here, still a while to decode and to
// encode (seconds as BC7), for tests that act while a file is in hand.
inline QString FlatPng(const QString& path, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    image.save(path, "PNG", 0);
    return path;
}

// Every file below a folder, as paths relative to it, sorted.
inline QStringList Tree(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

}  // namespace quorvel::test
