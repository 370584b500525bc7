/*
 * Checks the message and question helpers, and the decoding of a PNG held in memory. The first
 * test puts a recorder in the user's place and compares what reached it. The next two let the real
 * question box come up and press a key in it from a timer, because the call that shows it doesn't
 * return until it is answered. The last test encodes its own picture, so it needs no image file.
 */
#include "gui/png_image.h"
#include "gui/window_helpers.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace quorvel;

TEST(WindowHelpers, CaptionsKindsAndAnswersThroughTheHandler)
{
    quorvel::test::Answers answers;
    ShowWarning(nullptr, QStringLiteral("w"));
    ShowError(nullptr, QStringLiteral("e"));
    ShowInformation(nullptr, QStringLiteral("Caption"), QStringLiteral("i"));
    answers.yes = false;
    EXPECT_FALSE(AskQuestion(nullptr, QStringLiteral("Q"), QStringLiteral("q?")));
    answers.yes = true;
    EXPECT_TRUE(AskQuestion(nullptr, QStringLiteral("Warning"), QStringLiteral("break?"), true));
    // Stops the test here on a wrong count, since the loop below indexes the recorded messages up
    // to 4.
    ASSERT_EQ(answers.messages.size(), 5u);
    // In the order of the calls above. The last entry shows that the extra true turns a plain
    // Question into a WarningQuestion.
    const struct { MessageKind kind; const char* caption; const char* text; } expected[] = {
        {MessageKind::Warning, "Warning", "w"},          {MessageKind::Error, "Error", "e"},
        {MessageKind::Information, "Caption", "i"},      {MessageKind::Question, "Q", "q?"},
        {MessageKind::WarningQuestion, "Warning", "break?"},
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(answers.messages[i].kind, expected[i].kind) << i;
        EXPECT_EQ(answers.messages[i].caption, QLatin1String(expected[i].caption)) << i;
        EXPECT_EQ(answers.messages[i].text, QLatin1String(expected[i].text)) << i;
    }
}

namespace {

// Answers the standard question box with one key once it is up.
bool AskAndPress(Qt::Key key, QuestionDefault defaultAnswer = QuestionDefault::Yes)
{
    // Queued before the question is asked: the timer can fire only in an event loop, and the one
    // that runs next is the box's own, inside AskQuestion.
    QTimer::singleShot(0, [key] {
        std::function<void()> press;
        press = [key, &press] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QTest::keyClick(box, key);
                return;
            }
            QTimer::singleShot(5, press);
        };
        press();
    });
    return AskQuestion(nullptr, QStringLiteral("Warning"), QStringLiteral("Do you want to break the conversion?"), true,
                       defaultAnswer);
}

}  // namespace

TEST(WindowHelpers, StandardQuestionYesByDefaultEscapeIsNo)
{
    EXPECT_TRUE(AskAndPress(Qt::Key_Return));
    EXPECT_FALSE(AskAndPress(Qt::Key_Escape));
}

TEST(WindowHelpers, AQuestionThatThrowsWorkAwayHasNoAsItsDefault)
{
    EXPECT_FALSE(AskAndPress(Qt::Key_Return, QuestionDefault::No));
    EXPECT_FALSE(AskAndPress(Qt::Key_Escape, QuestionDefault::No));
}

TEST(PngImage, DecodesWhatItIsGivenAndRefusesTheRest)
{
    // Each pixel differs from the others, so swapped rows, columns or channels would show. Alpha
    // falls from 255 at x = 0 to 95 at x = 4, which also proves that transparency survives the
    // round trip.
    QImage source(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) source.setPixel(x, y, qRgba(x * 50, y * 80, 200, 255 - x * 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "PNG"));
    const QImage decoded = DecodePngImage(reinterpret_cast<const unsigned char*>(png.constData()), static_cast<size_t>(png.size()));
    ASSERT_FALSE(decoded.isNull());
    ASSERT_EQ(decoded.size(), source.size());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(decoded.pixel(x, y), source.pixel(x, y)) << x << "," << y;

    // Half of a valid file still begins with a correct signature, so this one has to be refused
    // later in the decoding than the plain text below.
    const QByteArray broken = png.left(png.size() / 2);
    EXPECT_TRUE(DecodePngImage(reinterpret_cast<const unsigned char*>(broken.constData()), static_cast<size_t>(broken.size())).isNull());
    EXPECT_TRUE(DecodePngImage(reinterpret_cast<const unsigned char*>("not a png"), 9).isNull());
    EXPECT_TRUE(DecodePngImage(nullptr, 0).isNull());
}
