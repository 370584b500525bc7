#include "gui/theme_archive.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

bool Counts(archive_entry* e)
{
    return archive_entry_filetype(e) == AE_IFREG && archive_entry_size_is_set(e) &&
           archive_entry_size(e) > 0 && archive_entry_pathname(e) != nullptr;
}

}  // namespace

ThemeArchive ReadThemeArchive(const QString& path, const ThemeEntryChooser& choose,
                              const ThemeArchiveCaps& caps)
{
    ThemeArchive result;
    // Non-blocking: a FIFO in the folder must not hang the start; only regular files pass below.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return result;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return result;

    // First pass: the configuration.
    {
        ArchivePtr a = OpenPass(fd.get());
        if (!a) return result;
        bool haveConfig = false;
        size_t count = 0;
        archive_entry* e = nullptr;
        int r;
        while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
            if (++count > caps.entries) return result;
            if (haveConfig || !Counts(e) || std::string(archive_entry_pathname(e)) != kConfigName) continue;
            haveConfig = true;
            QByteArray text;
            const DataResult d = ReadData(a.get(), caps.configBytes, text);
            if (d == DataResult::Fatal) return result;
            if (d == DataResult::Whole || d == DataResult::Cut) result.config = text;
        }
        if (r != ARCHIVE_EOF) return result;
    }
    result.opened = true;

    const std::set<std::string> wanted = choose ? choose(result.config) : std::set<std::string>{};
    if (wanted.empty()) return result;

    // Second pass over the same file: only the chosen entries, each at most once.
    ArchivePtr a = OpenPass(fd.get());
    if (!a) { result.opened = false; return result; }
    archive_entry* e = nullptr;
    int r;
    size_t count = 0;
    std::map<std::string, QByteArray> images;
    std::set<std::string> seen;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        if (++count > caps.entries) { r = ARCHIVE_FATAL; break; }
        if (!Counts(e)) continue;
        const std::string name = archive_entry_pathname(e);
        if (!wanted.count(name) || !seen.insert(name).second) continue;
        const la_int64_t stated = archive_entry_size(e);
        if (static_cast<uint64_t>(stated) > caps.imageBytes) continue;
        QByteArray bytes;
        const DataResult d = ReadData(a.get(), caps.imageBytes, bytes);
        if (d == DataResult::Fatal) { r = ARCHIVE_FATAL; break; }
        if (d == DataResult::Whole && bytes.size() == stated) images.emplace(name, std::move(bytes));
    }
    // A damaged archive changes nothing, not even by the entries read before the damage.
    if (r != ARCHIVE_EOF) { result.opened = false; return result; }
    result.images = std::move(images);
    return result;
}

}  // namespace quorvel
