/*
 * Runs a conversion on a worker thread behind a small window-modal dialog. RunProgressDialog shows
 * the dialog, starts the worker and stays in exec() until the dialog is closed. Meanwhile a timer
 * calls Poll, which takes a snapshot of the shared progress_, steps view_ with it and redraws the
 * widgets through Show. view_.workerHeld is true from a successful start until a step sees the
 * worker's end, and it gates both the polling and the OK button. Stop, Escape and the window's
 * close button all lead to RequestClose, while EndForShutdown closes without asking.
 */
#include "gui/progress_dialog.h"

#include "core/message_catalogue.h"
#include "gui/window_helpers.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace quorvel {

namespace {

// Returned by reference, so SetProgressDialogObserver assigns the same object that
// RunProgressDialog reads.
ProgressDialogObserver& Observer()
{
    static ProgressDialogObserver observer;
    return observer;
}

}  // namespace

bool AskBreakConversion(QWidget* parent)
{
    return AskQuestion(parent, CatalogueText(QStringLiteral("Msg"), QStringLiteral("Warning")),
                       CatalogueText(QStringLiteral("Msg"), QStringLiteral("Ask break conversion")), true,
                       QuestionDefault::No);
}

ProgressDialog::ProgressDialog(QWidget* owner, const AppSettings& s, ConversionJob& job)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      settings_(s), job_(job)
{
    setFixedSize(300, 135);
    label_ = new QLabel(this);
    label_->setGeometry(10, 13, ProgressLabelWidth, 20);
    label_->setTextFormat(Qt::PlainText);  // file names are never markup
    bar_ = new QProgressBar(this);
    bar_->setGeometry(10, 40, ProgressLabelWidth, 20);
    bar_->setTextVisible(false);
    output_ = new QLabel(this);
    output_->setGeometry(10, 66, ProgressLabelWidth, 20);
    output_->setTextFormat(Qt::PlainText);
    output_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ok_ = new QPushButton(CatalogueText(QStringLiteral("Dialog"), QStringLiteral("OK")), this);
    ok_->setGeometry(160, 100, 80, 25);
    ok_->setDefault(true);
    ok_->setEnabled(false);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (!view_.workerHeld) accept();
    });
    // Stop and Open Folder share a place: one belongs to the run, the other to its end.
    stop_ = new QPushButton(CatalogueText(QStringLiteral("Dialog"), QStringLiteral("Stop")), this);
    stop_->setGeometry(60, 100, 95, 25);
    // With auto-default on, a focused Stop would become the default button and Enter would press
    // it.
    stop_->setAutoDefault(false);
    connect(stop_, &QPushButton::clicked, this, &ProgressDialog::RequestClose);
    openFolder_ = new QPushButton(CatalogueText(QStringLiteral("Dialog"), QStringLiteral("Open Folder")), this);
    openFolder_->setGeometry(60, 100, 95, 25);
    openFolder_->setAutoDefault(false);
    openFolder_->hide();
    connect(openFolder_, &QPushButton::clicked, this, [this] {
        if (!view_.outputFolder.isEmpty()) OpenWithShell(view_.outputFolder);
    });

    const int sampleWidth = QFontMetrics(font()).horizontalAdvance(QString::fromUtf16(AverageWidthSample));
    view_ = StartProgressView(static_cast<int>(job_.files.size()), sampleWidth);
    view_.workerHeld = false;  // until the worker has started
    Show(view_);

    poll_.setInterval(PollInterval);
    connect(&poll_, &QTimer::timeout, this, &ProgressDialog::Poll);
}

ProgressDialog::~ProgressDialog()
{
    // Never leave a running thread behind: stop it, the file in hand too, and wait for it.
    if (worker_.joinable()) {
        // The resume must come before the join: a worker still paused would never end, and join()
        // would wait for ever.
        CancelConversion(progress_);
        ResumeConversionWorker(progress_);
        worker_.join();
    }
}

// On false the timer stays off and workerHeld stays false, so Poll has nothing to do.
bool ProgressDialog::StartWorker(WorkerLauncher launch)
{
    if (!TryStartConversionWorker(progress_, settings_, job_, worker_, launch)) return false;
    view_.workerHeld = true;
    poll_.start();
    return true;
}

void ProgressDialog::Poll()
{
    // The timer can still fire while the question is open; returning here leaves view_ alone until
    // it is answered.
    if (asking_ || ending_ || !view_.workerHeld) return;
    const ProgressSnapshot snapshot = TakeProgressSnapshot(progress_, job_);
    if (!ProgressPollStep(view_, snapshot)) return;
    // workerHeld was true at the check above, so false here means this very step saw the end, and
    // the join and the final status happen once per run.
    if (!view_.workerHeld) {
        poll_.stop();
        JoinWorker();
        emit statusChanged(view_.statusText);
    }
    Show(view_);
}

