#pragma once
// Message boxes and the shell's "open" for every window part. Tests replace
// them to answer the boxes and to see what would have been opened.

#include <QString>
#include <functional>

class QWidget;

namespace quorvel {

enum class MessageKind { Warning, Error, Information, Question, WarningQuestion };

// Which answer Return gives; a question that throws work away defaults to No.
enum class QuestionDefault { Yes, No };

struct MessageRequest {
    MessageKind kind;
    QString caption;
    QString text;
    QuestionDefault defaultAnswer = QuestionDefault::Yes;
};

// Returns true for OK or Yes.
using MessageHandler = std::function<bool(QWidget* parent, const MessageRequest&)>;
using ShellHandler = std::function<void(const QString& target)>;

// An empty handler puts the standard one back; each returns the one it replaced.
MessageHandler SetMessageHandler(MessageHandler handler);
ShellHandler SetShellHandler(ShellHandler handler);

// Caption Msg "Warning" and Msg "Error" from the catalogue.
void ShowWarning(QWidget* parent, const QString& text);
void ShowError(QWidget* parent, const QString& text);
void ShowInformation(QWidget* parent, const QString& caption, const QString& text);
// Yes and No, Yes the default unless told otherwise, Escape No; true when Yes is chosen.
bool AskQuestion(QWidget* parent, const QString& caption, const QString& text, bool warningIcon = false,
                 QuestionDefault defaultAnswer = QuestionDefault::Yes);

// A file path, a web address or a mail link, opened as the desktop opens it; the result is not checked.
void OpenWithShell(const QString& target);

}  // namespace quorvel
