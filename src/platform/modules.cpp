#include "platform/modules.h"

#include "platform/files.h"

#include <QFile>

#include <cstdio>
#include <dlfcn.h>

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
    const QString folder = ProgramFolder();
    // A relative folder would let the working directory choose our code.
    if (!folder.startsWith(u'/')) {
        Complain(fileName, QStringLiteral("the program's own folder is unknown"));
        return nullptr;
    }
    QString reason;
    for (const QString& path : {folder + fileName, folder + QStringLiteral("../lib/quorvel/") + fileName}) {
        if (FileSize(path) < 0) continue;
        void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            reason = QString::fromLocal8Bit(::dlerror());
            continue;
        }
        if (void* symbol = ::dlsym(module, entry)) return symbol;
        reason = path + QStringLiteral(" has no entry point ") + QLatin1String(entry);
        ::dlclose(module);
    }
    Complain(fileName, reason.isEmpty() ? QStringLiteral("not found beside the program") : reason);
    return nullptr;
}

}  // namespace quorvel
