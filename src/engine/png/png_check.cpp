// The reader's check against FreeImage's loader: a file of its own, so that
// programs that use the reader alone (the bound of the benchmarks) map no FreeImage.

#include "core/identity.h"
#include "engine/freeimage/freeimage_lazy.h"
#include "engine/png/png_decode.h"
#include "platform/files.h"
#include "platform/regular_file.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace quorvel {

bool PngDecoder::CompareWithFreeImage()
{
    if (!FreeImageAvailable()) return false;
    // As convert.cpp loads a file that is not ours: FreeImage's loader, 32 bits, raw BGRA bottom-up.
    auto sameAsFreeImage = [](const std::vector<uint8_t>& png) {
        PngDecoder ours;
        if (!ours.Open(png)) return false;
        FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size()));
        FIBITMAP* dib = memory ? FreeImage_LoadFromMemory(FIF_PNG, memory, PNG_DEFAULT) : nullptr;
        FreeImage_CloseMemory(memory);
        if (!dib) return false;
        bool same = FreeImage_GetImageType(dib) == FIT_BITMAP && FreeImage_GetWidth(dib) == ours.Width() &&
                    FreeImage_GetHeight(dib) == ours.Height() &&
                    static_cast<int>(FreeImage_GetBPP(dib)) == ours.FreeImageBpp();
        FIBITMAP* wide = same && FreeImage_GetBPP(dib) != 32 ? FreeImage_ConvertTo32Bits(dib) : dib;
        if (same && wide) {
            const size_t bytes = size_t{ours.Width()} * ours.Height() * 4;
            std::vector<uint8_t> theirs(bytes), mine(bytes);
            FreeImage_ConvertToRawBits(theirs.data(), wide, static_cast<int>(ours.Width() * 4), 32, 0x00FF0000,
                                       0x0000FF00, 0x000000FF, FALSE);
            ours.Unpack(mine.data());
            same = theirs == mine;
        }
        if (wide != dib) FreeImage_Unload(wide);
        FreeImage_Unload(dib);
        return same && wide;
    };
    const std::vector<std::vector<uint8_t>> files = ReaderProbeFiles();
    return !files.empty() && std::all_of(files.begin(), files.end(), sameAsFreeImage);
}

namespace {

std::atomic<bool> memoInUse{false};

// What the check's answer depends on, as text: the code of our reader, the
// files FreeImage's PNG pixels come from, and what decides which files the
// loader would take for them. Equal text, equal answer; any change, a new check.
QByteArray Identity(const char* path)
{
    struct stat st {};
    if (::stat(path, &st) != 0) return QByteArrayLiteral("none");
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' ' +
           QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

// The files FreeImage's PNG pixels come from: itself, libpng and zlib.
constexpr const char* kPixelLibraries[] = {"libfreeimage.so", "libpng16.so", "libz.so"};

// The part of the key known before FreeImage is loaded; empty when it cannot be told.
QByteArray ProcessKey()
{
    Dl_info self{};
    if (!::dladdr(reinterpret_cast<void*>(&ReaderMatchesFreeImage), &self)) return {};
    // The module by the path it was loaded from; a program that links the reader in by its own file.
    const char* reader = self.dli_fname && self.dli_fname[0] == '/' ? self.dli_fname : "/proc/self/exe";
    QByteArray key = QByteArrayLiteral("quorvel png reader check 1\nreader ") + Identity(reader) + ' ' + reader + '\n';
    for (const char* variable : {"LD_LIBRARY_PATH", "LD_PRELOAD"}) {
        const char* value = std::getenv(variable);
        key += QByteArray("env ") + variable + '=' + (value ? value : "") + '\n';
    }
    for (const char* file : {"/etc/ld.so.cache", "/etc/ld.so.preload"}) key += QByteArray("file ") + file + ' ' + Identity(file) + '\n';
    // A path with a line break in it cannot be written down as one line.
    return key.count('\n') == 6 ? key : QByteArray();
}

// "library <dev> <inode> <size> <mtime> <path>" of the file as it is now.
QByteArray LibraryLine(const QByteArray& path)
{
    return QByteArrayLiteral("library ") + Identity(path.constData()) + ' ' + path;
}

// A line of LibraryLine for each pixel library this process has loaded.
QByteArray LoadedLibraries()
{
    QByteArray lines;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const char* path = info->dlpi_name;
            const char* slash = path ? std::strrchr(path, '/') : nullptr;
            if (!slash || std::strchr(path, '\n')) return 0;
            for (const char* name : kPixelLibraries)
                if (std::strncmp(slash + 1, name, std::strlen(name)) == 0)
                    *static_cast<QByteArray*>(out) += LibraryLine(path) + '\n';
            return 0;
        },
        &lines);
    return lines;
}