void ProgressDialog::Show(const ProgressView& view)
{
    setWindowTitle(view.caption);
    label_->setText(view.label);
    // The range goes first because QProgressBar ignores a value outside its current range.
    bar_->setRange(0, view.barMaximum);
    bar_->setValue(view.barValue);
    output_->setText(view.outputLine);
    // A failure's name and reason may be shortened to the labels: the whole of them on hover.
    label_->setToolTip(view.failureDetail);
    output_->setToolTip(view.failureDetail);
    stop_->setEnabled(view.stopEnabled);
    // This condition and the next are exact opposites, so one of the two buttons sharing the place
    // is shown and the other hidden.
    stop_->setVisible(view.workerHeld || view.outputFolder.isEmpty());
    openFolder_->setVisible(!view.outputFolder.isEmpty() && !view.workerHeld);
    ok_->setEnabled(view.okEnabled);
    if (view.okEnabled) ok_->setFocus();
}

void ProgressDialog::JoinWorker()
{
    if (worker_.joinable()) worker_.join();
}

void ProgressDialog::reject()
{
    RequestClose();
}

void ProgressDialog::closeEvent(QCloseEvent* event)
{
    // The event is refused so that closing happens through done() alone, which also ends exec().
    event->ignore();
    RequestClose();
}

void ProgressDialog::RequestClose()
{
    if (ending_) {
        done(QDialog::Accepted);
        return;
    }
    if (asking_) return;
    if (ProgressCloseRequest(view_, ConversionWorkerEnded(progress_)) == ProgressCloseAction::AskToStop) {
        asking_ = true;
        PauseConversionWorker(progress_);
        const bool yes = AskBreakConversion(this);
        asking_ = false;
        if (ending_) return;  // the session ended while the question was open
        view_.stopped = yes;
        // Yes stops the file in hand as well: it is not written.
        if (yes) CancelConversion(progress_);
        // Both answers resume the worker: after No it carries on, after Yes it must run to notice
        // the cancel. The early return above needs no resume, since EndForShutdown has already
        // resumed and joined it.
        ResumeConversionWorker(progress_);
        return;
    }
    // An end not yet polled still gets its final texts and status.
    if (view_.workerHeld) Poll();
    done(QDialog::Accepted);
}

void ProgressDialog::EndForShutdown()
{
    if (ending_) return;
    // Set before anything else, so that Poll and a RequestClose still waiting for its answer both
    // back out.
    ending_ = true;
    poll_.stop();
    if (view_.workerHeld) {
        view_.stopped = true;
        {
            // Cleared before the resume, so a worker released from a pause finds running at 0.
            // CancelConversion, which would stop the file in hand too, is not called here.
            std::lock_guard<std::mutex> guard(progress_.progressLock);
            progress_.running.store(0);
        }
        ResumeConversionWorker(progress_);
        JoinWorker();
        // Poll returns early once ending_ is set, so the final step, redraw and status are done
        // here.
        ProgressPollStep(view_, TakeProgressSnapshot(progress_, job_));
        Show(view_);
        emit statusChanged(view_.statusText);
    }
    done(QDialog::Accepted);
}

void RunProgressDialog(QWidget* owner, const AppSettings& s, ConversionJob& job,
                       const std::function<void(const QString&)>& setStatus, const ProgressRun& run)
{
    ProgressDialog dialog(owner, s, job);
    if (run.open) *run.open = &dialog;
    QObject::connect(&dialog, &ProgressDialog::statusChanged, &dialog, [&setStatus](const QString& text) {
        if (setStatus) setStatus(text);
    });
    dialog.setWindowModality(Qt::WindowModal);
    dialog.show();
    if (owner) owner->setEnabled(false);
    // Disabling the owner disables its child widgets too, this dialog among them, so it has to be
    // enabled again afterwards.
    dialog.setEnabled(true);
    dialog.activateWindow();
    dialog.setFocus();
    // Called with the dialog visible but before the worker starts and exec() blocks.
    if (Observer()) Observer()(dialog);
    dialog.StartWorker(run.launch);
    dialog.exec();
    if (owner) {
        owner->setEnabled(true);
        owner->activateWindow();
        owner->setFocus();
    }
}

void SetProgressDialogObserver(ProgressDialogObserver observer)
{
    Observer() = std::move(observer);
}

}  // namespace quorvel
