// The update check's boxes, the small dialogs' commands, the uninstall prompt
// and the screenshot mode, as the main window and start-up call them.

#include "core/identity.h"
#include "core/message_catalogue.h"
#include "gui/commands.h"
#include "gui/entry_points.h"
#include "gui/main_window.h"
#include "gui/small_dialogs.h"
#include "gui/window_helpers.h"
#include "gui/window_sequence.h"
#include "platform/clock_random.h"
#include "platform/files.h"
#include "platform/tcp_client.h"
#include "settings/format_lists.h"
#include "update/update_check.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <thread>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

QString Msg(const char* key)
{
    return CatalogueText(QStringLiteral("Msg"), QString::fromLatin1(key));
}

DialogActions WindowActions()
{
    return {.openUrl = [](const QString& url) { OpenWithShell(url); },
            .warn = [](QWidget* parent, const QString& text) { ShowWarning(parent, text); }};
}

// Written under a temporary name in the folder (given with its "/"), whole or
// not at all; the name is removed again unless the picture is placed.
bool WriteJpeg(const QImage& image, const QString& folder, QTemporaryFile& temp)
{
    temp.setFileTemplate(folder + QStringLiteral(".quorvel-XXXXXX.jpg"));
    if (!temp.open()) return false;
    // A temporary file is private; the picture gets the mode any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(temp.handle(), 0666 & ~mask);
    if (!image.save(&temp, "JPEG", 90) || !temp.flush()) return false;
    temp.close();
    return temp.error() == QFileDevice::NoError;
}

