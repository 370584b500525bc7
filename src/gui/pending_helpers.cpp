/*
 * Sends warnings and yes/no questions through one replaceable function held in a static, which
 * starts as a box that blocks until it is answered. ShowWarning and AskQuestion just pack a
 * request and call it. SetMessageHandler swaps it and returns the old one, so a caller can put
 * that back.
 */
#include "gui/pending_helpers.h"

#include "app/message_catalogue.h"

#include <QMessageBox>

namespace quorvel {

namespace {

bool StandardBox(QWidget* parent, const MessageRequest& request)
{
    if (request.kind == MessageKind::Warning) {
        QMessageBox::warning(parent, request.caption, request.text);
        return true;
    }
    QMessageBox box(request.kind == MessageKind::WarningQuestion ? QMessageBox::Warning : QMessageBox::Question,
                    request.caption, request.text, QMessageBox::Yes | QMessageBox::No, parent);
    // Enter answers Yes; Escape answers No.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

MessageHandler& Handler()
{
    static MessageHandler handler = StandardBox;
    return handler;
}

}  // namespace

MessageHandler SetMessageHandler(MessageHandler handler)
{
    MessageHandler old = Handler();
    // An empty handler brings the standard box back, so there is something to call.
    Handler() = handler ? std::move(handler) : MessageHandler(StandardBox);
    return old;
}

void ShowWarning(QWidget* parent, const QString& text)
{
    Handler()(parent, {MessageKind::Warning, CatalogueText(QStringLiteral("Msg"), QStringLiteral("Warning")), text});
}

bool AskQuestion(QWidget* parent, const QString& caption, const QString& text, bool warningIcon)
{
    return Handler()(parent, {warningIcon ? MessageKind::WarningQuestion : MessageKind::Question, caption, text});
}

}  // namespace quorvel
