#pragma once
// Helpers for the window tests: waiting with a time limit, answering message
// boxes, small PNG inputs, and a stand-in main window with the conversion gadgets.

#include "gui/window_helpers.h"
#include "gui/window_conversion.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace quorvel::test {

// Runs the event loop until condition holds or ten seconds pass.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QTest::qWait(5);
    }
    return true;
}

// Records every message box and gives the answer it is told.
class MessageRecorder {
public:
    explicit MessageRecorder(bool answer = true) : answer_(answer)
    {
        previous_ = SetMessageHandler([this](QWidget*, const MessageRequest& r) {
            requests.push_back(r);
            if (during) during(r);
            return answer_;
        });
    }
    ~MessageRecorder() { SetMessageHandler(previous_); }
    void Answer(bool yes) { answer_ = yes; }
    std::vector<MessageRequest> requests;
    std::function<void(const MessageRequest&)> during;  // runs while the box would be open

private:
    bool answer_;
    MessageHandler previous_;
};

// A noisy picture of size x size, slow enough to convert that a poll sees it.
QString MakeNoisyPng(const QString& path, int size);

// What start-up makes ready before a window converts: the texture library, the
// catalogue and the process-wide format table; with drawing, the steps linked in.
void PrepareConversionRecords(bool withDrawing);

// The conversion gadgets on a plain widget, as the main window lays them out.
struct GadgetWindow {
    GadgetWindow();
    std::unique_ptr<QWidget> window;
    QLineEdit* input = nullptr;
    QComboBox* folders = nullptr;
    QComboBox* formats = nullptr;
    QString status;
    QString lastInput;
    ConversionGadgets gadgets;
};

}  // namespace quorvel::test

namespace quorvel::test {

// The widgets Tab visits from `start` in `window` until it comes back (at most
// `limit` steps), each with its place in the window as if no scroll area were
// scrolled, so that places compare in reading order.
struct TabStop {
    QWidget* widget;
    QPoint place;
};
std::vector<TabStop> TabChain(QWidget* window, QWidget* start, int limit = 200);
// The first stop that breaks reading order (top to bottom, left to right
// within a row band of `band` pixels), as "from -> to"; empty when none does.
std::string ReadingOrderBreak(const std::vector<TabStop>& chain, int band = 8);

}  // namespace quorvel::test
