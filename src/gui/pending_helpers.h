#pragma once
// Stand-in for the window helpers until the main window's own arrive; same interface.

#include <QString>
#include <functional>

class QWidget;

namespace quorvel {

enum class MessageKind { Warning, Error, Information, Question, WarningQuestion };

struct MessageRequest {
    MessageKind kind;
    QString caption;
    QString text;
};

using MessageHandler = std::function<bool(QWidget* parent, const MessageRequest&)>;
MessageHandler SetMessageHandler(MessageHandler handler);

void ShowWarning(QWidget* parent, const QString& text);
bool AskQuestion(QWidget* parent, const QString& caption, const QString& text, bool warningIcon = false);

}  // namespace quorvel
