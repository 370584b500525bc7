/*
 * Builds the texts that explain a failed file; FreeImage's message waits in per-thread storage
 * until it is taken, so the load and the question about it must run on the same thread.
 */
#include "engine/failure_reason.h"

#include "engine/worker.h"

#include <QFile>

#include <cstring>

namespace quorvel {

namespace {

thread_local QString lastFreeImageMessage;

QString ErrorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

}  // namespace

void NoteFreeImageMessage(FREE_IMAGE_FORMAT, const char* message)
{
    lastFreeImageMessage = message ? QString::fromUtf8(message).trimmed() : QString();
}

QString TakeFreeImageMessage()
{
    QString message;
    message.swap(lastFreeImageMessage);
    return message;
}

QString LoadFailureReason(const QString& path)
{
    // Taken before the file is looked at, so every return below also clears it and it cannot be
    // blamed for a later file.
    const QString decoder = TakeFreeImageMessage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // A file shorter than eight bytes yields a shorter array, which compares unequal and ends here
    // too.
    if (file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) return QStringLiteral("not a PNG");
    if (!decoder.isEmpty()) return decoder;
    return QStringLiteral("cannot decode the PNG");
}

QString TooLargeReason(uint64_t width, uint64_t height)
{
    return QStringLiteral("too large: %1x%2 pixels").arg(width).arg(height);
}

QString HeaderTooLargeReason(const QString& path)
{
    QFile file(path);
    // 24 bytes cover the signature (8), the first chunk's length and type (8), and width and
    // height (4 each).
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(24) : QByteArray();
    uint32_t width = 0, height = 0;
    if (!PngHeaderSize(reinterpret_cast<const uint8_t*>(head.constData()), static_cast<size_t>(head.size()), width, height))
        return QStringLiteral("too large");
    return TooLargeReason(width, height);
}

QString StoppedReason()
{
    return QStringLiteral("stopped before it was written");
}

QString WriteFailureReason(const QString& path, int errorNumber)
{
    return QStringLiteral("cannot write %1: %2").arg(path, ErrorText(errorNumber));
}

}  // namespace quorvel
