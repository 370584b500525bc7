#pragma once
// A console run's surroundings: its own home (so the single-instance guard
// never meets another test) and a work folder with an empty output folder.

#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <cstdint>

namespace quorvel::test {

// An opaque picture of pseudo-random pixels (so no encoder can take a short
// cut), saved as PNG at `path`, its folders made.
inline QString NoisyPng(const QString& path, int width, int height, uint32_t seed)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) | 0xFF000000u);
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path, "PNG");
    return path;
}

// What a run printed, a line each, without the empty one after the last newline.
inline QStringList OutputLines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

class ConsoleFixture : public ::testing::Test {
protected:
    TempDir home;
    TempDir work;
    QString out = work.file(QStringLiteral("out"));
    void SetUp() override { QDir().mkpath(out); }
    RunResult Run(const QStringList& args) { return RunQuorvel(args, home.path()); }
};

}  // namespace quorvel::test
