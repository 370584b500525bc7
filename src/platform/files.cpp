#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel {

namespace {

// Names that are no UTF-8 reach the file system with their bytes only where
// a face asks for it; elsewhere they name nothing.
bool keepUndecodable = false;

// The bytes of a name: UTF-8, each escape of DecodeNativeName as the byte it
// stands for. False for U+0000 (a C string would end there, at another name)
// and for a surrogate that stands for no byte.
bool EncodeName(const QString& name, QByteArray& bytes, bool& escaped)
{
    bytes.clear();
    bytes.reserve(name.size() * 3);
    escaped = false;
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = name[i].unicode();
        char32_t code = unit;
        if (unit == 0) return false;
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 >= size || !QChar::isLowSurrogate(name[i + 1].unicode())) return false;
            code = QChar::surrogateToUcs4(unit, name[++i].unicode());
        } else if (QChar::isLowSurrogate(unit)) {
            if (unit < 0xDC80 || unit > 0xDCFF) return false;
            bytes += char(unit - 0xDC00);
            escaped = true;
            continue;
        }
        if (code < 0x80) {
            bytes += char(code);
        } else if (code < 0x800) {
            bytes += char(0xC0 | (code >> 6));
            bytes += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += char(0xE0 | (code >> 12));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        } else {
            bytes += char(0xF0 | (code >> 18));
            bytes += char(0x80 | ((code >> 12) & 0x3F));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        }
    }
    return true;
}

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none
// (a stray or cut byte, an overlong form, a surrogate, beyond U+10FFFF).
int SequenceLength(const uchar* at, qsizetype left, char32_t& code)
{
    const uchar lead = at[0];
    int length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; least = 0x80; code = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; least = 0x800; code = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; least = 0x10000; code = lead & 0x07; }
    else return 0;
    if (left < length) return 0;
    for (int k = 1; k < length; ++k) {
        if ((at[k] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (at[k] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

void KeepUndecodableNames(bool keep)
{
    keepUndecodable = keep;
}

QByteArray NameBytes(const QString& path)
{
    QByteArray bytes;
    bool escaped = false;
    return EncodeName(path, bytes, escaped) ? bytes : QByteArray();
}

QByteArray NativePath(const QString& path)
{
    QByteArray bytes;
    bool escaped = false;
    if (!EncodeName(path, bytes, escaped) || (escaped && !keepUndecodable)) return {};
    return bytes;
}

static QByteArray Native(const QString& path)
{
    return NativePath(path);
}

bool IsUtf8Name(const QString& path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i].isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) ++i;
        else if (path[i].isSurrogate()) return false;
    }
    return true;
}

QString DecodeNativeName(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto* at = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        char32_t code = 0;
        const int length = SequenceLength(at + i, size - i, code);
        if (length == 0) {
            // As Python's "surrogateescape": the byte comes back from NativePath.
            text += QChar(char16_t(0xDC00 + at[i]));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(char16_t(code));
        }
        i += length;
    }
    return text;
}

QString PrintableName(const QString& path)
{
    QString shown = path;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c.isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) ++i;
        else if (c.isSurrogate()) shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

bool OpenNamedFile(QFile& file, const QString& path)
{
    const QByteArray native = Native(path);
    if (native.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    // Non-blocking: a FIFO at the name opens at once instead of waiting for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    errno = EIO;
    return false;
}

QString TypedPath(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        QUrl url(t);
        // Only this machine's files: no host, or "localhost".
        if (!url.isValid() || !(url.host().isEmpty() || url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0))
            return t;
        url.setHost(QString());
        return url.toLocalFile();
    }
    if (t == u'~' || t.startsWith(QLatin1String("~/"))) return QDir::homePath() + t.mid(1);
    return t;
}

QString AbsoluteTypedPath(const QString& text)
{
    const QString path = TypedPath(text);
    return QDir::isRelativePath(path) && !path.isEmpty() ? QDir::current().absoluteFilePath(path) : path;
}

int64_t FileSize(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(Native(path).constData(), &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) return -2;
    return static_cast<int64_t>(st.st_size);
}

bool IsDirectory(const QString& path)
{
    return FileSize(path) == -2;
}

bool CreateDirectory(const QString& path)
{
    return ::mkdir(Native(path).constData(), 0777) == 0;
}

bool DeleteFile(const QString& path)
{
    return ::unlink(Native(path).constData()) == 0;
}

bool RenameFile(const QString& from, const QString& to)
{
    return ::rename(Native(from).constData(), Native(to).constData()) == 0;
}

ReplacementFile::ReplacementFile(QString path) : path_(std::move(path)) {}

ReplacementFile::~ReplacementFile()
{
    Cancel();
}

