#include "settings/preferences_file.h"

#include "platform/files.h"
#include "platform/regular_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <new>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView TrimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.sliced(b, e - b);
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The process locale may use a decimal comma once Qt has set it from the
// environment; numbers in the file are always C-locale.
locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

// One entry is one line: a line break inside a value would split it and the
// rest would read back as a key or section of its own.
QByteArray LineBytes(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('\r', ' ');
    bytes.replace('\n', ' ');
    return bytes;
}

}  // namespace

PreferencesFile::PreferencesFile() = default;

PreferencesFile::~PreferencesFile()
{
    Close();
}

bool PreferencesFile::OpenForReading(const QString& path, LinkRule links)
{
    Close();
    QByteArray bytes;
    // A FIFO, a device or a folder never blocks or floods the reader: it is simply no file.
    if (!ReadRegularFile(path, MaxFileBytes, bytes, links)) return false;
    try {
        if (bytes.size() > 2 && bytes.startsWith("\xEF\xBB\xBF"))
            Parse(QString::fromUtf8(QByteArrayView(bytes).sliced(3)));
        else
            Parse(QString::fromLatin1(bytes));
    } catch (const std::bad_alloc&) {
        entries_.clear();
        return false;
    }
    path_ = path;
    open_ = true;
    return true;
}

bool PreferencesFile::Create(const QString& path)
{
    Close();
    // The old file is only replaced by Close, so a save that fails half-way
    // never leaves the user without settings. Opening the replacement now tells
    // whether a file can be created there at all.
    auto target = std::make_unique<ReplacementFile>(path);
    if (!target->Open()) return false;
    target_ = std::move(target);
    path_ = path;
    open_ = true;
    modified_ = true;  // even an empty list replaces the old file
    return true;
}

bool PreferencesFile::Close()
{
    bool ok = true;
    if (open_ && modified_) {
        if (!target_) {
            target_ = std::make_unique<ReplacementFile>(path_);
            if (!target_->Open()) ok = false;
        }
        if (ok) {
            const QByteArray bytes = Serialise();
            ok = !bytes.isEmpty() && target_->Write(bytes) && target_->Commit();
        }
        if (!ok) target_->Cancel();
    }
    target_.reset();
    open_ = false;
    path_.clear();
    entries_.clear();
    entries_.shrink_to_fit();
    current_ = kBeforeFirstSection;
    pending_.clear();
    lastWritten_ = -1;
    readPos_ = 0;
    keyAt_ = -1;
    modified_ = false;
    return ok;
}

void PreferencesFile::Parse(const QString& text)
{
    entries_.clear();
    const QStringView all(text);
    const qsizetype n = all.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && all[end] != u'\r' && all[end] != u'\n') ++end;
        QStringView line = all.sliced(start, end - start);
        start = end + 1;  // CR LF leaves an empty line behind, which is skipped

        qsizetype p = 0;
        while (p < line.size() && IsBlank(line[p])) ++p;
        line = line.sliced(p);
        if (line.isEmpty()) continue;

        if (line[0] == u';') {
            QStringView rest = line.sliced(1);
            if (rest.startsWith(u' ')) rest = rest.sliced(1);
            entries_.push_back({Kind::Comment, rest.toString(), {}});
        } else if (line[0] == u'[') {
            QStringView rest = line.sliced(1);
            const qsizetype close = rest.indexOf(u']');
            if (close >= 0) rest = rest.first(close);
            entries_.push_back({Kind::Section, rest.toString(), {}});
        } else {
            const qsizetype eq = line.indexOf(u'=');
            QStringView name = eq >= 0 ? line.first(eq) : line;
            while (!name.isEmpty() && IsBlank(name.back())) name.chop(1);
            QStringView value;
            if (eq >= 0) {
                value = line.sliced(eq + 1);
                qsizetype v = 0;
                while (v < value.size() && IsBlank(value[v])) ++v;
                value = value.sliced(v);
            }
            entries_.push_back({Kind::Key, name.toString(), value.toString()});
        }
    }
}

namespace {

// At most `cap` bytes of UTF-8, never half a character.
QByteArrayView CutUtf8(const QByteArray& bytes, size_t cap)
{
    if (static_cast<size_t>(bytes.size()) <= cap) return bytes;
    size_t end = cap;
    while (end > 0 && (static_cast<unsigned char>(bytes[static_cast<qsizetype>(end)]) & 0xC0) == 0x80) --end;
    return QByteArrayView(bytes).first(static_cast<qsizetype>(end));
}

}  // namespace

