#pragma once
// How the generated documents name the value an option of the table takes.

#include "cli/option_table.h"

#include <QString>

namespace quorvel {

inline QString OptionValueWord(OptionKind kind)
{
    switch (kind) {
    case OptionKind::Integer: return QStringLiteral("integer");
    case OptionKind::Real: return QStringLiteral("real");
    case OptionKind::Keyword: return QStringLiteral("keyword");
    case OptionKind::Text: return QStringLiteral("text");
    case OptionKind::Input:
    case OptionKind::Profile: return QStringLiteral("FILE");
    case OptionKind::Output: return QStringLiteral("PATH");
    case OptionKind::Conversion: return QStringLiteral("STR");
    default: return {};
    }
}

}  // namespace quorvel
