/*
 * Moves the main window's input file, output folder and output format between its fields and the
 * conversion job, and starts the conversion. The functions taking ConversionGadgets do the work;
 * the MainWindow overloads at the end gather the gadgets and records and forward to them. Typed,
 * picked and dropped files all meet in AddInputFileToWindow, which queues the file before it
 * touches any field. Settings and job are changed in place, and the folder list is then rebuilt
 * from both, so they must be updated before FillOutputFolderList runs.
 */
#include "gui/window_conversion.h"

#include "core/message_catalogue.h"
#include "engine/host/drawing.h"
#include "engine/host/run_rules.h"
#include "gui/conversion_rules.h"
#include "gui/entry_points.h"
#include "gui/file_filters.h"
#include "gui/main_window.h"
#include "gui/window_helpers.h"
#include "gui/progress_dialog.h"
#include "gui/recent_folders.h"
#include "platform/files.h"
#include "settings/format_lists.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QResizeEvent>

namespace quorvel {

namespace {

QString Text(const char* group, const char* key)
{
    return CatalogueText(QLatin1String(group), QLatin1String(key));
}

void SetStatus(const ConversionGadgets& g, const QString& text)
{
    if (g.setStatus) g.setStatus(text);
}

// The item's data, not its row, is the index into the supported formats. No list or no selection
// gives an empty string.
QString SelectedOutputFormat(const ConversionGadgets& g)
{
    if (g.outputFormatList == nullptr || g.outputFormatList->currentIndex() < 0) return {};
    return SupportedOutputFormats().value(g.outputFormatList->currentData().toInt());
}

// Requesters and drops hand control back to the window before it goes on.
void ServiceEvents()
{
    // Handlers can run inside this call, for at most about 2 milliseconds, so callers finish
    // changing the fields and the job first.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// Old and new size are equal: the event makes the window go through its resize handling although
// nothing changed size. It is queued, not sent at once, and Qt's event queue takes ownership of
// it.
void PostResize(QWidget* window)
{
    if (window) QCoreApplication::postEvent(window, new QResizeEvent(window->size(), window->size()));
}

QString DefaultOpenFile(QWidget* parent, const QString& caption, const QString& initial, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, initial, filter);
}

QString DefaultPickFolder(QWidget* parent, const QString& caption, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

}  // namespace

// One set of hooks for the whole program, created on first use. Assigning through the reference
// changes what later requests call.
RequesterHooks& Requesters()
{
    static RequesterHooks hooks{DefaultOpenFile, DefaultPickFolder};
    return hooks;
}

// The fields are copied into the job first, then the job is checked, and only a job that passes
// goes on to the output depth, the recent folders and the progress dialog.
void ConvertFromWindow(const ConversionGadgets& g, AppSettings& s, ConversionJob& job, const FormatTable& formats)
{
    // A missing gadget counts as empty text, so the check below judges it like an empty field.
    const QString input = TakeWindowFields(job, formats, g.inputField ? g.inputField->text() : QString(),
                                           g.outputFolderList ? g.outputFolderList->currentText() : QString(),
                                           SelectedOutputFormat(g));
    // Stored before the check, so a refused conversion also sets where the next input requester
    // starts.
    if (g.lastInput) *g.lastInput = input;
    SetStatus(g, Text("General", "Preparing"));
    const ConversionCheck check = CheckWindowConversion(s, job, LoadRunFont);
    if (!check.Passed()) {
        // Nothing ran: the bar says what the check found, not "Conversion stopped".
        SetStatus(g, ConversionCheckStatus(check));
        ShowWarning(g.window, ConversionCheckMessage(check));
        return;
    }
    SetWindowOutputDepth(s, job);
    // Placed after the check so that the folder of a refused conversion is not added to the recent
    // ones here.
    if (AddRecentOutFolder(s, job.outputFolder)) FillOutputFolderList(g, s, job);
    SetStatus(g, Text("General", "Converting"));
    RunProgressDialog(g.window, s, job, g.setStatus, g.progress);
    // The check was given LoadRunFont, so a text watermark may have a font loaded by now. It is
    // released after the dialog call returns, and only if one is loaded.
    if (s.doWatermark == WatermarkText && RunFontLoaded()) ReleaseRunFont();
}

bool AddInputFileToWindow(const ConversionGadgets& g, AppSettings& s, ConversionJob& job, const FormatTable& formats,
                          const QString& path)
{
    // A rejected file ends here, before the input field, the folder list or the recent folders
    // change.
    if (!QueueInputFile(job, formats, path, job.inputArgument)) return false;
    if (g.inputField) g.inputField->setText(path);
    // Only a blank output field is filled from the input's folder; a folder already entered there
    // stays.
    if (g.outputFolderList && g.outputFolderList->currentText().trimmed().isEmpty()) {
        const QString folder = OutputFolderForInput(job.inputArgument, path);
        AddRecentOutFolder(s, folder);
        job.outputFolder = folder;
        FillOutputFolderList(g, s, job);
    }
    return true;
}

bool DropInputFiles(const ConversionGadgets& g, AppSettings& s, ConversionJob& job, const FormatTable& formats,
                    const QMimeData* data)
{
    const DropPlan plan = PlanDrop(data, formats);
    QString status = DropStatusText(plan);
    bool taken = false;
    if (!plan.path.isEmpty()) {
        taken = AddInputFileToWindow(g, s, job, formats, plan.path);
        // A file the plan accepted can still be refused by the queue; this message then replaces
        // the plan's own text.
        if (!taken) status = FillPlaceholders(Text("Msg", "Drop empty file"), FilePart(plan.path));
    }
    // An empty text leaves the status bar as it was.
    if (!status.isEmpty()) SetStatus(g, status);
    ServiceEvents();
    return taken;
}

// Folders, missing files and files of zero bytes are turned away with the field and the job
// unchanged.
bool TakeTypedInputFile(const ConversionGadgets& g, AppSettings& s, ConversionJob& job, const FormatTable& formats)
{
    if (g.inputField == nullptr) return false;
    const QString path = TypedPath(g.inputField->text());
    // Only a file that is there: a half-typed path must not become a recent folder.
    if (path.isEmpty() || IsDirectory(path) || FileSize(path) <= 0) return false;
    return AddInputFileToWindow(g, s, job, formats, path);
}

bool SelectInputFile(const ConversionGadgets& g, AppSettings& s, ConversionJob& job, const FormatTable& formats)
{
    const QString start = g.lastInput ? *g.lastInput : QString();
    const QString chosen =
        Requesters().openFile(g.window, Text("Dialog", "Select Input Files"), start, BuildInputFileFilter(formats));
    bool taken = false;
    if (!chosen.isEmpty()) {
        taken = AddInputFileToWindow(g, s, job, formats, chosen);
        ServiceEvents();
    }
    // Cleared after a cancelled request as well, so the next one starts without a path unless
    // another conversion has stored one.
    if (g.lastInput) g.lastInput->clear();
    PostResize(g.window);
    return taken;
}

void SelectOutputFolder(const ConversionGadgets& g, AppSettings& s, ConversionJob& job)
{
    const QString listText = g.outputFolderList ? g.outputFolderList->currentText() : QString();
    const QString start = OutputFolderRequesterStart(listText, job.outputFolder);
    QString folder = Requesters().pickFolder(g.window, Text("Dialog", "Select Output Folder"), start);
    // A cancelled requester returns an empty string; then the job, the list and the recent folders
    // keep their values.
    if (!folder.isEmpty() && IsDirectory(folder)) {
        // Stored folders end with "/": "/data/out" becomes "/data/out/", while the root "/" is not
        // doubled.
        if (!folder.endsWith(u'/')) folder += u'/';
        AddRecentOutFolder(s, folder);
        job.outputFolder = folder;
        FillOutputFolderList(g, s, job);
    }
    PostResize(g.window);
}

void FillOutputFolderList(const ConversionGadgets& g, const AppSettings& s, const ConversionJob& job)
{
    if (g.outputFolderList == nullptr) return;
    const OutputFolderListPlan plan = PlanOutputFolderList(s, job.outputFolder);
    // The plan may find the present list good enough, and then its items and selection are not
    // disturbed.
    if (plan.keep) return;
    g.outputFolderList->clear();
    for (const QString& folder : plan.items) g.outputFolderList->addItem(g.folderIcon, folder);
    // Set last, because the index counts into the items just added.
    g.outputFolderList->setCurrentIndex(plan.selected);
}

// Changes only the field's text; no setting is stored here. Cancelling leaves the text as it was.
bool SelectWatermarkImage(QWidget* parent, QLineEdit& field)
{
    const QString chosen = Requesters().openFile(parent, Text("Dialog", "Select Watermark Image"),
                                                 field.text().trimmed(), BuildWatermarkImageFilter());
    if (chosen.isEmpty()) return false;
    field.setText(chosen);
    ServiceEvents();
    return true;
}

// The main window's entry points: its gadgets and its records.

namespace {

// The result holds pointers into the window and a callback that refers to it, so it must not
// outlive the window. It is built anew for each call.
ConversionGadgets GadgetsOf(MainWindow& window)
{
    WindowRecords& r = window.Records();
    ConversionGadgets g;
    g.window = &window;
    g.inputField = window.InputField();
    g.outputFolderList = window.OutputFolderList();
    g.outputFormatList = window.OutputFormatList();
    g.folderIcon = r.images.Icon(r.registries.menuIcons, QStringLiteral("FavFolder"));
    g.setStatus = [&window](const QString& text) { window.SetStatusText(text); };
    // The same slot that OpenStartFile tests to learn whether a conversion is under way.
    g.progress.open = &window.ProgressSlot();
    g.lastInput = &window.LastInput();
    return g;
}

}  // namespace

void TakeTypedInputFile(MainWindow& window)
{
    WindowRecords& r = window.Records();
    TakeTypedInputFile(GadgetsOf(window), r.settings, r.job, r.formats);
}

void OpenStartFile(MainWindow& window, const QString& text)
{
    const QString path = AbsoluteTypedPath(text);
    // While the progress slot is set, the file is refused with a status text, leaving the input
    // field and the job alone.
    if (window.ProgressSlot()) {
        window.SetStatusText(FillPlaceholders(Text("Msg", "Open while converting"), FilePart(path)));
        return;
    }
    // Goes through the typed-file route so that the same checks apply. If they refuse the file,
    // its path still remains in the field.
    window.InputField()->setText(path);
    TakeTypedInputFile(window);
}

void ConvertFromWindow(MainWindow& window)
{
    WindowRecords& r = window.Records();
    ConvertFromWindow(GadgetsOf(window), r.settings, r.job, r.formats);
}

bool SelectInputFile(MainWindow& window)
{
    WindowRecords& r = window.Records();
    return SelectInputFile(GadgetsOf(window), r.settings, r.job, r.formats);
}

void SelectOutputFolder(MainWindow& window)
{
    WindowRecords& r = window.Records();
    SelectOutputFolder(GadgetsOf(window), r.settings, r.job);
}

// The result is dropped, as the status bar already tells the user the outcome.
void HandleDroppedFiles(MainWindow& window, const QMimeData& data)
{
    WindowRecords& r = window.Records();
    DropInputFiles(GadgetsOf(window), r.settings, r.job, r.formats, &data);
}

void FillOutputFolderList(MainWindow& window)
{
    WindowRecords& r = window.Records();
    FillOutputFolderList(GadgetsOf(window), r.settings, r.job);
}

}  // namespace quorvel