QString MemoPath()
{
    const QString cache = UserCacheFolderPath();
    if (cache.isEmpty()) return {};
    return cache + u'/' + QLatin1String(VendorFolderName) + u'/' + QLatin1String(ProductShortName) +
           QStringLiteral("/png-reader-check");
}

// The answer a process before this one found, when all it depended on is as it was.
std::optional<bool> RememberedAnswer(const QByteArray& key)
{
    const QString path = MemoPath();
    QByteArray text;
    // Only a regular file at the name: a FIFO there held every start for ever,
    // and a link is not the answer this folder keeps. Anything else: a new check.
    if (key.isEmpty() || path.isEmpty() || !ReadRegularFile(path, 64 * 1024, text)) return std::nullopt;
    // The key, then at least one line of its own.
    if (text.size() <= key.size() || !text.startsWith(key) || !text.endsWith('\n')) return std::nullopt;
    const QList<QByteArray> lines = text.mid(key.size()).chopped(1).split('\n');
    if (lines.size() < 2) return std::nullopt;
    bool freeImage = false;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // The same file still there; an identity holds no "/", a path begins with one.
        const QByteArray& line = lines[i];
        const qsizetype at = line.indexOf(" /");
        if (at < 0 || line.startsWith("library none ") || line != LibraryLine(line.mid(at + 1))) return std::nullopt;
        freeImage = freeImage || line.contains("/libfreeimage.so");
    }
    if (!freeImage) return std::nullopt;
    if (lines.last() == "verdict same") return true;
    if (lines.last() == "verdict different") return false;
    return std::nullopt;
}

// Written whole under a name of its own and renamed: a reader sees the old
// file or the new one. A folder that cannot be written keeps no answer.
void RememberAnswer(const QByteArray& key, bool same)
{
    const QString path = MemoPath();
    const QByteArray libraries = LoadedLibraries();
    if (key.isEmpty() || path.isEmpty() || !libraries.contains("/libfreeimage.so")) return;
    MakePrivateFolders(path.left(path.lastIndexOf(u'/')));
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    // A new name of its own (O_EXCL: never a link's target); the rename replaces whatever stood at the name.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    const QByteArray text = key + libraries + (same ? "verdict same\n" : "verdict different\n");
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    if (::close(fd) != 0 || !written || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        ::unlink(temporary.constData());
}

bool CheckReader()
{
    // A spoiled reader is a test's: it is checked, and its answer is no one's to keep.
    const bool memo = memoInUse.load() && !PngReaderSpoiledForTests();
    const QByteArray key = memo ? ProcessKey() : QByteArray();
    if (const std::optional<bool> remembered = memo ? RememberedAnswer(key) : std::nullopt) return *remembered;
    const bool same = PngDecoder::CompareWithFreeImage();
    // Kept only when FreeImage took part (RememberAnswer finds it loaded).
    if (memo) RememberAnswer(key, same);
    return same;
}

}  // namespace

void RememberReaderCheck(bool remember)
{
    memoInUse.store(remember);
}

bool ReaderMatchesFreeImage()
{
    static const bool matches = CheckReader();
    return matches;
}

}  // namespace quorvel
