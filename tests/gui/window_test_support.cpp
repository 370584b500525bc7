/*
 * Sets up the process-wide engine, catalogue and format records that conversions read, and builds
 * a small window whose gadgets can be passed to the conversion code. It also walks a window's tab
 * order by pressing Tab and checks that the stops follow reading order. The walk stores places
 * with scrolling undone, so the order check can compare stops taken at different scroll positions.
 */
#include "window_test_support.h"

#include "image_support.h"

#include "core/message_catalogue.h"
#include "engine/host/drawing.h"
#include "engine/host/engine.h"
#include "engine/host/format_table.h"
#include "settings/format_lists.h"

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QScrollBar>
#include <QFile>

namespace quorvel::test {

QString MakeNoisyPng(const QString& path, int size)
{
    return WriteNoisyPng(path, size, 7);
}

void PrepareConversionRecords(bool withDrawing)
{
    // DevIL's core must be initialised before its ILU utilities, which build on it.
    ilInit();
    iluInit();
    UseEngine(&BuiltInEngine());
    if (withDrawing) UseDrawing(&BuiltInDrawing());
    BuildMessageCatalogue();
    BuildInputFormats(Formats());
    BuildOutputFormats(Formats());
    BuildAcceptedInputExtensions(Formats());
}

// The widgets belong to the window and are deleted with it. gadgets points at lastInput and its
// status callback captures this, so the object must stay where it was built.
GadgetWindow::GadgetWindow() : window(std::make_unique<QWidget>())
{
    window->resize(510, 260);
    input = new QLineEdit(window.get());
    folders = new QComboBox(window.get());
    folders->addItem(QString());  // the one empty item of a fresh window
    formats = new QComboBox(window.get());
    for (int i = 0; i < SupportedOutputFormats().size(); ++i)
        formats->addItem(SupportedOutputFormats().at(i).toUpper(), i);
    gadgets.window = window.get();
    gadgets.inputField = input;
    gadgets.outputFolderList = folders;
    gadgets.outputFormatList = formats;
    gadgets.setStatus = [this](const QString& text) { status = text; };
    gadgets.lastInput = &lastInput;
    window->show();
}

}  // namespace quorvel::test

namespace quorvel::test {

namespace {

// Adds back the offset of each scroll area between w and the window: a widget seen at y 20 in an
// area scrolled by 100 is at 120.
QPoint UnscrolledPlace(QWidget* w, QWidget* window)
{
    QPoint p = w->mapTo(window, QPoint(0, 0));
    for (QWidget* up = w->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
            p.ry() += area->verticalScrollBar()->value();
            p.rx() += area->horizontalScrollBar()->value();
        }
    }
    return p;
}

QString Describe(const TabStop& s)
{
    QString name = s.widget->accessibleName();
    if (name.isEmpty()) name = s.widget->objectName();
    return QStringLiteral("%1 '%2' at %3,%4")
        .arg(QLatin1String(s.widget->metaObject()->className()), name)
        .arg(s.place.x())
        .arg(s.place.y());
}

}  // namespace

std::vector<TabStop> TabChain(QWidget* window, QWidget* start, int limit)
{
    std::vector<TabStop> chain;
    start->setFocus(Qt::TabFocusReason);
    WaitUntil([&] { return QApplication::focusWidget() == start || start->isAncestorOf(QApplication::focusWidget()); }, 2000);
    for (int i = 0; i < limit; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused) break;
        // A combo box's or spin box's line edit stands for its box.
        if (QWidget* up = focused->parentWidget(); up && (qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractSpinBox*>(up)))
            focused = up;
        // Back at the first stop, the walk is complete; limit ends a chain that never returns
        // there.
        if (!chain.empty() && focused == chain.front().widget) break;
        chain.push_back({focused, UnscrolledPlace(focused, window)});
        // Sent to the widget that really has the focus, since focused may now be the enclosing
        // box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    return chain;
}

// Returns the first pair out of order, or an empty string. With a band of 8, (200,40) to (10,44)
// is one row running backwards and is reported, while (200,40) to (10,70) is a new row and passes.
std::string ReadingOrderBreak(const std::vector<TabStop>& chain, int band)
{
    for (size_t i = 1; i < chain.size(); ++i) {
        const QPoint a = chain[i - 1].place;
        const QPoint b = chain[i].place;
        const bool sameRow = std::abs(b.y() - a.y()) <= band;
        if ((sameRow && b.x() > a.x()) || (!sameRow && b.y() > a.y())) continue;
        return (Describe(chain[i - 1]) + QStringLiteral(" -> ") + Describe(chain[i])).toStdString();
    }
    return {};
}

}  // namespace quorvel::test
