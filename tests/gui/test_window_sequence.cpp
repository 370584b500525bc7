/*
 * Raises each termination signal while a modal dialog runs its own event loop, and expects the
 * dialog to end first and the main window to be hidden after it.
 */
#include "gui/window_sequence.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace quorvel;
using quorvel::test::WindowFixture;

TEST(TerminationSignals, CloseOpenDialogsThenTheWindow)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        WindowFixture f;
        MainWindow& w = f.Open();
        CloseOnTerminationSignals(&w);
        QDialog dialog(&w);
        dialog.setModal(true);
        // The signal comes while the modal dialog runs its own loop.
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        bool timedOut = false;
        // Without this limit a signal that closes nothing would leave exec() blocking the whole
        // test run.
        QTimer::singleShot(10000, &dialog, [&] {
            timedOut = true;
            dialog.reject();
        });
        dialog.exec();
        EXPECT_FALSE(timedOut) << signal;
        QTRY_VERIFY(!w.isVisible());
        CloseOnTerminationSignals(nullptr);
    }
}
