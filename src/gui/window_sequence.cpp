#include "gui/window_sequence.h"

#include "core/identity.h"
#include "core/message_catalogue.h"
#include "gui/conversion_rules.h"
#include "gui/entry_points.h"
#include "platform/files.h"
#include "platform/instance_guard.h"
#include "settings/settings_file.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {

namespace {

int signalPipe[2] = {-1, -1};
QPointer<MainWindow> signalTarget;
bool closePending = false;  // a signal that came before there was a window to close
bool shutdownRequested = false;

void OnTerminationSignal(int)
{
    // Only the byte here; the window closes on its own thread.
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

DesktopSize PrimaryDesktop()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect r = screen->availableGeometry();
    return {r.width(), r.height()};
}

// Where the stored rectangle meets no screen any more, the window is centred again.
void PlaceWindow(MainWindow& window, const AppSettings& s)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return;
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
    const QRect stored(s.x, s.y, std::max(1, window.width()), std::max(1, window.height()));
    const QRect place = PlaceStoredWindow(stored, screens, primary->availableGeometry());
    if (place.topLeft() != stored.topLeft()) window.move(place.topLeft());
}

// A running conversion stops without its question; open dialogs end next, as
// they would when the session ends; then the window.
void EndForSignal()
{
    shutdownRequested = true;
    if (signalTarget) signalTarget->EndConversionForShutdown();
    for (int guard = 0; guard < 8 && QApplication::activeModalWidget(); ++guard) {
        QApplication::activeModalWidget()->close();
    }
    if (signalTarget) signalTarget->close();
    else closePending = true;
}

// A second start of the window asks this one to come to the front, through
// the socket beside the lock. Its clients are served on threads of their own,
// so that one that sends nothing never holds up the window or the next start;
// a whole request comes to the window's thread. A request may name a file for
// the input field.
class ShowRequests {
public:
    explicit ShowRequests(MainWindow& window)
        : path_(ShowRequestSocketPath(BuildTitleText())), fd_(ListenForShowRequests(path_))
    {
        if (fd_ < 0) return;
        QPointer<MainWindow> target(&window);
        server_ = std::make_unique<ShowRequestServer>(fd_, [target](const QByteArray& file, ShowRequestServer::Handled handled) {
            QMetaObject::invokeMethod(qApp, [target, file, handled] {
                if (target) {
                    BringToFront(*target);
                    // Read as the console reads a name given to it.
                    if (!file.isEmpty()) OpenStartFile(*target, DecodeNativeName(file));
                }
                // The second start ends now, with the window in front.
                handled();
            }, Qt::QueuedConnection);
        });
    }
    ~ShowRequests()
    {
        server_.reset();
        StopListeningForShowRequests(fd_, path_);
    }
    ShowRequests(const ShowRequests&) = delete;
    ShowRequests& operator=(const ShowRequests&) = delete;

private:
    static void BringToFront(MainWindow& window)
    {
        if (window.windowState() & Qt::WindowMinimized) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
        // A dialog that is up (a run's progress, a question) stays the one in front.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
    }

    QByteArray path_;
    int fd_ = -1;
    std::unique_ptr<ShowRequestServer> server_;
};

}  // namespace

bool ShutdownRequested()
{
    return shutdownRequested;
}

int TerminationSignalDescriptor()
{
    return signalPipe[0];
}

void CloseOnTerminationSignals(MainWindow* window)
{
    signalTarget = window;
    if (window && closePending) {
        closePending = false;
        // Queued: the window's start may open a question, which this closes too.
        QMetaObject::invokeMethod(qApp, EndForSignal, Qt::QueuedConnection);
    }
    if (signalPipe[0] >= 0) return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        EndForSignal();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

void RunEventLoop()
{
    QApplication::exec();
}

QString WindowSettingsFilePath()
{
    return ResolveUserDataFolder(QLatin1String(VendorFolderName), QLatin1String(ProductShortName)) +
           QStringLiteral("config.ini");
}

int RunWindowSequence(WindowRecords records, const QString& inputFile)
{
    // From here on a termination signal waits for the window and closes it.
    CloseOnTerminationSignals(nullptr);
    AppSettings& s = records.settings;
    s.settingsFilePath = WindowSettingsFilePath();
    LoadSettings(s, PrimaryDesktop());
    BuildMessageCatalogue();
    LoadBuiltInImages(records.registries, records.images);
    LoadInterfaceTheme(s, records.registries, records.images);

    MainWindow window(records);
    PlaceWindow(window, s);
    CloseOnTerminationSignals(&window);
    ShowRequests showRequests(window);
    // The installed application icon; in a build tree, the Convert artwork.
    // The icon theme is searched once the window is up (the first loop takes
    // this), not on the way to it.
    QMetaObject::invokeMethod(&window, [&window] {
        WindowRecords& r = window.Records();
        QApplication::setWindowIcon(QIcon::fromTheme(QLatin1String(ProductShortName),
                                                     r.images.Icon(r.registries.buttonImages, QStringLiteral("Convert"))));
    }, Qt::QueuedConnection);
    window.InitMainWindow();
    if (!inputFile.isEmpty() && window.isVisible() && !shutdownRequested) OpenStartFile(window, inputFile);
    // The window's start asks its questions in loops of their own; one of them
    // may already have closed the window (a signal), and then the last window
    // closing would never end a loop that starts after it.
    if (window.isVisible() && !shutdownRequested) RunEventLoop();
    CloseOnTerminationSignals(nullptr);

    StoreClosingWindow(s, window.ClosingState());
    SaveSettings(s);
    return 0;
}

}  // namespace quorvel