QByteArray PreferencesFile::Serialise() const
{
    // Text can grow on its way out (a byte that was no UTF-8 comes back as three),
    // and a file over MaxFileBytes would be refused whole by the next read. So
    // when the lines would not fit, the longest values are cut to one length
    // that fits; every other setting stays.
    std::vector<QByteArray> values;
    values.reserve(entries_.size());
    uint64_t fixed = 5, total = 5;
    for (const Entry& e : entries_) {
        const QByteArray name = LineBytes(e.name);
        fixed += static_cast<uint64_t>(name.size()) + 5;
        values.push_back(e.kind == Kind::Key ? LineBytes(e.value) : QByteArray());
        total += static_cast<uint64_t>(name.size()) + 5 + static_cast<uint64_t>(values.back().size());
    }
    size_t cap = std::numeric_limits<size_t>::max();
    if (total > MaxFileBytes) {
        if (fixed > MaxFileBytes) return {};
        const auto sizeWith = [&](size_t limit) {
            uint64_t sum = fixed;
            for (const QByteArray& v : values) sum += std::min<uint64_t>(static_cast<uint64_t>(v.size()), limit);
            return sum;
        };
        size_t low = 0, high = static_cast<size_t>(MaxFileBytes);  // sizeWith(low) fits
        while (low < high) {
            const size_t mid = low + (high - low + 1) / 2;
            if (sizeWith(mid) <= MaxFileBytes) low = mid;
            else high = mid - 1;
        }
        cap = low;
    }

    QByteArray out("\xEF\xBB\xBF\r\n");
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        switch (e.kind) {
        case Kind::Section:
            out += '[';
            out += LineBytes(e.name);
            out += ']';
            break;
        case Kind::Comment:
            out += "; ";
            out += LineBytes(e.name);
            break;
        case Kind::Key:
            out += LineBytes(e.name);
            out += " = ";
            out += CutUtf8(values[i], cap);
            break;
        }
        out += "\r\n";
    }
    return out;
}

std::pair<size_t, size_t> PreferencesFile::SectionRange() const
{
    if (current_ == kNoSection) return {0, 0};
    const size_t first = current_ == kBeforeFirstSection ? 0 : static_cast<size_t>(current_) + 1;
    size_t end = first;
    while (end < entries_.size() && entries_[end].kind != Kind::Section) ++end;
    return {first, end};
}

bool PreferencesFile::SelectSection(const QString& name)
{
    pending_.clear();
    readPos_ = 0;
    keyAt_ = -1;
    if (name.isEmpty()) {
        current_ = kBeforeFirstSection;
        return true;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].kind == Kind::Section && entries_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            current_ = static_cast<ptrdiff_t>(i);
            return true;
        }
    }
    current_ = kNoSection;
    pending_ = name;
    return false;
}

const PreferencesFile::Entry* PreferencesFile::FindKey(const QString& key) const
{
    const auto [first, end] = SectionRange();
    for (size_t i = first; i < end; ++i) {
        const Entry& e = entries_[i];
        if (e.kind == Kind::Key && e.name.compare(key, Qt::CaseInsensitive) == 0) return &e;
    }
    return nullptr;
}

