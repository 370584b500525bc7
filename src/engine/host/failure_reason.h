#pragma once
// Why a file did not convert, in words a user can act on: the decoder's own
// message, "not a PNG", "too large", "cannot write <path>: <errno text>".

#include <FreeImage.h>
#include <QString>

namespace quorvel {

// FreeImage's message sink: keeps the last message of the calling thread, so
// that the worker can say why a load failed.
void NoteFreeImageMessage(FREE_IMAGE_FORMAT format, const char* message);
// The last message noted on this thread (then forgotten); empty when none.
QString TakeFreeImageMessage();

// Why a PNG could not be loaded: unreadable, not a PNG, or the decoder's message.
QString LoadFailureReason(const QString& path);
QString TooLargeReason(uint64_t width, uint64_t height);
// The size a PNG header claims, as a "too large" reason.
QString HeaderTooLargeReason(const QString& path);
// A file stopped before it was written.
QString StoppedReason();
// "cannot write <path>: <text of errorNumber>"
QString WriteFailureReason(const QString& path, int errorNumber);
// A name that holds bytes which are no UTF-8, where such names name no file.
QString NameNotUtf8Reason();

}  // namespace quorvel
