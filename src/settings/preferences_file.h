#pragma once
// PreferencesFile: reader and writer of the small INI dialect that the settings
// file and the profile files share. The whole file is held in memory; a save
// replaces the old file in one rename, so a failed save never loses it, and a
// link at its name is replaced, never written through.

#include "platform/regular_file.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel {

class ReplacementFile;

class PreferencesFile {
public:
    PreferencesFile();
    ~PreferencesFile();  // closes, writing back what was written
    PreferencesFile(const PreferencesFile&) = delete;
    PreferencesFile& operator=(const PreferencesFile&) = delete;

    // Settings and profiles are a few kilobytes; 64 MiB leaves room for any
    // real one (and for long text values) while no device or giant file is read.
    static constexpr uint64_t MaxFileBytes = uint64_t{64} << 20;

    // Reads and parses the whole file; false when it cannot be read, is not a
    // regular file (a folder, FIFO or device) or is larger than MaxFileBytes.
    // A link at the name is read as its file only with LinkRule::Follow (a
    // file the user named); config.ini refuses it.
    bool OpenForReading(const QString& path, LinkRule links = LinkRule::Follow);
    // Starts an empty list for `path`. The old file stays as it is until Close;
    // false when no file can be created there.
    bool Create(const QString& path);
    // Writes the list back when anything was written, then frees everything.
    // False when that write failed (the old file is then untouched). What is
    // written never exceeds MaxFileBytes: the longest values are cut to fit.
    bool Close();

    // Case-insensitive. An empty name selects the entries before the first section.
    // When nothing matches the name stays pending: reads give their defaults and
    // the first write appends the header at the end.
    bool SelectSection(const QString& name);

    int32_t ReadInteger(const QString& key, int32_t defaultValue) const;
    float ReadFloat(const QString& key, float defaultValue) const;
    QString ReadString(const QString& key, const QString& defaultValue) const;

    void WriteInteger(const QString& key, int64_t value);
    void WriteFloat(const QString& key, float value);
    void WriteString(const QString& key, const QString& text);
    void WriteComment(const QString& text);

    // Keys of the current section in file order.
    void ExamineKeys();
    bool NextKey();
    QString KeyName() const;
    QString KeyValue() const;  // spaces and tabs trimmed

    // Value parsing as the readers do it, for callers that hold text already.
    static int32_t ParseInteger(const QString& value);
    static float ParseFloat(const QString& value);
    static QString FormatFloat(float value);

private:
    enum class Kind { Section, Comment, Key };
    struct Entry {
        Kind kind;
        QString name;   // section name, comment text or key name
        QString value;  // key value as read (leading blanks skipped)
    };

    void Parse(const QString& text);
    QByteArray Serialise() const;
    // [first, end) of the current section's entries; empty when none is selected.
    std::pair<size_t, size_t> SectionRange() const;
    const Entry* FindKey(const QString& key) const;
    void MaterialisePending();
    void Insert(size_t at, Entry entry);
    void WriteValue(const QString& key, const QString& value);

    static constexpr ptrdiff_t kBeforeFirstSection = -1;
    static constexpr ptrdiff_t kNoSection = -2;  // a failed selection

    bool open_ = false;
    QString path_;
    std::vector<Entry> entries_;
    ptrdiff_t current_ = kBeforeFirstSection;  // index of the section header
    QString pending_;
    ptrdiff_t lastWritten_ = -1;
    size_t readPos_ = 0;
    ptrdiff_t keyAt_ = -1;
    bool modified_ = false;
    std::unique_ptr<ReplacementFile> target_;  // held from Create to Close
};

}  // namespace quorvel