int32_t PreferencesFile::ParseInteger(const QString& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) negative = value[i++] == u'-';
    // Read as a 64-bit number (saturating), then keep the low 32 bits.
    constexpr uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + 1;
    uint64_t magnitude = 0;
    for (; i < value.size() && IsAsciiDigit(value[i]); ++i) {
        const uint64_t digit = value[i].unicode() - u'0';
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    int64_t wide;
    if (negative) wide = magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    else wide = magnitude == limit ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

float PreferencesFile::ParseFloat(const QString& value)
{
    const QStringView trimmed = TrimBlanks(value);
    if (trimmed.compare(u"+Infinity", Qt::CaseInsensitive) == 0) return std::numeric_limits<float>::infinity();
    if (trimmed.compare(u"-Infinity", Qt::CaseInsensitive) == 0) return -std::numeric_limits<float>::infinity();
    if (trimmed.compare(u"NaN", Qt::CaseInsensitive) == 0) return std::numeric_limits<float>::quiet_NaN();

    // Take only the leading decimal number, so strtod never sees hex, "inf" or "nan".
    const qsizetype n = value.size();
    qsizetype i = 0;
    if (i < n && (value[i] == u'+' || value[i] == u'-')) ++i;
    qsizetype digits = 0;
    while (i < n && IsAsciiDigit(value[i])) ++i, ++digits;
    if (i < n && value[i] == u'.') {
        ++i;
        while (i < n && IsAsciiDigit(value[i])) ++i, ++digits;
    }
    if (digits == 0) return 0.0f;
    if (i < n && (value[i] == u'e' || value[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (value[j] == u'+' || value[j] == u'-')) ++j;
        if (j < n && IsAsciiDigit(value[j])) {
            while (j < n && IsAsciiDigit(value[j])) ++j;
            i = j;
        }
    }
    const std::string number = value.first(i).toLatin1().toStdString();
    const double d = strtod_l(number.c_str(), nullptr, CLocale());
    return static_cast<float>(d);
}

QString PreferencesFile::FormatFloat(float value)
{
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("+Infinity") : QStringLiteral("-Infinity");
    const QString fixed = QString::number(static_cast<double>(value), 'f', 6);
    // Six decimals lose small values (a gamma of 1e-7 read back as 0); nine
    // significant digits give every float back (a zero's sign is not kept).
    if (ParseFloat(fixed) == value) return fixed;
    return QString::number(static_cast<double>(value), 'g', 9);
}

int32_t PreferencesFile::ReadInteger(const QString& key, int32_t defaultValue) const
{
    const Entry* e = FindKey(key);
    return e ? ParseInteger(e->value) : defaultValue;
}

float PreferencesFile::ReadFloat(const QString& key, float defaultValue) const
{
    const Entry* e = FindKey(key);
    return e ? ParseFloat(e->value) : defaultValue;
}

QString PreferencesFile::ReadString(const QString& key, const QString& defaultValue) const
{
    const Entry* e = FindKey(key);
    return e ? TrimBlanks(e->value).toString() : defaultValue;
}

void PreferencesFile::MaterialisePending()
{
    if (current_ != kNoSection) return;
    entries_.push_back({Kind::Section, pending_, {}});
    current_ = static_cast<ptrdiff_t>(entries_.size()) - 1;
    lastWritten_ = current_;
    pending_.clear();
}

void PreferencesFile::Insert(size_t at, Entry entry)
{
    entries_.insert(entries_.begin() + static_cast<ptrdiff_t>(at), std::move(entry));
    const auto shifted = [at](ptrdiff_t& index) {
        if (index >= 0 && static_cast<size_t>(index) >= at) ++index;
    };
    shifted(current_);
    shifted(lastWritten_);
    lastWritten_ = static_cast<ptrdiff_t>(at);
}

void PreferencesFile::WriteValue(const QString& key, const QString& value)
{
    if (!open_) return;
    MaterialisePending();
    modified_ = true;
    const auto [first, end] = SectionRange();
    for (size_t i = first; i < end; ++i) {
        Entry& e = entries_[i];
        if (e.kind == Kind::Key && e.name.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            lastWritten_ = static_cast<ptrdiff_t>(i);
            return;
        }
    }
    Insert(end, {Kind::Key, key, value});
}

void PreferencesFile::WriteInteger(const QString& key, int64_t value)
{
    WriteValue(key, QString::number(value));
}

void PreferencesFile::WriteFloat(const QString& key, float value)
{
    WriteValue(key, FormatFloat(value));
}

void PreferencesFile::WriteString(const QString& key, const QString& text)
{
    WriteValue(key, text);
}

void PreferencesFile::WriteComment(const QString& text)
{
    if (!open_) return;
    MaterialisePending();
    modified_ = true;
    const auto [first, end] = SectionRange();
    // Right after the last written entry while that lies in this section.
    const auto header = static_cast<ptrdiff_t>(first) - 1;
    size_t at = end;
    if (lastWritten_ >= 0 && lastWritten_ >= header && static_cast<size_t>(lastWritten_) < end)
        at = static_cast<size_t>(lastWritten_) + 1;
    Insert(at, {Kind::Comment, text, {}});
}

void PreferencesFile::ExamineKeys()
{
    readPos_ = SectionRange().first;
    keyAt_ = -1;
}

bool PreferencesFile::NextKey()
{
    // Walks on from the last key to the next section header: each call costs
    // only the entries it passes, so a whole section is read in linear time.
    if (current_ == kNoSection) {
        keyAt_ = -1;
        return false;
    }
    const size_t first = current_ == kBeforeFirstSection ? 0 : static_cast<size_t>(current_) + 1;
    for (size_t i = std::max(readPos_, first); i < entries_.size(); ++i) {
        if (entries_[i].kind == Kind::Section) {
            readPos_ = i;
            break;
        }
        if (entries_[i].kind == Kind::Key) {
            keyAt_ = static_cast<ptrdiff_t>(i);
            readPos_ = i + 1;
            return true;
        }
    }
    keyAt_ = -1;
    return false;
}

QString PreferencesFile::KeyName() const
{
    return keyAt_ >= 0 && static_cast<size_t>(keyAt_) < entries_.size() ? entries_[keyAt_].name : QString();
}

QString PreferencesFile::KeyValue() const
{
    return keyAt_ >= 0 && static_cast<size_t>(keyAt_) < entries_.size()
               ? TrimBlanks(entries_[keyAt_].value).toString()
               : QString();
}

}  // namespace quorvel
