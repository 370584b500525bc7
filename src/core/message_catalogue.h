#pragma once
// The built-in message catalogue: texts by group and key, looked up without
// regard to letter case, with the placeholders %s1% to %s4%.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvel {

struct CataloguePair {
    const char16_t* first;   // "_GROUP_", "_END_" or a key
    const char16_t* second;  // group name or text
};

inline constexpr const char16_t* NoStringError = u"%NO_STRING_ERROR%";

class MessageCatalogue {
public:
    struct Group {
        QString name;  // upper case
        int32_t first = 0;
        int32_t last = -1;
        int32_t index[256] = {};
    };

    // Replaces whatever was built before.
    void Build(std::span<const CataloguePair> data);
    QString Text(const QString& group, const QString& key);

    // For tests: the state the lookup rules talk about.
    int32_t CachedGroup() const { return cachedGroup_; }
    const std::vector<Group>& Groups() const { return groups_; }
    const QStringList& Keys() const { return keys_; }
    // Key comparisons made by the last Text call.
    int LastComparisons() const { return lastComparisons_; }

private:
    std::vector<Group> groups_;
    QStringList keys_;   // 1..N, slot 0 empty
    QStringList texts_;
    int32_t cachedGroup_ = 0;
    int lastComparisons_ = 0;
};

std::span<const CataloguePair> BuiltInCatalogueData();

// The process-wide catalogue.
MessageCatalogue& Catalogue();
void BuildMessageCatalogue();
QString CatalogueText(const QString& group, const QString& key);
QString FillPlaceholders(const QString& text, const QString& s1, const QString& s2 = {},
                         const QString& s3 = {}, const QString& s4 = {});

}  // namespace quorvel
