#pragma once
// A large flat picture: quick to write here, still a while to decode and to
// encode (seconds as BC7), for tests that act while a file is in hand.

#include <QColor>
#include <QImage>
#include <QString>

namespace quorvel::test {

inline QString FlatPng(const QString& path, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    image.save(path, "PNG", 0);
    return path;
}

}  // namespace quorvel::test
