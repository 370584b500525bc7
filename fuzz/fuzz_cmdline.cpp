// Fuzz target: bytes as a command line, split into arguments at NUL bytes and
// decoded as start-up decodes them, through RunCommandLine with a fresh
// settings record each run. The run starts in a temporary folder holding a
// small PNG (a.png) and an output folder (out), made in QUORVEL_FUZZ_WRITABLE
// (the fuzzer's work folder; else a temporary folder). Where the kernel offers
// Landlock, writes anywhere else are refused by it.

#include "cli/command_line.h"
#include "core/image_registry.h"
#include "engine/host/drawing.h"
#include "engine/drawing/watermark.h"
#include "engine/host/engine.h"
#include "engine/host/failure_reason.h"
#include "platform/files.h"

#include "fuzz_one_thread.h"

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace quorvel;

namespace {

constexpr int kMaxArguments = 64;

// Debian 12's kernel headers stop at Landlock's second version.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

// Write rights of Landlock's first three versions; what the kernel does not know is left out.
__u64 WriteRights(int abi)
{
    __u64 rights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                   LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                   LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                   LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    return rights;
}

bool AllowWritesBeneath(int ruleset, const char* path, __u64 rights)
{
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = fd;
    const bool ok = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    ::close(fd);
    return ok;
}

bool ConfineWrites(const QByteArray& writable)
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return false;
    const __u64 rights = WriteRights(static_cast<int>(abi));
    landlock_ruleset_attr attr{};
    attr.handled_access_fs = rights;
    const int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
    if (ruleset < 0) return false;
    const bool ok = AllowWritesBeneath(ruleset, writable.constData(), rights) &&
                    AllowWritesBeneath(ruleset, "/dev/null", LANDLOCK_ACCESS_FS_WRITE_FILE) && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(ruleset);
    return ok;
}

QString WritableFolder(std::unique_ptr<QTemporaryDir>& fallback)
{
    const QByteArray work = qgetenv("QUORVEL_FUZZ_WRITABLE");
    if (!work.isEmpty() && QDir().mkpath(QFile::decodeName(work))) return QFile::decodeName(work);
    fallback = std::make_unique<QTemporaryDir>();
    return fallback->path();
}

struct Harness {
    std::unique_ptr<QTemporaryDir> fallback;
    QString writable = WritableFolder(fallback);
    // Inside the writable folder, so that it can still be removed at the end.
    QTemporaryDir dir{writable + QStringLiteral("/cmdline-XXXXXX")};

    Harness()
    {
        ilInit();
        iluInit();
        FuzzOnOneThread();
        UseEngine(&BuiltInEngine());
        FreeImage_SetOutputMessage(NoteFreeImageMessage);
        FillImageRegistryKeys(Registries());
        UseDrawing(&BuiltInDrawing());
        const QByteArray folder = QFile::encodeName(dir.path());
        FIBITMAP* picture = FreeImage_Allocate(6, 5, 32);
        FreeImage_Save(FIF_PNG, picture, (folder + "/a.png").constData());
        FreeImage_Unload(picture);
        QDir(dir.path()).mkdir(QStringLiteral("out"));
        if (::chdir(folder.constData()) != 0) std::abort();
        // The console's lines and prompts have no reader here.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
#ifndef QUORVEL_FUZZ_REPLAY
        ::dup2(null, STDOUT_FILENO);
#endif
        ::close(null);
        ::setenv("HOME", folder.constData(), 1);
        ::setenv("XDG_CONFIG_HOME", folder.constData(), 1);
        if (!ConfineWrites(QFile::encodeName(writable))) {
#ifdef QUORVEL_FUZZ_REPLAY
            std::fprintf(stderr, "fuzz_cmdline: no Landlock here; the kept corpus runs unconfined\n");
#else
            std::fprintf(stderr, "fuzz_cmdline: no Landlock here; fuzzing would write where it pleases\n");
            std::exit(1);
#endif
        }
    }
};

Harness& TheHarness()
{
    static Harness h;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)TheHarness();
    QStringList params;
    const char* bytes = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && params.size() < kMaxArguments; ++i) {
        if (i == size || data[i] == 0) {
            params << DecodeNativeName(QByteArray(bytes + start, static_cast<qsizetype>(i - start)));
            start = i + 1;
        }
    }
    const CommandLineOutcome outcome = RunCommandLine(params);
    // Only -T hands a folder on.
    if (outcome.next != CommandLineOutcome::Next::ScreenshotMode && !outcome.screenshotFolder.isEmpty())
        __builtin_trap();
    return 0;
}

#ifdef QUORVEL_FUZZ_REPLAY
#include "replay_main.h"
#endif
