// The small dialogs, offscreen: what each control does and which page it opens.

#include "core/message_catalogue.h"
#include "gui/small_dialogs.h"
#include "gui/web_targets.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

using namespace quorvel;

// Records the pages and warnings a dialog asks for, so no browser or message box opens. The
// actions hold a pointer to this object, so it has to outlive the dialogs they are given to and
// must not be moved meanwhile.
struct Recorder {
    std::vector<QString> urls;
    std::vector<QString> warnings;
    DialogActions Actions()
    {
        // The named initialisers have to follow the order in which DialogActions declares its
        // members, or the code does not compile.
        return {.openUrl = [this](const QString& u) { urls.push_back(u); },
                .warn = [this](QWidget*, const QString& t) { warnings.push_back(t); }};
    }
};

class SmallDialogs : public ::testing::Test {};

TEST(WebTargets, CleanExtensionText)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {".PNG", "png"}, {"dds", "dds"}, {"Jpeg 2000 file", "jpeg2000fi"}, {"!!!", ""},
        {"", ""}, {"a.b-c_d", "abcd"}, {"ABCDEFGHIJKLMNOP", "abcdefghijkl"}, {"\u00C9t\u00E9", "t"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CleanExtensionText(QString::fromUtf8(in)), QString::fromLatin1(out)) << in;
    EXPECT_EQ(ConverterSearchUrl("png", "dds"), QStringLiteral("https://www.tavrolin.example/find/png-dds/"));
    EXPECT_EQ(UninstallPageUrl(), QStringLiteral("https://www.tavrolin.example/quorvel/uninstall.html"));
    EXPECT_EQ(SupportMailUrl(), QStringLiteral("mailto:support@tavrolin.example"));
}

TEST_F(SmallDialogs, AboutLinksKeepItOpenAndEscapeClosesIt)
{
    QWidget owner;
    owner.resize(510, 260);
    owner.show();
    Recorder r;
    QPixmap banner(360, 40);
    banner.fill(Qt::red);
    // The dialog deletes itself after closing, and QPointer turns null when that happens. The
    // deletion needs the event loop, which is why the end of the test waits with QTRY_VERIFY
    // instead of checking once.
    QPointer<AboutDialog> about = OpenAboutDialog(banner, r.Actions(), &owner);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->size(), QSize(360, 240));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About..."));
    EXPECT_TRUE(about->isModal() || about->windowModality() != Qt::NonModal);

    QTest::mouseClick(about->WebLink(), Qt::LeftButton);
    QTest::mouseClick(about->MailLink(), Qt::LeftButton);
    ASSERT_EQ(r.urls.size(), 2u);
    EXPECT_EQ(r.urls[0], QStringLiteral("https://www.tavrolin.example/"));
    EXPECT_EQ(r.urls[1], QStringLiteral("mailto:support@tavrolin.example"));
    EXPECT_TRUE(about->isVisible());

    QTest::keyClick(about, Qt::Key_Escape);
    QTRY_VERIFY(about.isNull());
}

TEST_F(SmallDialogs, AboutReturnActsAsOk)
{
    Recorder r;
    QPointer<AboutDialog> about = OpenAboutDialog(QPixmap(), r.Actions(), nullptr);
    // The key goes to the link itself and not to the OK button. Return still has to close the
    // dialog, and the empty URL list shows that it did not follow the link.
    QTest::keyClick(about->WebLink(), Qt::Key_Return);
    QTRY_VERIFY(about.isNull());
    EXPECT_TRUE(r.urls.empty());
}

struct SearchCase {
    const char* from;
    const char* to;
    const char* url;  // nullptr: the warning, dialog stays
};

