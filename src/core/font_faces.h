#pragma once
// Windows face names that the default "Fonts" list offers, and the face that
// stands in for each on a stock Debian when the face itself is not installed.
// The watermark font check and the window's font requester both use it.

#include <QString>
#include <QStringList>

namespace quorvel {

// The stand-in for a face with no fontconfig alias of its own, or an empty text.
QString SubstituteFace(const QString& face);

// The face to ask for among the installed families: the face when it is
// installed, else its stand-in when that is installed, else the face unchanged.
QString InstalledFace(const QString& face, const QStringList& installedFamilies);

}  // namespace quorvel