bool ReplacementFile::Open()
{
    Cancel();
    const QByteArray target = Native(path_);
    struct stat st;
    // A folder is never replaced; the rename would refuse it only at the end.
    if (target.isEmpty() || (::lstat(target.constData(), &st) == 0 && S_ISDIR(st.st_mode))) return false;
    const qsizetype slash = target.lastIndexOf('/');
    // Hidden and beside the target: the rename stays within one file system.
    QByteArray pattern = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    temp_ = pattern;
    failed_ = false;
    mode_t mode;
    if (::lstat(target.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    return true;
}

bool ReplacementFile::Write(const QByteArray& bytes)
{
    if (fd_ < 0 || failed_) return false;
    const char* p = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool ReplacementFile::Commit()
{
    if (fd_ < 0) return false;
    bool ok = !failed_ && ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    ok = ok && ::rename(temp_.constData(), Native(path_).constData()) == 0;
    if (!ok) ::unlink(temp_.constData());
    temp_.clear();
    return ok;
}

QString ReplacementFile::TemporaryPath() const
{
    return DecodeNativeName(temp_);
}

void ReplacementFile::Cancel()
{
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.constData());
    temp_.clear();
}

// The running executable as an absolute path; empty when it cannot be known.
static QByteArray ExecutableBytes()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n <= 0) break;
        if (static_cast<size_t>(n) < buffer.size()) return QByteArray(buffer.data(), n);
        if (buffer.size() >= (size_t{1} << 20)) break;
        buffer.resize(buffer.size() * 2);  // the name was cut: try a larger buffer
    }
    // Without /proc: the name execve was given, but only an absolute one; a
    // relative name would be looked up in whatever the current folder is now.
    const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (!name || name[0] != '/') return {};
    if (char* real = ::realpath(name, nullptr)) {
        QByteArray path(real);
        std::free(real);
        return path;
    }
    return QByteArray(name);
}

static QString ExecutablePath()
{
    return DecodeNativeName(ExecutableBytes());
}

QByteArray ExecutableFolderBytes()
{
    const QByteArray path = ExecutableBytes();
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray() : path.left(slash + 1);
}

QString ProgramFolder()
{
    const QString path = ExecutablePath();
    return path.isEmpty() ? QStringLiteral("./") : FolderPart(path);
}

QString ProgramBaseName()
{
    QString name = FilePart(ExecutablePath());
    // Without /proc and an absolute start name: the name the program was started by.
    if (name.isEmpty()) name = DecodeNativeName(QByteArray(program_invocation_short_name));
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

namespace {

// HOME, else the account's own home (a service, a stripped environment), with a
// trailing "/"; empty when neither is an absolute folder.
QString HomeFolder()
{
    QString home = qEnvironmentVariable("HOME").trimmed();
    if (!home.startsWith(u'/')) {
        const struct passwd* account = ::getpwuid(::getuid());
        home = account && account->pw_dir ? QFile::decodeName(account->pw_dir) : QString();
    }
    if (!home.startsWith(u'/')) return {};
    if (!home.endsWith(u'/')) home += u'/';
    return home;
}

// A relative XDG_* folder is to be ignored (XDG base directory rules).
QString XdgFolder(const char* variable, const QString& underHome)
{
    const QString folder = qEnvironmentVariable(variable).trimmed();
    if (folder.startsWith(u'/')) return folder;
    const QString home = HomeFolder();
    return home.isEmpty() ? QString() : home + underHome;
}

}  // namespace

QString SpecialFolderPath()
{
    return XdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString UserCacheFolderPath()
{
    return XdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

void MakePrivateFolders(const QString& path)
{
    // Missing parents too, private to the user as the XDG rules ask.
    QString parent;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        parent += u'/' + part;
        if (FileSize(parent) == -1) ::mkdir(Native(parent).constData(), 0700);
    }
}

QString ResolveUserDataFolder(const QString& vendor, const QString& product)
{
    QString path = SpecialFolderPath();
    if (!path.endsWith(u'/')) path += u'/';
    path += vendor + u'/' + product + u'/';
    MakePrivateFolders(path);
    return path;
}

bool FileModifiedTime(const QString& path, int64_t& seconds)
{
    struct stat st;
    if (::stat(Native(path).constData(), &st) != 0) return false;
    seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    return true;
}

bool FileModifiedInstant(const QString& path, FileInstant& instant)
{
    struct stat st;
    if (::stat(Native(path).constData(), &st) != 0) return false;
    instant = {static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int32_t>(st.st_mtim.tv_nsec)};
    return true;
}

bool SetFileModifiedTime(const QString& path, int64_t seconds)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, Native(path).constData(), times, 0) == 0;
}

QString FolderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString FilePart(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString ExtensionPart(const QString& path)
{
    const QString name = FilePart(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

}  // namespace quorvel
