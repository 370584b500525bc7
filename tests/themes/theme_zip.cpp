/*
 * Builds the zip, PNG and config bytes that theme tests feed to the loader. Both zip writers open
 * an archive, then send each entry as a header followed by the announced number of bytes, and stop
 * at the first failure. They close the archive explicitly because the central directory is written
 * at that point, and an error there must still reach the caller. A finished archive can afterwards
 * have one entry's stated size changed in memory.
 */
#include "theme_zip.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quorvel::test {

namespace {

struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

std::unique_ptr<archive, WriteFree> OpenZip(const QString& path)
{
    std::unique_ptr<archive, WriteFree> a(archive_write_new());
    if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK) return nullptr;
    if (archive_write_open_filename(a.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK) return nullptr;
    return a;
}

bool Header(archive* a, const std::string& name, uint64_t size, bool stored)
{
    if ((stored ? archive_write_zip_set_compression_store(a) : archive_write_zip_set_compression_deflate(a)) !=
        ARCHIVE_OK)
        return false;
    std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
    archive_entry_set_pathname(e.get(), name.c_str());
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0644);
    archive_entry_set_size(e.get(), static_cast<la_int64_t>(size));
    if (archive_write_header(a, e.get()) == ARCHIVE_OK) return true;
    std::fprintf(stderr, "zip header %s: %s\n", name.c_str(), archive_error_string(a));
    return false;
}

bool Data(archive* a, const QByteArray& bytes)
{
    return bytes.isEmpty() ||
           archive_write_data(a, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
}

bool Entries(archive* a, const std::vector<ZipEntry>& entries)
{
    for (const ZipEntry& z : entries)
        if (!Header(a, z.name, static_cast<uint64_t>(z.data.size()), z.stored) || !Data(a, z.data)) return false;
    return true;
}

// Uses memcpy because zip fields can lie at any offset, aligned or not. The bytes are taken in
// host order, which equals zip's order on a little-endian machine; the caller keeps at within
// range.
uint32_t Read32(const QByteArray& b, qsizetype at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}
uint16_t Read16(const QByteArray& b, qsizetype at)
{
    uint16_t v = 0;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}
// data() detaches, so patching a copy leaves the QByteArray it was copied from unchanged.
void Write32(QByteArray& b, qsizetype at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

}  // namespace

bool WriteZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    auto a = OpenZip(path);
    return a && Entries(a.get(), entries) && archive_write_close(a.get()) == ARCHIVE_OK;
}

bool WriteZipStream(const QString& path, const std::vector<ZipEntry>& before, const std::string& name,
                    uint64_t size, const std::function<void(uint64_t, QByteArray&)>& fill)
{
    auto a = OpenZip(path);
    if (!a || !Entries(a.get(), before) || !Header(a.get(), name, size, false)) return false;
    QByteArray piece;
    // Pieces are at most 1 MiB, so 64 MiB takes 64 rounds and never stands in memory whole. fill
    // must write the whole piece and keep its length, because done advances by n.
    for (uint64_t done = 0; done < size;) {
        const uint64_t n = std::min<uint64_t>(size - done, 1 << 20);
        piece.resize(static_cast<qsizetype>(n));
        fill(done, piece);
        if (!Data(a.get(), piece)) return false;
        done += n;
    }
    return archive_write_close(a.get()) == ARCHIVE_OK;
}

// Looks for the record signature at each byte, compares the name, and rewrites the uncompressed
// size, leaving the compressed size and the data as they are. False means that no record has the
// name.
bool PatchZipStatedSize(QByteArray& zip, const std::string& name, uint32_t size)
{
    bool found = false;
    for (qsizetype at = 0; at + 46 <= zip.size(); ++at) {
        const uint32_t sig = Read32(zip, at);
        if (sig == 0x02014b50) {  // central directory record
            const uint16_t n = Read16(zip, at + 28);
            if (at + 46 + n <= zip.size() && zip.mid(at + 46, n).toStdString() == name) {
                Write32(zip, at + 24, size);
                const uint32_t local = Read32(zip, at + 42);
                // A local size of 0 is left alone: zip allows it when the sizes follow the data.
                if (local + 30 <= static_cast<uint32_t>(zip.size()) && Read32(zip, local) == 0x04034b50 &&
                    Read32(zip, local + 22) != 0)
                    Write32(zip, local + 22, size);
                found = true;
            }
        }
    }
    return found;
}

QByteArray SolidPng(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray CrLfText(const std::vector<std::string>& lines)
{
    QByteArray out;
    for (const std::string& line : lines) out += QByteArray::fromStdString(line) + "\r\n";
    return out;
}

}  // namespace quorvel::test
