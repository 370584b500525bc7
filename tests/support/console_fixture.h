#pragma once
// A console run's surroundings: its own home (so the single-instance guard
// never meets another test) and a work folder with an empty output folder.

#include "test_support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/inotify.h>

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

// Kills `pid` the moment a file whose name does not contain `passOver` is
// made in the folder `watch` (an inotify descriptor for IN_CREATE) watches,
// while `batch` runs; the file's name, or empty when none came within the limit.
inline QByteArray KillWhenAFileAppears(int watch, qint64 pid, QProcess& batch, int limitMs,
                                       const QByteArray& passOver = {})
{
    QDeadlineTimer limit(limitMs);
    while (!limit.hasExpired() && batch.state() == QProcess::Running && !batch.waitForFinished(0)) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
            if (!name.isEmpty() && (passOver.isEmpty() || !name.contains(passOver))) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                return name;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return {};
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