// Both pictures take their final names, or neither does: the first is swapped
// with its old version, so that a second that cannot be placed puts it back.
// Renaming replaces a link planted at a final name instead of following it.
bool PlacePair(QTemporaryFile& first, const QString& firstName, QTemporaryFile& second, const QString& secondName)
{
    const QByteArray firstTemp = NativePath(first.fileName());
    const QByteArray firstFinal = NativePath(firstName);
    const QByteArray secondTemp = NativePath(second.fileName());
    const QByteArray secondFinal = NativePath(secondName);
    struct stat st;
    // A folder in the way would be swapped into the temporary name.
    if (::lstat(firstFinal.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    const bool swapped = ::renameat2(AT_FDCWD, firstTemp.constData(), AT_FDCWD, firstFinal.constData(), RENAME_EXCHANGE) == 0;
    if (!swapped && std::rename(firstTemp.constData(), firstFinal.constData()) != 0) return false;
    if (std::rename(secondTemp.constData(), secondFinal.constData()) == 0) {
        second.setAutoRemove(false);
        // Swapped, the temporary name now holds the old picture, which goes with it.
        if (!swapped) first.setAutoRemove(false);
        return true;
    }
    if (swapped) ::renameat2(AT_FDCWD, firstTemp.constData(), AT_FDCWD, firstFinal.constData(), RENAME_EXCHANGE);
    else ::unlink(firstFinal.constData());
    return false;
}

// What the screen shows of the window, frame included; the window's own
// picture where the platform cannot read the screen.
QImage CaptureWindow(MainWindow& window)
{
    const QRect frame = window.frameGeometry();
    if (QScreen* screen = window.screen()) {
        QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        if (!shot.isNull() && shot.size() == frame.size()) return shot.toImage();
    }
    return window.grab().toImage();
}

}  // namespace

namespace {

void ShowUpdateAnswer(MainWindow& window, UpdateAnswer answer)
{
    switch (answer) {
    case UpdateAnswer::ConnectionProblem:
        ShowError(&window, Msg("Internet connection problems"));
        break;
    case UpdateAnswer::NoUpdate:
        ShowInformation(&window, Msg("No Update"), Msg("No Update Text"));
        break;
    case UpdateAnswer::NewUpdate:
        if (AskQuestion(&window, Msg("New Update"), Msg("New Update Text"))) OpenWithShell(HomepageAddress());
        break;
    }
}

// The check on a thread of its own, so that the window goes on painting and
// answering. A child of the window: when the window goes first (it closes, a
// termination signal), the check is cancelled through its pipe and joined.
class UpdateCheckRun : public QObject {
public:
    explicit UpdateCheckRun(MainWindow& window) : QObject(&window), window_(window)
    {
        setObjectName(QStringLiteral("UpdateCheckRun"));
        HttpLimits limits;
        if (::pipe2(cancel_, O_CLOEXEC | O_NONBLOCK) == 0) limits.cancelFd = cancel_[0];
        statusBefore_ = window.StatusText();
        checking_ = CatalogueText(QStringLiteral("General"), QStringLiteral("Checking for updates"));
        window.SetStatusText(checking_);
        thread_ = std::thread([this, limits] {
            const UpdateAnswer answer = QueryUpdate(limits);
            QMetaObject::invokeMethod(this, [this, answer] { Finish(answer); }, Qt::QueuedConnection);
        });
    }

    ~UpdateCheckRun() override
    {
        Cancel();
        if (thread_.joinable()) thread_.join();
        for (int fd : cancel_) {
            if (fd >= 0) ::close(fd);
        }
    }

private:
    void Cancel()
    {
        const char byte = 1;
        if (cancel_[1] >= 0) [[maybe_unused]] ssize_t n = ::write(cancel_[1], &byte, 1);
    }

    void Finish(UpdateAnswer answer)
    {
        if (thread_.joinable()) thread_.join();
        // Whatever came meanwhile keeps the status bar; else it gets back its text.
        if (window_.StatusText() == checking_) window_.SetStatusText(statusBefore_);
        MainWindow& window = window_;
        // Gone once the boxes are answered; never during their own event loops.
        deleteLater();
        // A session that is ending shows nothing.
        if (!ShutdownRequested()) ShowUpdateAnswer(window, answer);
    }

    MainWindow& window_;
    std::thread thread_;
    int cancel_[2] = {-1, -1};
    QString statusBefore_;
    QString checking_;
};

}  // namespace

void CheckForUpdates(MainWindow& window)
{
    if (ShutdownRequested()) return;
    // One check at a time; the status bar already says that it runs.
    if (window.findChild<UpdateCheckRun*>(QStringLiteral("UpdateCheckRun"), Qt::FindDirectChildrenOnly)) return;
    new UpdateCheckRun(window);
}

bool UpdateCheckRunning(MainWindow& window)
{
    return window.findChild<QObject*>(QStringLiteral("UpdateCheckRun"), Qt::FindDirectChildrenOnly) != nullptr;
}

void AutoUpdateCheck(MainWindow& window)
{
    AppSettings& s = window.Records().settings;
    const int64_t now = LocalSecondsSinceEpoch();
    if (!UpdateCheckDue(s.updateRange, s.updateDate, now) || ShutdownRequested()) return;
    if (AskQuestion(&window, Msg("Check for Updates"), Msg("Ask check for updates"))) CheckForUpdates(window);
    // Whatever the answer, the next question waits a full interval.
    s.updateDate = static_cast<int32_t>(LocalSecondsSinceEpoch());
}

void ShowAboutDialog(MainWindow& window)
{
    QPixmap banner;
    if (const InterfaceImage* image = window.Records().images.Find(AboutBannerNumber)) {
        banner = QPixmap::fromImage(image->normal);
        if (!image->doubled.isNull() && window.devicePixelRatioF() > 1.0) {
            banner = QPixmap::fromImage(image->doubled);
            banner.setDevicePixelRatio(2.0);
        }
    }
    OpenAboutDialog(banner, WindowActions(), &window);
}

void ShowConverterSearchDialog(MainWindow& window)
{
    OpenConverterSearchDialog(WindowActions(), &window);
}

int RunUninstallDialog()
{
    RunUninstallDialogLoop(WindowActions());
    return 0;
}

int RunScreenshotMode(WindowRecords records, const QString& folderText)
{
    QString folder = folderText.isEmpty() ? records.job.programFolder : folderText;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    // As for the console's names: bytes that were no UTF-8 name no folder (never a look-alike).
    if (!IsDirectory(folder)) return 0;

    // The images of a window start; the settings stay the defaults and are never written.
    LoadBuiltInImages(records.registries, records.images);
    LoadInterfaceTheme(records.settings, records.registries, records.images);

    MainWindow window(records);
    window.move(400, 400);
    window.resize(510, 260);
    window.InitMainWindow();
    window.activateWindow();

    // The sample content, in the form a Linux user would see it.
    const QString firstInput = SupportedInputFormats().value(0, QStringLiteral("png"));
    window.InputField()->setText(QStringLiteral("/home/artist/images/tavrolin.") + firstInput);
    QComboBox* folders = window.OutputFolderList();
    folders->addItem(records.images.Icon(records.registries.menuIcons, QStringLiteral("FavFolder")),
                     QStringLiteral("/home/artist/converted/"));
    folders->setCurrentIndex(folders->count() - 1);
    window.OutputFormatList()->setFocus();
    folders->setFocus();
    window.ConvertButton()->setFocus();

    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    QPointer<MainWindow> alive(&window);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    if (!alive || !window.isVisible()) return 0;

    QImage shot = CaptureWindow(window).convertToFormat(QImage::Format_RGB32);
    const int w = shot.width();
    const int h = shot.height();
    if (w <= 0 || h <= 0) return 0;
    {
        QPainter painter(&shot);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(11);  // 8 points at 96 dpi, whatever the screen says
        font.setStyleStrategy(QFont::PreferQuality);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QString address = QString::fromLatin1(WebAddress);
        const QFontMetrics metrics(font);
        const int textWidth = metrics.horizontalAdvance(address);
        painter.drawText(QRect(w - textWidth - 35, h - 26, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         address);
    }
    const int smallHeight = static_cast<int>(std::lround(180.0 / (static_cast<double>(w) / h)));
    const QImage small = shot.scaled(180, std::max(1, smallHeight), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The pair is one picture in two sizes: a disk that holds only one of them keeps the old pair.
    QTemporaryFile big, thumb;
    if (WriteJpeg(shot, folder, big) && WriteJpeg(small, folder, thumb))
        PlacePair(big, folder + QStringLiteral("quorvel1.jpg"), thumb, folder + QStringLiteral("quorvel1x.jpg"));
    window.hide();
    return 0;
}

}  // namespace quorvel
