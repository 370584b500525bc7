#include "draw/path_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

QT_BEGIN_NAMESPACE
void PrintTo(const QPointF& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }
QT_END_NAMESPACE

namespace quorvel::draw {
namespace {

std::vector<QPointF> Points(const QPainterPath& path)
{
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) points.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    return points;
}

struct ParseCase {
    const char* text;
    std::vector<QPointF> points;  // every element of the path, closing element included
};

TEST(PathText, BuildsTheOutline)
{
    const ParseCase cases[] = {
        // Top band of a 100 x 80 picture with left 10, right 20, top 5.
        {"M 0 0 l 100 0 l -20 5 l -70 0 Z", {{0, 0}, {100, 0}, {80, 5}, {10, 5}, {0, 0}}},
        // Negative coordinates and offsets; after a close the next line starts a new
        // figure at the closed figure's start.
        {"M -5 -7 l 3 -2 Z l -1 1", {{-5, -7}, {-2, -9}, {-5, -7}, {-5, -7}, {-6, -6}}},
        {"M 1 2 L 4 6 m 1 1 l +2 0", {{1, 2}, {4, 6}, {5, 7}, {7, 7}}},
        // Any white space separates tokens.
        {"  M\t3  4\nl 1 1  ", {{3, 4}, {4, 5}}},
    };
    for (const ParseCase& c : cases) {
        QPainterPath path;
        ASSERT_TRUE(ParsePathText(QString::fromLatin1(c.text), path)) << c.text;
        EXPECT_EQ(Points(path), c.points) << c.text;
    }
}

TEST(PathText, MalformedTextLeavesThePathAlone)
{
    for (const char* text : {"M 1", "M 1 x", "M 1.5 2", "Q 1 2", "l 1 2 3", "M 1 2 l 3"}) {
        QPainterPath path;
        path.moveTo(9, 9);
        path.lineTo(10, 10);
        const QPainterPath before = path;
        EXPECT_FALSE(ParsePathText(QString::fromLatin1(text), path)) << text;
        EXPECT_EQ(path, before) << text;
    }
}

TEST(PathText, WriterSpacesSignedIntegersAndReadsBack)
{
    PathTextWriter writer;
    writer.MoveTo(0, 40).LineBy(0, -40).LineBy(10, 5).LineBy(0, 25).Close();
    EXPECT_EQ(writer.Text(), QStringLiteral("M 0 40 l 0 -40 l 10 5 l 0 25 Z"));

    QPainterPath path;
    ASSERT_TRUE(ParsePathText(writer.Text(), path));
    EXPECT_EQ(Points(path), (std::vector<QPointF>{{0, 40}, {0, 0}, {10, 5}, {10, 30}, {0, 40}}));
}

}  // namespace
}  // namespace quorvel::draw
