#pragma once
// MainWindow: one input file, recent output folders, the output format, and
// the large Convert button, under a menu bar, a toolbar and a status bar.

#include "core/image_registry.h"
#include "engine/host/conversion_job.h"
#include "engine/host/format_table.h"
#include "gui/built_in_images.h"
#include "gui/window_rules.h"
#include "settings/app_settings.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <map>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace quorvel {

class PreferencesDialog;
class ProgressDialog;

// The records the window works on, handed over by the window face's entry point.
struct WindowRecords {
    AppSettings& settings;
    ConversionJob& job;
    FormatTable& formats;
    const ImageRegistries& registries;
    InterfaceImages& images;
};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // BuildMainWindow: the window with all its parts, hidden.
    explicit MainWindow(WindowRecords records, QWidget* parent = nullptr);
    ~MainWindow() override;

    WindowRecords& Records() { return records_; }

    // Each destroys its old instance first, so a theme or icon-size change rebuilds in place.
    void BuildMenus();
    void BuildToolbar();
    void BuildFieldButtons();

    void InitMainWindow();
    void LayoutMainWindow();
    // Unknown numbers are ignored.
    void RunCommand(int number);
    void NewCommand();
    // F10: the first menu opens, the keyboard in the menu bar.
    void OpenMenuBar();

    void SetStatusText(const QString& text);
    QString StatusText() const;
    BarHeights Bars() const { return bars_; }
    ClosingWindow ClosingState() const;

    // The menu action of a command (nullptr when it has no menu item); it carries the shortcut.
    QAction* MenuAction(int number) const;
    QToolBar* MainToolbar() const { return toolbar_; }
    QToolBar* FieldButton(int index) const { return fieldButtons_.at(static_cast<size_t>(index)); }
    // The button inside a field button's toolbar, the one the Tab order holds.
    QWidget* FieldButtonWidget(int index) const;
    QLineEdit* InputField() const { return inputField_; }
    QComboBox* OutputFolderList() const { return outputFolderList_; }
    QComboBox* OutputFormatList() const { return outputFormatList_; }
    QPushButton* ConvertButton() const { return convertButton_; }
    QLabel* NoticeLabel() const { return noticeLabel_; }
    QWidget* Container() const { return container_; }

    // The open Preferences dialog (nullptr when none is open), and where the
    // opening puts it.
    PreferencesDialog* Preferences() const;
    QPointer<PreferencesDialog>& PreferencesSlot() { return preferences_; }
    // Where a conversion keeps its progress dialog while it runs.
    QPointer<ProgressDialog>& ProgressSlot() { return progress_; }
    // The input of the last conversion: where the next input requester starts.
    QString& LastInput() { return lastInput_; }
    // The session ends: the running conversion, if any, stops without its question.
    void EndConversionForShutdown();

signals:
    // After a command's action has run; tests follow the window through it.
    void commandRun(int number);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* CommandAction(int number, const std::map<QString, int>& icons, QObject* owner);
    QIcon MenuIcon(const char* key) const;
    void ApplySizeBounds();
    void ApplyTabOrder();
    void OutputFormatChosen(int index);

    WindowRecords records_;
    BarHeights bars_;
    MainRows rows_ = RowsFor({});
    std::map<int, QAction*> menuActions_;
    QAction* menuBarKey_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::array<QToolBar*, 3> fieldButtons_{};
    QWidget* central_ = nullptr;
    QWidget* container_ = nullptr;
    QLineEdit* inputField_ = nullptr;
    QComboBox* outputFolderList_ = nullptr;
    QComboBox* outputFormatList_ = nullptr;
    QPushButton* convertButton_ = nullptr;
    QLabel* noticeLabel_ = nullptr;
    QLabel* statusField_ = nullptr;
    QPointer<PreferencesDialog> preferences_;
    QPointer<ProgressDialog> progress_;
    QString lastInput_;
};

}  // namespace quorvel
