#pragma once
// The formats this product converts. Fixed at start-up; the settings defaults,
// the settings file and the format registry all read them.

#include <QStringList>

namespace quorvel {

inline const QStringList& SupportedInputFormats()
{
    static const QStringList list{QStringLiteral("png")};
    return list;
}

inline const QStringList& SupportedOutputFormats()
{
    static const QStringList list{QStringLiteral("dds")};
    return list;
}

}  // namespace quorvel
