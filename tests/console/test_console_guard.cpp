// The single-instance guard as the binary meets it: where the lock goes for each
// state of $XDG_RUNTIME_DIR and of the private fallback folder, and that only a
// lock another process really holds ends a start.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel::test;

namespace {

const QString kLockName = QStringLiteral("Tavrolin PNG to DDS 2.5.lock");
const QString kVersion = QStringLiteral("2.5\n");

// Holds an exclusive lock on a file for the object's life, as another copy would.
class HeldLock {
public:
    explicit HeldLock(const QString& path)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() { if (fd_ >= 0) ::close(fd_); }
    bool held() const { return held_; }
private:
    int fd_ = -1;
    bool held_ = false;
};

class Guard : public ConsoleFixture {
protected:
    TempDir tmp;  // stands for /tmp: the fallback folder goes below it
    QString fallback = tmp.file(QStringLiteral("quorvel-") + QString::number(::geteuid()));
    QString runtime = home.file(QStringLiteral("own-runtime"));

    RunResult RunWith(const QString& xdgRuntime, const QStringList& args = {QStringLiteral("-v")})
    {
        return RunQuorvel(args, home.path(), 120000,
                          {QStringLiteral("XDG_RUNTIME_DIR=") + xdgRuntime, QStringLiteral("TMPDIR=") + tmp.path()});
    }
    void MakePrivateRuntime()
    {
        QDir().mkpath(runtime);
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
    }
};

enum class Where { Runtime, Fallback };

struct RuntimeCase {
    const char* what;
    // Prepares $XDG_RUNTIME_DIR's folder; returns the value to set, or empty to skip the case.
    QString (*prepare)(Guard& g, const QString& folder);
    Where lock;
};

QString ChmodFolder(const QString& folder, mode_t mode)
{
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), mode);
    return folder;
}

const RuntimeCase kRuntimeCases[] = {
    {"private and ours", [](Guard&, const QString& f) { return ChmodFolder(f, 0700); }, Where::Runtime},
    {"missing", [](Guard&, const QString& f) { return f; }, Where::Fallback},
    {"unset", [](Guard&, const QString&) { return QStringLiteral(""); }, Where::Fallback},
    {"relative", [](Guard&, const QString&) { return QStringLiteral("runtime"); }, Where::Fallback},
    {"a plain file", [](Guard&, const QString& f) { WriteFile(f, "x"); return f; }, Where::Fallback},
    {"open to others", [](Guard&, const QString& f) { return ChmodFolder(f, 0755); }, Where::Fallback},
    {"lock name taken by a folder",
     [](Guard&, const QString& f) {
         ChmodFolder(f, 0700);
         QDir().mkpath(f + u'/' + kLockName);
         return f;
     },
     Where::Fallback},
    // A FIFO is no lock: the next place is taken.
    {"lock name taken by a FIFO",
     [](Guard&, const QString& f) {
         ChmodFolder(f, 0700);
         ::mkfifo(QFile::encodeName(f + u'/' + kLockName).constData(), 0600);
         return f;
     },
     Where::Fallback},
    {"another user's (after su)",
     [](Guard&, const QString& f) {
         ChmodFolder(f, 0700);
         // Only root can hand a folder to another user.
         if (::geteuid() != 0 || ::chown(QFile::encodeName(f).constData(), 65534, 65534) != 0) return QString();
         return f;
     },
     Where::Fallback},
};

