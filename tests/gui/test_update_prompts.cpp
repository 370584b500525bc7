// The update check as the window shows it: boxes, the product page, and the
// schedule that asks at start.

#include "gui/entry_points.h"
#include "platform/clock_random.h"
#include "window_fixture.h"

#include "loopback_server.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace quorvel;
using namespace quorvel::test;

// Points the update check at the test's own server for as long as the object lives. The destructor
// removes the variable and does not bring back an earlier value, so a URL set outside the tests is
// gone after the first use.
struct ServedBy {
    explicit ServedBy(const LoopbackServer& server) { ::setenv("QUORVEL_UPDATE_URL", server.Url().c_str(), 1); }
    ~ServedBy() { ::unsetenv("QUORVEL_UPDATE_URL"); }
};

// The check runs off the window thread: its boxes come once it has ended.
bool WaitForCheckEnd(MainWindow& window)
{
    // Events are handled during the wait, which lets the boxes come up. After 30 seconds it gives
    // up and returns false, so callers assert on the result before they look at the messages.
    return QTest::qWaitFor([&window] { return !UpdateCheckRunning(window); }, 30000);
}

// A null caption or text means that it is not compared for that case. The yes field is the answer
// given to whatever question comes up.
struct PromptCase {
    const char* name;
    std::string reply;
    bool yes;
    MessageKind kind;
    const char* caption;
    const char* text;
    bool opensPage;
};

TEST(UpdatePrompts, EachReplyShowsItsBox)
{
    // Builds the shortest reply that works: a status line and the blank line that separates the
    // headers from the body.
    const auto ok = [](const std::string& body) { return "HTTP/1.0 200 OK\r\n\r\n" + body; };
    // The body is the version on offer: 251 counts as newer and 250 as the one in use. The 404
    // reply has a body that is itself a number above 250, so a check that ignored the status line
    // would wrongly offer an update. A body of letters is reported as a connection problem too.
    const std::vector<PromptCase> cases = {
        {"newer, Yes", ok("251"), true, MessageKind::Question, "New Update",
         "A new version of Tavrolin PNG to DDS is available! Are you ready to download it right now?", true},
        {"newer, No", ok("251"), false, MessageKind::Question, "New Update", nullptr, false},
        {"same", ok("250"), true, MessageKind::Information, "No Update",
         "There is no update of Tavrolin PNG to DDS yet. You're using the most recent version.", false},
        {"not found", "HTTP/1.1 404 Not Found\r\n\r\n404", true, MessageKind::Error, nullptr,
         "Internet connection problems!", false},
        {"letters", ok("abc"), true, MessageKind::Error, nullptr, "Internet connection problems!", false},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.reply);
        ServedBy served(server);
        WindowFixture f;
        MainWindow& window = f.Build();
        Answers answers;
        answers.yes = c.yes;
        CheckForUpdates(window);
        ASSERT_TRUE(WaitForCheckEnd(window));
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].kind, c.kind);
        if (c.caption) {
            EXPECT_EQ(answers.messages[0].caption, QString::fromLatin1(c.caption));
        }
        if (c.text) {
            EXPECT_EQ(answers.messages[0].text, QString::fromLatin1(c.text));
        }
        // The product page opens only after a Yes to a newer version; a No, an equal version and
        // both error replies leave it closed.
        if (c.opensPage) {
            ASSERT_EQ(answers.opened.size(), 1u);
            EXPECT_EQ(answers.opened[0], QStringLiteral("https://www.tavrolin.example/quorvel/"));
        } else {
            EXPECT_TRUE(answers.opened.empty());
        }
    }
}

TEST(UpdatePrompts, ScheduleAsksOnceTheIntervalHasPassed)
{
    const int64_t day = 86400;
    struct Case {
        int range;
        int64_t age;
        bool asks;
    };
    // Each range has its own interval. Range 1 asks after 8 days but not after 3, range 0 asks
    // after 2, and range 9 asks at 31 days but not at 29. Range 5 stays silent even after 1000
    // days.
    for (const Case c : {Case{1, 8 * day, true}, Case{1, 3 * day, false}, Case{5, 1000 * day, false},
                         Case{0, 2 * day, true}, Case{9, 31 * day, true}, Case{9, 29 * day, false}}) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << ", age " << c.age / day);
        WindowFixture f;
        f.settings.updateRange = c.range;
        // The clock is read once and reused, so the stored date can be compared exactly when
        // nothing is asked, and serves as the lower bound when the question moves it.
        const int64_t before = LocalSecondsSinceEpoch();
        f.settings.updateDate = static_cast<int32_t>(before - c.age);
        MainWindow& window = f.Build();
        Answers answers;
        answers.yes = false;  // No: no network, only the date moves
        AutoUpdateCheck(window);
        if (c.asks) {
            ASSERT_EQ(answers.messages.size(), 1u);
            EXPECT_EQ(answers.messages[0].kind, MessageKind::Question);
            EXPECT_EQ(answers.messages[0].caption, QStringLiteral("Check for Updates"));
            EXPECT_EQ(answers.messages[0].text, QStringLiteral("Do you want to check for updates?"));
            // Even a No moves the date forward to the present, so the question does not return at
            // every start but only after the interval has passed again.
            EXPECT_GE(f.settings.updateDate, before);
        } else {
            EXPECT_TRUE(answers.messages.empty());
            EXPECT_EQ(f.settings.updateDate, static_cast<int32_t>(before - c.age));
        }
    }
}

