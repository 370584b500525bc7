#include "platform/modules.h"

#include "platform/files.h"

#include <QFile>

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace quorvel {

namespace {

void Complain(const QString& fileName, const QString& reason)
{
    const QByteArray line = (ProgramBaseName() + QStringLiteral(": cannot load ") + fileName + QStringLiteral(": ") +
                             reason + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

void* LoadModuleEntry(const QString& fileName, const char* entry)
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
        void* module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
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

}  // namespace quorvel