TEST_F(Guard, LockGoesToAPrivateRuntimeFolderElseToOurFallback)
{
    for (const RuntimeCase& c : kRuntimeCases) {
        SCOPED_TRACE(c.what);
        const QString folder = home.file(QStringLiteral("rt-") + QString::fromLatin1(c.what).replace(u' ', u'-'));
        QString value = c.prepare(*this, folder);
        if (value.isNull()) {
            std::printf("[  SKIPPED ] runtime folder %s: needs root\n", c.what);
            continue;
        }
        const QString lockFolder = c.lock == Where::Runtime ? folder : fallback;
        const QString otherFolder = c.lock == Where::Runtime ? fallback : folder;
        // A start, -h and -v included, is never turned away by a folder it cannot use.
        EXPECT_EQ(RunWith(value).out, kVersion);
        EXPECT_TRUE(QFileInfo(lockFolder + u'/' + kLockName).isFile());
        EXPECT_FALSE(QFileInfo(otherFolder + u'/' + kLockName).isFile());
        EXPECT_TRUE(RunWith(value, {QStringLiteral("-h")}).out.contains(QStringLiteral("Usage: quorvel -i")));
        if (c.lock == Where::Fallback) {
            QFileInfo info(fallback);
            EXPECT_TRUE(info.isDir() && !info.isSymLink());
            EXPECT_EQ(info.ownerId(), ::geteuid());
            EXPECT_EQ(int(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)),
                      0);
        }
        {
            // Where the lock really is, a holder ends every start at once, in one line on stderr.
            HeldLock other(lockFolder + u'/' + kLockName);
            ASSERT_TRUE(other.held());
            for (const QStringList& args : {QStringList{QStringLiteral("-v")}, QStringList{QStringLiteral("-h")}}) {
                const RunResult r = RunWith(value, args);
                EXPECT_EQ(r.exitCode, 0);
                EXPECT_EQ(r.out, QString());
                EXPECT_EQ(r.err, QStringLiteral("quorvel: Another copy of Tavrolin PNG to DDS is running.\n"));
            }
        }
        EXPECT_EQ(RunWith(value).out, kVersion);
        QDir(fallback).removeRecursively();
    }
}

TEST_F(Guard, OurFallbackFolderOpenToOthersIsMadePrivate)
{
    ChmodFolder(fallback, 0777);
    EXPECT_EQ(RunWith(QString()).out, kVersion);
    EXPECT_EQ(QFileInfo(fallback).permissions() & QFileDevice::WriteOther, 0);
    EXPECT_TRUE(QFileInfo(fallback + u'/' + kLockName).isFile());
}

TEST_F(Guard, PlantedLinksAreNeverFollowed)
{
    TempDir elsewhere;
    const QString victim = elsewhere.file(QStringLiteral("victim"));
    WriteFile(victim, "keep");
    struct Planted {
        const char* what;
        QString link;    // what is planted
        QString target;  // where it leads
    };
    const Planted cases[] = {
        {"fallback folder is a link", fallback, elsewhere.path()},
        {"lock file is a link", fallback + u'/' + kLockName, victim},
    };
    for (const Planted& p : cases) {
        SCOPED_TRACE(p.what);
        // A link first, so clearing up never walks into what it leads to.
        if (!QFile::remove(fallback)) QDir(fallback).removeRecursively();
        if (p.link != fallback) ChmodFolder(fallback, 0700);
        ASSERT_TRUE(QFile::link(p.target, p.link));
        // No guard then, but the run goes on and nothing is made through the link.
        EXPECT_EQ(RunWith(QString()).out, kVersion);
        EXPECT_TRUE(QFileInfo(p.link).isSymLink());
        EXPECT_EQ(FilesIn(elsewhere.path()), QStringList{QStringLiteral("victim")});
        EXPECT_EQ(ReadFile(victim), QByteArray("keep"));
    }
}

TEST_F(Guard, WithNowhereToLockTheRunGoesOnUnguarded)
{
    // The fallback name is taken by a file: no folder of ours can be made.
    WriteFile(fallback, "not a folder");
    const RunResult r = RunWith(QString(), {QStringLiteral("-q"), QStringLiteral("-i"),
                                            SourceDir() + QStringLiteral("/assets/sample.png"), QStringLiteral("-o"), out});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("sample.dds")});
    EXPECT_EQ(ReadFile(fallback), QByteArray("not a folder"));
}

}  // namespace
