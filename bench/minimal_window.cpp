// The yardstick of the window start: a bare Qt Widgets main window with a
// menu bar, a toolbar, a list and a status bar, nothing read from disk.

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Minimal window"));
    window.resize(510, 260);

    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(window.style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("&Open..."));
    open->setShortcut(QKeySequence::Open);
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("E&xit"));
    QObject::connect(quit, &QAction::triggered, &window, &QWidget::close);
    window.menuBar()->addMenu(QStringLiteral("&Edit"))->addAction(QStringLiteral("&Preferences..."));
    window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));

    QToolBar* toolbar = window.addToolBar(QStringLiteral("Main"));
    toolbar->addAction(open);
    toolbar->addAction(window.style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save"));

    auto* list = new QListWidget(&window);
    list->addItems({QStringLiteral("one.png"), QStringLiteral("two.png"), QStringLiteral("three.png")});
    window.setCentralWidget(list);
    window.statusBar()->showMessage(QStringLiteral("Ready"));

    window.show();
    return QApplication::exec();
}
