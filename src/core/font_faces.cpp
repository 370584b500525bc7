/*
 * Swaps a face that is not installed for a fixed substitute, provided that one is installed; names
 * compare without regard to letter case.
 */
#include "core/font_faces.h"

namespace quorvel {

namespace {

struct FaceSubstitute {
    const char* face;
    const char* substitute;
};

// Arial needs no row: fontconfig's own aliases give Liberation Sans.
constexpr FaceSubstitute kSubstitutes[] = {
    {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
};

}  // namespace

QString SubstituteFace(const QString& face)
{
    // Trimming serves this table lookup only: " Tahoma " still gives DejaVu Sans, while
    // InstalledFace compares the face with the families as it was passed.
    const QString trimmed = face.trimmed();
    for (const FaceSubstitute& s : kSubstitutes) {
        if (trimmed.compare(QLatin1String(s.face), Qt::CaseInsensitive) == 0) return QString::fromLatin1(s.substitute);
    }
    return {};
}

QString InstalledFace(const QString& face, const QStringList& installedFamilies)
{
    if (installedFamilies.contains(face, Qt::CaseInsensitive)) return face;
    const QString substitute = SubstituteFace(face);
    if (!substitute.isEmpty() && installedFamilies.contains(substitute, Qt::CaseInsensitive)) return substitute;
    return face;
}

}  // namespace quorvel