TEST(UpdatePrompts, YesRunsTheCheck)
{
    LoopbackServer server("HTTP/1.0 200 OK\r\n\r\n250");
    ServedBy served(server);
    WindowFixture f;
    f.settings.updateRange = 1;
    f.settings.updateDate = static_cast<int32_t>(LocalSecondsSinceEpoch() - 8 * 86400);
    MainWindow& window = f.Build();
    Answers answers;
    AutoUpdateCheck(window);
    ASSERT_TRUE(WaitForCheckEnd(window));
    // Answers says Yes unless told otherwise, so two boxes come up: first the question whether to
    // check, then the result, which is the one compared below.
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[1].caption, QStringLiteral("No Update"));
    // The server keeps the request it received, which shows that the check asks for this path and
    // speaks HTTP/1.0.
    EXPECT_NE(server.Request().find("GET /files/quorvel.dat HTTP/1.0\r\n"), std::string::npos);
}

TEST(UpdatePrompts, ASilentServerLeavesTheWindowFreeAndClosingEndsTheCheck)
{
    // This server accepts the connection and then says nothing, so the check stays under way for
    // as long as the test needs and cannot end by itself in between.
    LoopbackServer server("", LoopbackServer::Behaviour::AcceptAndIdle);
    ServedBy served(server);
    // Declared outside the inner block so that it outlives the window. A box from a check that was
    // still running after the window had gone would be recorded here.
    Answers answers;
    {
        WindowFixture f;
        MainWindow& window = f.Build();
        window.SetStatusText(QStringLiteral("Ready"));
        CheckForUpdates(window);
        // Back at once, with the check under way and said so.
        EXPECT_TRUE(UpdateCheckRunning(window));
        EXPECT_EQ(window.StatusText(), QStringLiteral("Checking for a new version..."));
        EXPECT_TRUE(answers.messages.empty());
        // A second start while one runs starts nothing more.
        CheckForUpdates(window);
        // The running check is an object owned by the window under this name, so counting the
        // children shows whether the second call started another one.
        EXPECT_EQ(window.findChildren<QObject*>(QStringLiteral("UpdateCheckRun")).size(), 1);
        // The server has the connection; the window goes on handling events meanwhile.
        EXPECT_TRUE(QTest::qWaitFor([&server] { return server.Served(); }, 10000));
        QApplication::processEvents();
        EXPECT_TRUE(UpdateCheckRunning(window));
    }
    // The window went first: the check was cancelled and joined, and showed nothing.
    EXPECT_TRUE(answers.messages.empty());
}

TEST(UpdatePrompts, TheStatusComesBackWhenTheCheckEnds)
{
    LoopbackServer server("HTTP/1.0 200 OK\r\n\r\n250");
    ServedBy served(server);
    WindowFixture f;
    MainWindow& window = f.Build();
    Answers answers;
    // A known text is set first because the check replaces it while it runs. Finding "Ready" again
    // afterwards shows that the old text was restored and not merely cleared.
    window.SetStatusText(QStringLiteral("Ready"));
    CheckForUpdates(window);
    ASSERT_TRUE(WaitForCheckEnd(window));
    EXPECT_EQ(window.StatusText(), QStringLiteral("Ready"));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].caption, QStringLiteral("No Update"));
}

TEST(UpdatePrompts, WindowStartAsksExceptInScreenshotMode)
{
    for (const char* mode : {"", "T"}) {
        SCOPED_TRACE(mode);
        WindowFixture f;
        f.job.runMode = QString::fromLatin1(mode);
        f.settings.updateRange = 1;
        f.settings.updateDate = static_cast<int32_t>(LocalSecondsSinceEpoch() - 8 * 86400);
        Answers answers;
        answers.yes = false;
        // The earlier schedule tests use Build and call AutoUpdateCheck themselves. Here opening
        // the window has to bring up the question by itself, once the pending events have been
        // handled.
        f.Open();
        QApplication::processEvents();
        // The question is looked up by its text and not by a message count, so another box at the
        // start would not upset the result.
        const bool asked = std::any_of(answers.messages.begin(), answers.messages.end(), [](const MessageRequest& m) {
            return m.text == QStringLiteral("Do you want to check for updates?");
        });
        EXPECT_EQ(asked, *mode == '\0');
    }
}

}  // namespace
