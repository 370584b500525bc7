/*
 * Build flattens the group and key pairs into parallel key and text lists, sorts each group's
 * stretch, and notes where each first character begins. Text picks the group, jumps to that
 * position and scans forward until the key matches or has been passed. Entries and groups count
 * from 1, so 0 means "none" throughout. A lookup before Build, or one that finds nothing, returns
 * NoStringError. Text also updates the cached group and the comparison count, so even lookups
 * change the shared catalogue.
 */
#include "core/message_catalogue.h"

#include <algorithm>
#include <string_view>

namespace quorvel {

namespace {

// Sorts below printable characters, so a key comes before its own extensions: "A" plus this mark
// precedes "AB". Build cuts at its first occurrence, so a key must not contain it.
constexpr char16_t Separator = u'\u0001';

// The view points into the string's own buffer and is valid only while that string lives
// unchanged.
std::u16string_view Units(const QString& s)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())};
}

// Index slot of a key: its first code unit, 0 for an empty key, -1 when the
// key starts beyond the 256 slots (such a key can never be found).
int IndexSlot(const QString& key)
{
    if (key.isEmpty()) return 0;
    const char16_t c = key.front().unicode();
    return c < 256 ? static_cast<int>(c) : -1;
}

}  // namespace

void MessageCatalogue::Build(std::span<const CataloguePair> data)
{
    const QString groupMark = QStringLiteral("_GROUP_");
    const QString endMark = QStringLiteral("_END_");

    // The first pass only counts, so the lists can be sized once. It must stop at the same end
    // mark as the second pass, or the indexes there would not fit.
    int32_t groupCount = 0;
    int32_t entryCount = 0;
    for (const CataloguePair& pair : data) {
        const QString first = QString::fromUtf16(pair.first).toUpper();
        if (first == endMark) break;
        if (first == groupMark)
            ++groupCount;
        else
            ++entryCount;
    }

    groups_.assign(static_cast<size_t>(groupCount) + 1, Group{});
    keys_ = QStringList(entryCount + 1);
    texts_ = QStringList(entryCount + 1);
    cachedGroup_ = 0;
    lastComparisons_ = 0;

    // Entry n holds key + U+0001 + text until its group is sorted.
    QStringList combined(entryCount + 1);
    int32_t g = 0;
    int32_t n = 0;
    for (const CataloguePair& pair : data) {
        const QString first = QString::fromUtf16(pair.first).toUpper();
        if (first == endMark) break;
        if (first == groupMark) {
            // A group mark closes the group before it: after three entries in group 1, its last is
            // 3 and the next group's first is 4. Entries ahead of the first mark fall to group 0,
            // which Text never searches.
            groups_[g].last = n;
            Group& next = groups_[g + 1];
            next.name = QString::fromUtf16(pair.second).toUpper();
            next.first = n + 1;
            std::fill(std::begin(next.index), std::end(next.index), 0);
            ++g;
            continue;
        }
        ++n;
        combined[n] = first + Separator + QString::fromUtf16(pair.second);
    }
    groups_[g].last = n;

    for (size_t gi = 1; gi < groups_.size(); ++gi) {
        Group& group = groups_[gi];
        // An empty group has first one above last; its index stays all zero, so lookups in it fail
        // at once.
        if (group.first > group.last) continue;
        // The order is by code unit, not by locale, because Text compares the same way and stops
        // early on the strength of it.
        std::sort(combined.begin() + group.first, combined.begin() + group.last + 1,
                  [](const QString& a, const QString& b) { return Units(a) < Units(b); });
        int previous = 0;
        for (int32_t k = group.first; k <= group.last; ++k) {
            const QString& whole = combined[k];
            const qsizetype cut = whole.indexOf(Separator);
            keys_[k] = whole.left(cut);
            texts_[k] = whole.mid(cut + 1);
            const int c = IndexSlot(keys_[k]);
            // Sorting puts equal first characters side by side, so only the first of each run is
            // recorded: OK, OPEN and PASTE at 5 to 7 give O = 5 and P = 7.
            if (c >= 0 && c != previous) {
                group.index[c] = k;
                previous = c;
            }
        }
    }
}

QString MessageCatalogue::Text(const QString& group, const QString& key)
{
    lastComparisons_ = 0;
    QString result = QString::fromUtf16(NoStringError);
    if (groups_.empty()) return result;

    const QString upperGroup = group.toUpper();
    const QString upperKey = key.toUpper();

    // Repeated lookups in one group skip the search. A failed search leaves 0 behind, so the next
    // call searches again.
    if (groups_[cachedGroup_].name != upperGroup) {
        cachedGroup_ = 0;
        for (size_t gi = 1; gi < groups_.size(); ++gi) {
            if (groups_[gi].name == upperGroup) {
                cachedGroup_ = static_cast<int32_t>(gi);
                break;
            }
        }
    }
    if (cachedGroup_ == 0) return result;

    const Group& record = groups_[cachedGroup_];
    const int slot = IndexSlot(upperKey);
    if (slot < 0) return result;
    int32_t k = record.index[slot];
    if (k == 0) return result;

    const std::u16string_view wanted = Units(upperKey);
    while (true) {
        ++lastComparisons_;
        const int order = wanted.compare(Units(keys_[k]));
        if (order == 0) {
            result = texts_[k];
            break;
        }
        // Keys ascend, so once the wanted key sorts before the current one, no later key can
        // match. This also ends a scan that has run into the next first character.
        if (order < 0) break;
        ++k;
        if (k > record.last) break;
    }
    return result;
}

MessageCatalogue& Catalogue()
{
    static MessageCatalogue catalogue;
    return catalogue;
}

void BuildMessageCatalogue()
{
    Catalogue().Build(BuiltInCatalogueData());
}

QString CatalogueText(const QString& group, const QString& key)
{
    return Catalogue().Text(group, key);
}

QString FillPlaceholders(const QString& text, const QString& s1, const QString& s2,
                         const QString& s3, const QString& s4)
{
    if (text.isEmpty()) return text;
    QString result = text;
    const QString* values[] = {&s1, &s2, &s3, &s4};
    for (int i = 0; i < 4; ++i) {
        // An empty value leaves its placeholder standing in the text.
        if (values[i]->isEmpty()) continue;
        result.replace(QStringLiteral("%s") + QString::number(i + 1) + u'%', *values[i],
                       Qt::CaseInsensitive);
    }
    return result;
}

}  // namespace quorvel
