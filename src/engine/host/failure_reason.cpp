/*
 * Turns a failed load or write into words, combining the decoder's last message, errno and a fresh
 * look at the file's first bytes. The message is noted by FreeImage's callback and taken later on
 * the same thread, so the two calls must not be split across threads.
 */
#include "engine/host/failure_reason.h"

#include "engine/host/worker.h"
#include "platform/files.h"

#include <QFile>

#include <cerrno>
#include <cstring>

namespace quorvel {

namespace {

// One per thread, so that parallel conversions do not pick up each other's messages.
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
    // The swap leaves the stored text empty, so a second call returns nothing.
    message.swap(lastFreeImageMessage);
    return message;
}

// A name that holds bytes which are no UTF-8 names no file outside quorvel-batch.
bool RefusedName(const QString& path)
{
    return !IsUtf8Name(path) && NativePath(path).isEmpty();
}

QString LoadFailureReason(const QString& path)
{
    // Taken before the early returns, or a message left behind could be blamed for the next file.
    const QString decoder = TakeFreeImageMessage();
    if (RefusedName(path)) return NameNotUtf8Reason();
    QFile file;
    // errno is read straight after the failed open, before another call can change it.
    if (!OpenNamedFile(file, path)) return ErrorText(errno);
    // A file shorter than the eight signature bytes also ends here.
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
    QFile file;
    // 24 bytes reach just past width and height: 8 of signature, 4 of length, 4 of chunk type and
    // 4 for each number.
    const QByteArray head = OpenNamedFile(file, path) ? file.read(24) : QByteArray();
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
    return QStringLiteral("cannot write %1: %2").arg(PrintableName(path), RefusedName(path) ? NameNotUtf8Reason() : ErrorText(errorNumber));
}

QString NameNotUtf8Reason()
{
    return QStringLiteral("the name is not UTF-8");
}

}  // namespace quorvel
