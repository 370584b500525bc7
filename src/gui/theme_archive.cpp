#include "gui/theme_archive.h"

#include "platform/files.h"
#include "platform/regular_file.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel {

namespace {

struct ArchiveReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveReadFree>;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { if (fd_ >= 0) ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
private:
    int fd_;
};

constexpr const char* kConfigName = "theme.cfg";

// The seekable zip reader takes sizes from the central directory and skips
// entries by seeking, so an entry that is not read costs nothing.
ArchivePtr OpenPass(int fd)
{
    if (::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
    ArchivePtr a(archive_read_new());
    if (!a) return nullptr;
    if (archive_read_support_format_zip_seekable(a.get()) != ARCHIVE_OK) return nullptr;
    if (archive_read_open_fd(a.get(), fd, 64 * 1024) != ARCHIVE_OK) return nullptr;
    return a;
}

enum class DataResult { Whole, Cut, Failed, Fatal };

// Reads at most `cap` bytes of the current entry; more data than that is
// reported as Cut, whatever the entry's header said.
DataResult ReadData(archive* a, size_t cap, QByteArray& out)
{
    out.clear();
    char buffer[16 * 1024];
    for (;;) {
        const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
        if (n == 0) return DataResult::Whole;
        if (n < 0) return n == ARCHIVE_FATAL ? DataResult::Fatal : DataResult::Failed;
        const size_t room = cap - static_cast<size_t>(out.size());
        if (static_cast<size_t>(n) > room) {
            out.append(buffer, static_cast<qsizetype>(room));
            return DataResult::Cut;
        }
        out.append(buffer, static_cast<qsizetype>(n));
    }
}

uint64_t Le(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

bool ReadFully(int fd, unsigned char* to, size_t bytes, uint64_t offset)
{
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, to, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        to += n;
        bytes -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// Reads a file forwards from any offset through a buffer of its own.
class Cursor {
public:
    Cursor(int fd, uint64_t fileSize, uint64_t at) : fd_(fd), size_(fileSize), at_(at) {}
    bool Read(unsigned char* to, size_t bytes)
    {
        while (bytes > 0) {
            if (at_ < start_ || at_ >= start_ + filled_) {
                if (at_ >= size_) return false;
                start_ = at_;
                filled_ = static_cast<size_t>(std::min<uint64_t>(sizeof buffer_, size_ - at_));
                if (!ReadFully(fd_, buffer_, filled_, start_)) return false;
            }
            const size_t from = static_cast<size_t>(at_ - start_);
            const size_t n = std::min(bytes, filled_ - from);
            std::memcpy(to, buffer_ + from, n);
            to += n, bytes -= n, at_ += n;
        }
        return true;
    }
    void Skip(uint64_t bytes) { at_ += bytes; }

private:
    int fd_;
    uint64_t size_, at_, start_ = 0;
    size_t filled_ = 0;
    unsigned char buffer_[64 * 1024];
};

// Entries of the central directory from `at`, as the zip reader walks it:
// one after the other while they carry the entry signature. Stops past `cap`.
uint64_t DirectoryEntries(int fd, uint64_t fileSize, uint64_t at, size_t cap)
{
    Cursor c(fd, fileSize, at);
    uint64_t count = 0;
    unsigned char h[46];
    while (count <= cap && c.Read(h, sizeof h) && Le(h, 4) == 0x02014b50) {
        ++count;
        c.Skip(Le(h + 28, 2) + Le(h + 30, 2) + Le(h + 32, 2));
    }
    return count;
}

// The seekable zip reader loads the whole central directory before it hands
// out the first entry, and it walks the directory to its end whatever count
// the end record states: 600,000 empty entries cost seconds and a hundred MiB
// before any count of ours. So the directory is walked here first, from where
// the reader starts, and never further than the cap. Every end record in the
// tail that the reader could take is tried.
bool EntryCountWithinCap(int fd, uint64_t fileSize, size_t cap)
{
    constexpr uint64_t kEndRecord = 22, kLocator = 20, kEnd64 = 56;
    const uint64_t tailSize = std::min<uint64_t>(fileSize, 0xFFFF + kEndRecord + kLocator);
    std::vector<unsigned char> tail(static_cast<size_t>(tailSize));
    const uint64_t tailStart = fileSize - tailSize;
    if (!ReadFully(fd, tail.data(), tail.size(), tailStart)) return false;
    int walks = 0;
    for (size_t at = tail.size() >= kEndRecord ? tail.size() - kEndRecord + 1 : 0; at-- > 0;) {
        const unsigned char* r = tail.data() + at;
        // The first byte alone turns most places down: this loop runs over the whole tail.
        if (r[0] != 0x50 || Le(r, 4) != 0x06054b50) continue;
        const uint64_t position = tailStart + at;
        // The reader's own checks of an end record: one disk, the directory before the record.
        if (Le(r + 4, 2) != 0 || Le(r + 6, 2) != 0 || Le(r + 8, 2) != Le(r + 10, 2)) continue;
        uint64_t start;
        if (at >= kLocator && Le(r - kLocator, 4) == 0x07064b50) {
            // zip64: the directory starts where its own end record says.
            const uint64_t end64 = Le(r - kLocator + 8, 8);
            unsigned char e[kEnd64];
            if (end64 > fileSize || fileSize - end64 < kEnd64 || !ReadFully(fd, e, sizeof e, end64) ||
                Le(e, 4) != 0x06064b50)
                continue;
            start = Le(e + 48, 8);
        } else {
            const uint64_t size = Le(r + 12, 4), offset = Le(r + 16, 4);
            if (offset + size > position) continue;
            start = position - size;  // also past data put in front of the archive
        }
        if (++walks > 16 || DirectoryEntries(fd, fileSize, start, cap) > cap) return false;
    }
    return true;
}

bool Counts(archive_entry* e)
{
    return archive_entry_filetype(e) == AE_IFREG && archive_entry_size_is_set(e) &&
           archive_entry_size(e) > 0 && archive_entry_pathname(e) != nullptr;
}

// The current entry as a picture: kept when whole and of the size its header states.
DataResult ReadImage(archive* a, archive_entry* e, size_t cap, std::map<std::string, QByteArray>& images)
{
    const la_int64_t stated = archive_entry_size(e);
    if (static_cast<uint64_t>(stated) > cap) return DataResult::Cut;
    QByteArray bytes;
    const DataResult d = ReadData(a, cap, bytes);
    if (d == DataResult::Whole && bytes.size() == stated) images.emplace(archive_entry_pathname(e), std::move(bytes));
    return d;
}

}  // namespace

ThemeArchive ReadThemeArchive(const QString& path, const ThemeEntryChooser& choose,
                              const ThemeArchiveCaps& caps)
{
    ThemeArchive result;
    // A FIFO in the folder must not hang the start, and a link there is no archive of the folder's.
    FileDescriptor fd(OpenRegularFile(NativePath(path).constData(), O_RDONLY));
    if (fd.get() < 0) return result;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_size <= 0) return result;
    if (!EntryCountWithinCap(fd.get(), static_cast<uint64_t>(st.st_size), caps.entries)) return result;

    // One pass reads the configuration and then the entries it names; only
    // entries that came before the configuration need a second pass (our
    // archives put it first).
    std::set<std::string> wanted, before;
    std::map<std::string, QByteArray> images;
    {
        ArchivePtr a = OpenPass(fd.get());
        if (!a) return result;
        bool haveConfig = false;
        size_t count = 0;
        std::set<std::string> seen;
        archive_entry* e = nullptr;
        int r;
        while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
            if (++count > caps.entries) return result;
            if (!Counts(e)) continue;
            const std::string name = archive_entry_pathname(e);
            if (!haveConfig && name == kConfigName) {
                haveConfig = true;
                QByteArray text;
                const DataResult d = ReadData(a.get(), caps.configBytes, text);
                if (d == DataResult::Fatal) return result;
                if (d == DataResult::Whole || d == DataResult::Cut) result.config = text;
                if (choose) wanted = choose(result.config);
                continue;
            }
            if (!haveConfig) {
                before.insert(name);
                continue;
            }
            if (!wanted.count(name) || before.count(name) || !seen.insert(name).second) continue;
            const DataResult d = ReadImage(a.get(), e, caps.imageBytes, images);
            // A damaged archive changes nothing, not even by the entries read before the damage.
            if (d == DataResult::Fatal) return result;
        }
        if (r != ARCHIVE_EOF) return result;
        if (!haveConfig && choose) wanted = choose(result.config);
    }
    result.opened = true;

    std::set<std::string> rest;
    for (const std::string& name : wanted)
        if (before.count(name)) rest.insert(name);
    if (!rest.empty()) {
        // Second pass over the same file: the entries named that came before the configuration, each at most once.
        ArchivePtr a = OpenPass(fd.get());
        if (!a) { result.opened = false; return result; }
        archive_entry* e = nullptr;
        int r;
        size_t count = 0;
        std::set<std::string> seen;
        while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
            if (++count > caps.entries) { r = ARCHIVE_FATAL; break; }
            if (!Counts(e)) continue;
            const std::string name = archive_entry_pathname(e);
            if (!rest.count(name) || !seen.insert(name).second) continue;
            if (ReadImage(a.get(), e, caps.imageBytes, images) == DataResult::Fatal) { r = ARCHIVE_FATAL; break; }
        }
        if (r != ARCHIVE_EOF) { result.opened = false; return result; }
    }
    result.images = std::move(images);
    return result;
}

}  // namespace quorvel