TEST_F(SmallDialogs, ConverterSearch)
{
    const std::vector<SearchCase> cases = {
        {".PNG", "dds", "https://www.tavrolin.example/find/png-dds/"},
        {"Jpeg 2000 file", "BMP", "https://www.tavrolin.example/find/jpeg2000fi-bmp/"},
        {"!!!", "png", nullptr},
        {"png", "", nullptr},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.from);
        // A fresh recorder for each case starts the URL and warning counts at zero, so the exact
        // counts below hold for every row.
        Recorder r;
        QPointer<ConverterSearchDialog> search = OpenConverterSearchDialog(r.Actions(), nullptr);
        EXPECT_EQ(search->size(), QSize(370, 60));
        EXPECT_EQ(search->windowTitle(), QStringLiteral("Find a File Converter"));
        // Focus may arrive only after some events have been handled, so this retries. Either sign
        // of focus is accepted: hasFocus() or the application's focus widget.
        QTRY_VERIFY(search->FromField()->hasFocus() || QApplication::focusWidget() == search->FromField());
        QTest::keyClicks(search->FromField(), QString::fromUtf8(c.from));
        search->ToField()->setText(QString::fromUtf8(c.to));
        QTest::keyClick(search->ToField(), Qt::Key_Return);
        // A usable pair opens the page and closes the dialog. A field that cleans down to nothing,
        // such as "!!!", counts as not filled in: the warning appears, no page opens and the
        // dialog stays for another try.
        if (c.url) {
            ASSERT_EQ(r.urls.size(), 1u);
            EXPECT_EQ(r.urls[0], QString::fromLatin1(c.url));
            EXPECT_TRUE(r.warnings.empty());
            QTRY_VERIFY(search.isNull());
        } else {
            EXPECT_TRUE(r.urls.empty());
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_EQ(r.warnings[0], QStringLiteral("Please, fill all required fields and try again!"));
            EXPECT_TRUE(search->isVisible());
            // The dialog that stayed open is closed and its deletion awaited, so that the next
            // case does not start with this one still on the screen.
            QTest::keyClick(search, Qt::Key_Escape);
            QTRY_VERIFY(search.isNull());
        }
    }
}

TEST_F(SmallDialogs, UninstallOpensThePageOnlyWhenChecked)
{
    for (bool checked : {true, false}) {
        Recorder r;
        // RunUninstallDialogLoop does not return until the dialog is done, so the clicks are
        // queued beforehand. The timer fires inside that loop, when the dialog is the active modal
        // widget.
        QTimer::singleShot(0, [checked] {
            auto* dialog = qobject_cast<UninstallDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->size(), QSize(300, 100));
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Uninstall"));
            // The box starts out checked, so going straight to Next visits the page, and staying
            // away from it takes a deliberate click.
            EXPECT_TRUE(dialog->FullUninstall()->isChecked());
            EXPECT_EQ(dialog->FullUninstall()->text(), QStringLiteral("Full Uninstall - Visit Uninstall Center"));
            dialog->FullUninstall()->setChecked(checked);
            QTest::mouseClick(dialog->NextButton(), Qt::LeftButton);
        });
        RunUninstallDialogLoop(r.Actions());
        if (checked) {
            ASSERT_EQ(r.urls.size(), 1u);
            EXPECT_EQ(r.urls[0], QStringLiteral("https://www.tavrolin.example/quorvel/uninstall.html"));
        } else {
            EXPECT_TRUE(r.urls.empty());
        }
    }
}

TEST_F(SmallDialogs, EveryControlIsReachedByTabInReadingOrder)
{
    QWidget owner;
    owner.resize(510, 260);
    owner.show();
    Recorder r;
    QPixmap banner(360, 40);
    banner.fill(Qt::red);
    QPointer<AboutDialog> about = OpenAboutDialog(banner, r.Actions(), &owner);
    QPointer<ConverterSearchDialog> search = OpenConverterSearchDialog(r.Actions(), &owner);
    // This dialog lives on the stack, while the other two delete themselves when closed. That is
    // why only those two are held by QPointer and closed at the end.
    UninstallDialog uninstall(r.Actions());
    uninstall.show();
    // The casts give the braced list a single element type, as the three pointers are of different
    // classes and the list's type could not be deduced otherwise.
    for (QDialog* d : {static_cast<QDialog*>(about.data()), static_cast<QDialog*>(search.data()),
                       static_cast<QDialog*>(&uninstall)}) {
        ASSERT_NE(d, nullptr);
        SCOPED_TRACE(d->metaObject()->className());
        d->activateWindow();
        // Tab moves the focus only within an active window, and activation may take some event
        // handling, so the test waits for it before walking the controls.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        // From the first control in the chain, every focusable shown control, in order.
        QWidget* first = d->nextInFocusChain();
        // The focus chain is a ring that also holds hidden, disabled and click-only widgets. The
        // walk skips those and ends at the latest when it is back at the dialog, which then means
        // that no control was found.
        while (first != d && !(first->isVisibleTo(d) && first->isEnabled() && (first->focusPolicy() & Qt::TabFocus)))
            first = first->nextInFocusChain();
        ASSERT_NE(first, d);
        const auto chain = quorvel::test::TabChain(d, first);
        int focusable = 0;
        // This count is made from the child widgets, independently of the Tab order, so a control
        // that Tab never reaches shows up as a difference. A widget with a focus proxy is left out
        // because its focus goes to the proxy, which is counted itself.
        for (QWidget* w : d->findChildren<QWidget*>())
            focusable += w->isVisibleTo(d) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
        EXPECT_EQ(static_cast<int>(chain.size()), focusable);
        EXPECT_EQ(quorvel::test::ReadingOrderBreak(chain), "");
    }
    if (about) about->close();
    if (search) search->close();
}

}  // namespace
