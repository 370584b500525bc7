#include "platform/modules.h"

#include "platform/files.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel {

namespace {

void Complain(const QString& fileName, const QString& reason)
{
    const QByteArray line = (ProgramBaseName() + QStringLiteral(": cannot load ") + fileName + QStringLiteral(": ") +
                             reason + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

bool ReadAt(int fd, void* to, size_t bytes, uint64_t offset)
{
    char* p = static_cast<char*>(to);
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, p, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// dlopen maps a module's segments as its headers place them; a page the file
// does not hold faults (SIGBUS) when touched. So a module must be a shared
// object of our own class whose headers, segments and sections all
// lie inside the file. Empty when it does; else why not.
QString DamageOf(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    QString why;
    struct stat st {};
    ElfW(Ehdr) eh {};
    const auto inside = [&](uint64_t offset, uint64_t bytes) {
        return offset <= static_cast<uint64_t>(st.st_size) && bytes <= static_cast<uint64_t>(st.st_size) - offset;
    };
    const auto shorter = [&](uint64_t need) {
        return QStringLiteral("the file is damaged (%1 bytes, its headers need %2)").arg(st.st_size).arg(need);
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = QStringLiteral("not a regular file");
    } else if (!ReadAt(fd, &eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
               eh.e_ident[EI_CLASS] != (__ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32) || eh.e_type != ET_DYN ||
               eh.e_phentsize != sizeof(ElfW(Phdr)) || eh.e_phnum == 0 || eh.e_phnum == PN_XNUM ||
               (eh.e_shnum != 0 && eh.e_shentsize != sizeof(ElfW(Shdr)))) {
        why = QStringLiteral("not a shared object of this machine");
    } else if (!inside(eh.e_phoff, uint64_t{eh.e_phnum} * eh.e_phentsize)) {
        why = shorter(eh.e_phoff + uint64_t{eh.e_phnum} * eh.e_phentsize);
    } else if (!inside(eh.e_shoff, uint64_t{eh.e_shnum} * eh.e_shentsize)) {
        why = shorter(eh.e_shoff + uint64_t{eh.e_shnum} * eh.e_shentsize);
    } else {
        // Each table in one read.
        std::vector<ElfW(Phdr)> ph(eh.e_phnum);
        std::vector<ElfW(Shdr)> sh(eh.e_shnum);
        if (!ReadAt(fd, ph.data(), ph.size() * sizeof(ElfW(Phdr)), eh.e_phoff) ||
            !ReadAt(fd, sh.data(), sh.size() * sizeof(ElfW(Shdr)), eh.e_shoff)) {
            why = QStringLiteral("the file cannot be read");
        }
        for (size_t i = 0; i < ph.size() && why.isEmpty(); ++i)
            if (!inside(ph[i].p_offset, ph[i].p_filesz)) why = shorter(ph[i].p_offset + ph[i].p_filesz);
        for (size_t i = 0; i < sh.size() && why.isEmpty(); ++i)
            if (sh[i].sh_type != SHT_NOBITS && !inside(sh[i].sh_offset, sh[i].sh_size))
                why = shorter(sh[i].sh_offset + sh[i].sh_size);
    }
    ::close(fd);
    return why;
}

// The sanitizers' run-times see every call only through the program's own
// symbols, and refuse RTLD_DEEPBIND: their builds take the default order.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int OwnFirstFlag = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr int OwnFirstFlag = 0;
#else
constexpr int OwnFirstFlag = RTLD_DEEPBIND;
#endif
#else
constexpr int OwnFirstFlag = RTLD_DEEPBIND;
#endif

// A preloaded library (an allocator, a tracer) replaces symbols for every
// object; looking up a module's own first would pass it by, and memory one
// malloc hands out could reach the other's free.
bool SomethingPreloaded()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return (preload && *preload) || ::access("/etc/ld.so.preload", F_OK) == 0;
}

int OpenFlags(ModuleLookup lookup)
{
    const bool ownFirst = lookup == ModuleLookup::OwnFirst && !SomethingPreloaded();
    return RTLD_NOW | RTLD_LOCAL | (ownFirst ? OwnFirstFlag : 0);
}

}  // namespace

void* LoadModuleEntry(const QString& fileName, const char* entry, ModuleLookup lookup)
{
    // The folder as the bytes it is on disk, and only an absolute one: a
    // relative folder would let the working directory choose our code.
    const QByteArray folder = ExecutableFolderBytes();
    if (!folder.startsWith('/')) {
        Complain(fileName, QStringLiteral("the program's own folder is unknown"));
        return nullptr;
    }
    const QByteArray name = QFile::encodeName(fileName);
    QString reason;
    for (const QByteArray& path : {folder + name, folder + "../lib/quorvel/" + name}) {
        if (::access(path.constData(), F_OK) != 0) continue;
        if (const QString damage = DamageOf(path); !damage.isEmpty()) {
            reason = QFile::decodeName(path) + QStringLiteral(": ") + damage;
            continue;
        }
        void* module = ::dlopen(path.constData(), OpenFlags(lookup));
        if (!module) {
            reason = QString::fromLocal8Bit(::dlerror());
            continue;
        }
        if (void* symbol = ::dlsym(module, entry)) return symbol;
        reason = QFile::decodeName(path) + QStringLiteral(" has no entry point ") + QLatin1String(entry);
        ::dlclose(module);
    }
    Complain(fileName, reason.isEmpty() ? QStringLiteral("not found beside the program") : reason);
    return nullptr;
}

const void* ModuleSlot::Get()
{
    if (const void* table = chosen_.load()) return table;
    std::call_once(loadOnce_, [this] {
        using Entry = const void* (*)();
        auto entry = reinterpret_cast<Entry>(LoadModuleEntry(QFile::decodeName(fileName_), entry_, lookup_));
        const void* loaded = entry ? entry() : nullptr;
        // A table handed over meanwhile stays.
        const void* none = nullptr;
        chosen_.compare_exchange_strong(none, loaded);
    });
    return chosen_.load();
}

void* OpenSystemLibrary(const char* soname, ModuleLookup lookup)
{
    void* library = ::dlopen(soname, OpenFlags(lookup));
    if (!library) Complain(QLatin1String(soname), QString::fromLocal8Bit(::dlerror()));
    return library;
}

}  // namespace quorvel
