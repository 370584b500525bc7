#pragma once
// Files the program finds by itself at a fixed name (the reader check's kept
// answer, config.ini, the theme archives, the lock): whatever stands there was
// put there by no one who asked for it. Opening one never blocks (a FIFO
// without a writer, a device) and never goes through a link at the name.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <sys/types.h>

namespace quorvel {

// Whether a link at the name is opened (a file the user named: a profile) or
// refused (a file the program finds by itself).
enum class LinkRule { Refuse, Follow };

// `path` (bytes as on disk) opened with `flags` (O_RDONLY, O_RDWR, O_CREAT, ...)
// when it is a regular file; -1 with errno set otherwise: ELOOP for a link
// refused, EISDIR for a folder, ENXIO for anything else that is not a regular
// file. O_NONBLOCK, O_NOCTTY and O_CLOEXEC are added; the descriptor returned
// blocks again as any other.
int OpenRegularFile(const char* path, int flags, LinkRule links = LinkRule::Refuse, mode_t mode = 0600);
// The same for `name` inside the open folder `folder`.
int OpenRegularFileAt(int folder, const char* name, int flags, LinkRule links = LinkRule::Refuse,
                      mode_t mode = 0600);

// The whole of a regular file of at most `limit` bytes in `bytes`; false (and
// `bytes` empty) for anything else: no file, a larger one or one that grew
// past the limit while read, a folder, a FIFO, a device, a link refused, a
// name that holds bytes which were no UTF-8 (see NativePath).
bool ReadRegularFile(const QString& path, uint64_t limit, QByteArray& bytes, LinkRule links = LinkRule::Refuse);

}  // namespace quorvel
