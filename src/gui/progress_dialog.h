#pragma once
// The modal dialog behind a conversion from the window: starts the worker,
// polls it, asks before stopping it and reports the result.

#include "engine/host/conversion_job.h"
#include "engine/host/worker.h"
#include "gui/conversion_rules.h"
#include "settings/app_settings.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quorvel {

// Msg "Ask break conversion" with a warning icon, No the default; true when Yes.
bool AskBreakConversion(QWidget* parent);

class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    ProgressDialog(QWidget* owner, const AppSettings& s, ConversionJob& job);
    ~ProgressDialog() override;

    // Starts the worker and the polling; false when no thread can start (the
    // dialog then never polls and only its close box closes it).
    bool StartWorker(WorkerLauncher launch = nullptr);

    const ProgressView& View() const { return view_; }
    QLabel* FileLabel() const { return label_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* StopButton() const { return stop_; }
    QPushButton* OpenFolderButton() const { return openFolder_; }
    QLabel* OutputLabel() const { return output_; }
    ConversionProgress& Progress() { return progress_; }
    // Milliseconds without a poll before the next one.
    static constexpr int PollInterval = 15;

    // The session ends (termination signals, before open dialogs are closed):
    // stop without asking, finish the file in hand, close.
    void EndForShutdown();

signals:
    // The main window's status text once the run has ended.
    void statusChanged(const QString& text);

public slots:
    void Poll();
    void reject() override;  // Escape is a close request

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RequestClose();
    void Show(const ProgressView& view);
    void JoinWorker();

    const AppSettings& settings_;
    ConversionJob& job_;
    ConversionProgress progress_;
    std::thread worker_;
    ProgressView view_;
    QTimer poll_;
    bool asking_ = false;
    bool ending_ = false;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* stop_ = nullptr;        // asks the stop question while the worker runs
    QPushButton* openFolder_ = nullptr;  // in its place at the end, when a file was written
    QLabel* output_ = nullptr;           // the last file written
};

// What the window gives a run besides the job.
struct ProgressRun {
    WorkerLauncher launch = nullptr;           // starts the worker's thread; nullptr: std::thread
    QPointer<ProgressDialog>* open = nullptr;  // holds the dialog while it runs, so a session end reaches it
};

// Runs the dialog for the job's files until it is closed; owner is disabled meanwhile.
// setStatus receives the final status text.
void RunProgressDialog(QWidget* owner, const AppSettings& s, ConversionJob& job,
                       const std::function<void(const QString&)>& setStatus, const ProgressRun& run = {});

// Lets tests watch the dialog a run opens (called once it is shown, before the worker starts).
using ProgressDialogObserver = std::function<void(ProgressDialog&)>;
void SetProgressDialogObserver(ProgressDialogObserver observer);

}  // namespace quorvel
