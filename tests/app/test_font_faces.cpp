#include "core/font_faces.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(FontFaces, WindowsFacesOfTheDefaultListHaveStandIns)
{
    const QStringList debian{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};
    struct Case { const char* face; const char* asked; };
    const Case cases[] = {
        {"Tahoma", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},
        {" Tahoma ", "DejaVu Sans"},
        {"Arial", "Arial"},                   // fontconfig's own alias serves it
        {"Liberation Sans", "Liberation Sans"},
        {"Nope", "Nope"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstalledFace(QString::fromLatin1(c.face), debian), QString::fromLatin1(c.asked)) << c.face;

    // An installed face is used as it is; a stand-in that is missing is not asked for.
    EXPECT_EQ(InstalledFace(QStringLiteral("Tahoma"), {QStringLiteral("Tahoma")}), QStringLiteral("Tahoma"));
    EXPECT_EQ(InstalledFace(QStringLiteral("Tahoma"), {}), QStringLiteral("Tahoma"));
    EXPECT_EQ(SubstituteFace(QStringLiteral("Arial")), QString());
}

}  // namespace
}  // namespace quorvel
