/*
 * Builds three fixed-size dialogs from catalogue texts and passes what the user chooses to the
 * callbacks in DialogActions, so no dialog opens an address or shows a warning itself. Each
 * constructor places its children at base coordinates and then grows the whole for the font. The
 * about and search dialogs go through OpenOver, which returns at once and leaves them to delete
 * themselves on closing, while the uninstall dialog lives on the stack and blocks in its own event
 * loop.
 */
#include "gui/small_dialogs.h"

#include "core/identity.h"
#include "core/message_catalogue.h"
#include "gui/dialog_place.h"
#include "gui/font_fit.h"
#include "gui/web_targets.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

namespace quorvel {

namespace {

QString Text(const char* group, const char* key)
{
    return CatalogueText(QString::fromLatin1(group), QString::fromLatin1(key));
}

void FixInnerSize(QDialog* dialog, int w, int h)
{
    // Replaces the whole set of flags, so the title bar offers closing but no minimise or
    // maximise. Qt hides a visible widget when its flags change, so this belongs before the dialog
    // is shown.
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(w, h);
}

// Modal to the owner while open; the owner is active again once it closes.
void OpenOver(QDialog* dialog, QWidget* owner)
{
    // The dialog must come from new, and a pointer to it is good only until it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    PlaceOver(dialog, owner);
    if (owner) {
        // With the owner as context object, Qt drops the connection when the owner is destroyed,
        // so the lambda never runs on a dead window.
        QObject::connect(dialog, &QDialog::finished, owner, [owner] { owner->activateWindow(); });
    }
    dialog->show();
    dialog->activateWindow();
}

}  // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // Blue at rest and under the mouse alike.
    setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 0, 255); } QLabel:hover { color: rgb(0, 0, 255); }"));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the link for the keyboard, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The click counts on release and only inside the label, so dragging off before letting go
    // cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    // Space activates the focused link and is consumed here. Other keys go on to QLabel, so Return
    // stays free for the dialog.
    if (event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

AboutDialog::AboutDialog(const QPixmap& banner, const DialogActions& actions, QWidget* owner) : QDialog(owner)
{
    FixInnerSize(this, 360, 240);
    setWindowTitle(Text("About", "Title"));

    auto* bannerLabel = new QLabel(this);
    bannerLabel->setGeometry(0, 0, 360, 40);
    bannerLabel->setPixmap(banner);
    bannerLabel->setScaledContents(true);  // grows with the dialog for a larger font

    auto* frame = new QFrame(this);
    frame->setGeometry(0, 40, 360, 150);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);

    auto* title = new QLabel(BuildTitleText(), this);
    title->setGeometry(20, 50, 320, 20);
    title->setAlignment(Qt::AlignCenter);
    auto* notice = new QLabel(QString::fromUtf16(NoticeLine), this);
    notice->setGeometry(20, 70, 320, 20);
    notice->setAlignment(Qt::AlignCenter);

    auto* webLabel = new QLabel(Text("About", "Website"), this);
    webLabel->setGeometry(80, 100, 60, 20);
    auto* mailLabel = new QLabel(Text("About", "Email"), this);
    mailLabel->setGeometry(80, 120, 50, 20);

    webLink_ = new LinkLabel(QString::fromLatin1(WebAddress), this);
    webLink_->setGeometry(140, 100, 215, 20);
    mailLink_ = new LinkLabel(QString::fromLatin1(SupportAddress), this);
    mailLink_->setGeometry(140, 120, 215, 20);
    webLabel->setBuddy(webLink_);
    mailLabel->setBuddy(mailLink_);

    ok_ = new QPushButton(Text("Dialog", "OK"), this);
    ok_->setGeometry(140, 200, 80, 25);
    ok_->setDefault(true);

    // Copied because the caller's actions may be a temporary that is gone long before a link is
    // clicked; the lambdas then hold their own copy.
    const auto open = actions.openUrl;
    connect(webLink_, &LinkLabel::clicked, this, [open] {
        if (open) open(QString::fromLatin1(WebAddress));
    });
    connect(mailLink_, &LinkLabel::clicked, this, [open] {
        if (open) open(SupportMailUrl());
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // Return and Escape both close it, wherever the focus is.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, &QDialog::accept);
    }
    // Comes last, when every child already has its base geometry.
    GrowPlacedWidgets(this, NeededGrowth(this));
}

ConverterSearchDialog::ConverterSearchDialog(const DialogActions& actions, QWidget* owner)
    : QDialog(owner), actions_(actions)
{
    FixInnerSize(this, 370, 60);
    setWindowTitle(Text("Custom-Converter", "Title"));

    auto* fromLabel = new QLabel(Text("Custom-Converter", "From"), this);
    fromLabel->setGeometry(10, 23, 40, 20);
    from_ = new QLineEdit(this);
    from_->setGeometry(50, 20, 80, 20);
    auto* toLabel = new QLabel(Text("Custom-Converter", "To"), this);
    toLabel->setGeometry(150, 23, 30, 20);
    to_ = new QLineEdit(this);
    to_->setGeometry(180, 20, 80, 20);
    fromLabel->setBuddy(from_);
    toLabel->setBuddy(to_);
    search_ = new QPushButton(Text("Custom-Converter", "Search"), this);
    search_->setGeometry(280, 18, 80, 25);
    // As the default button it is also pressed by Return in either field.
    search_->setDefault(true);
    search_->setAutoDefault(true);

    connect(search_, &QPushButton::clicked, this, &ConverterSearchDialog::Search);
    from_->setFocus();
    GrowPlacedWidgets(this, NeededGrowth(this));
}

void ConverterSearchDialog::Search()
{
    const QString from = CleanExtensionText(from_->text());
    const QString to = CleanExtensionText(to_->text());
    // Tested after cleaning, so a field can hold text and still count as empty. The dialog then
    // stays open with both fields as typed.
    if (from.isEmpty() || to.isEmpty()) {
        if (actions_.warn) actions_.warn(this, Text("Msg", "Empty extensions"));
        return;
    }
    // Hidden first so that it is off the screen while the address is opened. The accept comes last
    // because it sends finished, on which OpenOver's connection activates the owner.
    hide();
    if (actions_.openUrl) actions_.openUrl(ConverterSearchUrl(from, to));
    accept();
}

UninstallDialog::UninstallDialog(const DialogActions& actions, QWidget* parent) : QDialog(parent)
{
    FixInnerSize(this, 300, 100);
    setWindowTitle(Text("Uninstall", "Title"));
    check_ = new QCheckBox(Text("Uninstall", "Uninstall Text"), this);
    check_->setGeometry(30, 20, 250, 20);
    check_->setChecked(true);
    next_ = new QPushButton(Text("Uninstall", "Next"), this);
    next_->setGeometry(200, 60, 80, 25);
    next_->setDefault(true);
    const auto open = actions.openUrl;
    connect(next_, &QPushButton::clicked, this, [this, open] {
        // The box is read at the moment of the click. Next closes the dialog either way, and the
        // close box ends it without opening the page.
        if (check_->isChecked() && open) open(UninstallPageUrl());
        accept();
    });
    GrowPlacedWidgets(this, NeededGrowth(this));
}

AboutDialog* OpenAboutDialog(const QPixmap& banner, const DialogActions& actions, QWidget* owner)
{
    auto* dialog = new AboutDialog(banner, actions, owner);
    OpenOver(dialog, owner);
    // The focus is set once the dialog is shown, so that Return, Space and Escape work from the
    // start.
    dialog->OkButton()->setFocus();
    return dialog;
}

ConverterSearchDialog* OpenConverterSearchDialog(const DialogActions& actions, QWidget* owner)
{
    auto* dialog = new ConverterSearchDialog(actions, owner);
    OpenOver(dialog, owner);
    dialog->FromField()->setFocus();
    return dialog;
}

void RunUninstallDialogLoop(const DialogActions& actions)
{
    // On the stack, so it must not go through OpenOver, whose delete-on-close would free an object
    // that was not made with new. The callbacks need to last only until exec returns.
    UninstallDialog dialog(actions);
    PlaceOver(&dialog, nullptr);
    dialog.activateWindow();
    dialog.exec();
}

}  // namespace quorvel
