/*
 * Shows message boxes and opens files or links through two replaceable function objects. Show
 * packs its arguments into a MessageRequest and passes it to the current message handler, which by
 * default runs a modal QMessageBox; OpenWithShell goes through the shell handler in the same way.
 * Both handlers are process-wide state without a lock, so swap them on the thread that shows the
 * boxes.
 */
#include "gui/window_helpers.h"

#include "core/message_catalogue.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace quorvel {

namespace {

bool StandardMessage(QWidget* parent, const MessageRequest& request)
{
    QMessageBox box(parent);
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    switch (request.kind) {
    case MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
    case MessageKind::Question: box.setIcon(QMessageBox::Question); break;
    case MessageKind::WarningQuestion: box.setIcon(QMessageBox::Warning); break;
    }
    if (request.kind == MessageKind::Question || request.kind == MessageKind::WarningQuestion) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(request.defaultAnswer == QuestionDefault::No ? QMessageBox::No : QMessageBox::Yes);
        // Escape and the box's close button both count as No, so a dismissed question never
        // returns true.
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // There is nothing to decide here, so the result is true however the box was closed.
    box.exec();
    return true;
}

void StandardShell(const QString& target)
{
    // A bare path is a local file; anything with a scheme goes as it is.
    const QUrl url = target.startsWith(u'/') ? QUrl::fromLocalFile(target) : QUrl(target, QUrl::StrictMode);
    QDesktopServices::openUrl(url);
}

MessageHandler& CurrentMessageHandler()
{
    // Built at the first call, so the handler is ready even for a caller that runs during static
    // initialisation; the setters assign through the returned reference.
    static MessageHandler handler = StandardMessage;
    return handler;
}

ShellHandler& CurrentShellHandler()
{
    static ShellHandler handler = StandardShell;
    return handler;
}

bool Show(QWidget* parent, MessageKind kind, const QString& caption, const QString& text,
          QuestionDefault defaultAnswer = QuestionDefault::Yes)
{
    return CurrentMessageHandler()(parent, MessageRequest{kind, caption, text, defaultAnswer});
}

}  // namespace

MessageHandler SetMessageHandler(MessageHandler handler)
{
    MessageHandler old = std::move(CurrentMessageHandler());
    // A moved-from std::function holds an unspecified value, so the slot is filled again in either
    // case; calling an empty one would throw std::bad_function_call.
    CurrentMessageHandler() = handler ? std::move(handler) : MessageHandler(StandardMessage);
    return old;
}

ShellHandler SetShellHandler(ShellHandler handler)
{
    ShellHandler old = std::move(CurrentShellHandler());
    CurrentShellHandler() = handler ? std::move(handler) : ShellHandler(StandardShell);
    return old;
}

void ShowWarning(QWidget* parent, const QString& text)
{
    Show(parent, MessageKind::Warning, CatalogueText(QStringLiteral("Msg"), QStringLiteral("Warning")), text);
}

void ShowError(QWidget* parent, const QString& text)
{
    Show(parent, MessageKind::Error, CatalogueText(QStringLiteral("Msg"), QStringLiteral("Error")), text);
}

void ShowInformation(QWidget* parent, const QString& caption, const QString& text)
{
    Show(parent, MessageKind::Information, caption, text);
}

bool AskQuestion(QWidget* parent, const QString& caption, const QString& text, bool warningIcon,
                 QuestionDefault defaultAnswer)
{
    // In StandardMessage the two kinds differ only in their icon; both get Yes and No.
    return Show(parent, warningIcon ? MessageKind::WarningQuestion : MessageKind::Question, caption, text,
                defaultAnswer);
}

void OpenWithShell(const QString& target)
{
    CurrentShellHandler()(target);
}

}  // namespace quorvel
