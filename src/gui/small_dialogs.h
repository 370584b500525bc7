#pragma once
// About, converter search and uninstall: small dialogs that lead to the vendor's site.

#include <QDialog>
#include <QLabel>
#include <QPixmap>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quorvel {

// What the dialogs do to the outside world; the window face passes its helpers,
// tests pass recorders.
struct DialogActions {
    std::function<void(const QString& url)> openUrl;
    std::function<void(QWidget* parent, const QString& text)> warn;
};

// A label that acts as a link: blue, also when hovered, and a click that keeps the dialog open.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, QWidget* parent);
signals:
    void clicked();
protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const QPixmap& banner, const DialogActions& actions, QWidget* owner);
    LinkLabel* WebLink() const { return webLink_; }
    LinkLabel* MailLink() const { return mailLink_; }
    QPushButton* OkButton() const { return ok_; }

private:
    LinkLabel* webLink_;
    LinkLabel* mailLink_;
    QPushButton* ok_;
};

class ConverterSearchDialog : public QDialog {
    Q_OBJECT
public:
    ConverterSearchDialog(const DialogActions& actions, QWidget* owner);
    QLineEdit* FromField() const { return from_; }
    QLineEdit* ToField() const { return to_; }
    QPushButton* SearchButton() const { return search_; }
    void Search();

private:
    DialogActions actions_;
    QLineEdit* from_;
    QLineEdit* to_;
    QPushButton* search_;
};

class UninstallDialog : public QDialog {
    Q_OBJECT
public:
    UninstallDialog(const DialogActions& actions, QWidget* parent = nullptr);
    QCheckBox* FullUninstall() const { return check_; }
    QPushButton* NextButton() const { return next_; }

private:
    QCheckBox* check_;
    QPushButton* next_;
};

// Open over the owner, modal to it; the owner gets the focus back when they close.
AboutDialog* OpenAboutDialog(const QPixmap& banner, const DialogActions& actions, QWidget* owner);
ConverterSearchDialog* OpenConverterSearchDialog(const DialogActions& actions, QWidget* owner);
// Shows the uninstall dialog centred on the screen until Next or the close box.
void RunUninstallDialogLoop(const DialogActions& actions);

}  // namespace quorvel
