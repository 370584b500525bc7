#pragma once
// The main window's side of a conversion and of its input and output fields.

#include "engine/host/conversion_job.h"
#include "engine/host/format_table.h"
#include "gui/progress_dialog.h"
#include "settings/app_settings.h"

#include <QIcon>
#include <QString>
#include <functional>

class QComboBox;
class QLineEdit;
class QMimeData;
class QWidget;

namespace quorvel {

// The gadgets of the main window these steps read and change.
struct ConversionGadgets {
    QWidget* window = nullptr;             // owner of dialogs and requesters
    QLineEdit* inputField = nullptr;
    QComboBox* outputFolderList = nullptr;
    QComboBox* outputFormatList = nullptr;  // item data: index into SupportedOutputFormats
    QIcon folderIcon;                      // MenuIcons "FavFolder"
    std::function<void(const QString&)> setStatus;
    ProgressRun progress;                  // the window's slot for the progress dialog
    QString* lastInput = nullptr;          // the last conversion's input; the input requester starts there once
};

void ConvertFromWindow(const ConversionGadgets& g, AppSettings& s, ConversionJob& job, const FormatTable& formats);

bool SelectInputFile(const ConversionGadgets& g, AppSettings& s, ConversionJob& job, const FormatTable& formats);
// QueueInputFile and, when it takes the file, its effect on the fields; false when rejected.
bool AddInputFileToWindow(const ConversionGadgets& g, AppSettings& s, ConversionJob& job, const FormatTable& formats,
                          const QString& path);
// The first accepted file of a drop goes the same way; false when there is none
// or it is rejected. The status bar says why a drop was refused, and which file
// of several was taken.
bool DropInputFiles(const ConversionGadgets& g, AppSettings& s, ConversionJob& job, const FormatTable& formats,
                    const QMimeData* data);
// The input field's text once typing ends: an existing file of an accepted
// kind goes as a picked one does (its path decoded into the field, its folder
// offered to an empty output field); false when nothing was taken.
bool TakeTypedInputFile(const ConversionGadgets& g, AppSettings& s, ConversionJob& job, const FormatTable& formats);
void SelectOutputFolder(const ConversionGadgets& g, AppSettings& s, ConversionJob& job);
void FillOutputFolderList(const ConversionGadgets& g, const AppSettings& s, const ConversionJob& job);
// Given the watermark image field of the Preferences dialog; true when a file was chosen.
bool SelectWatermarkImage(QWidget* parent, QLineEdit& field);

// The operating system's requesters, replaceable so tests can answer them.
struct RequesterHooks {
    std::function<QString(QWidget*, const QString& caption, const QString& initial, const QString& filter)> openFile;
    std::function<QString(QWidget*, const QString& caption, const QString& start)> pickFolder;
};
RequesterHooks& Requesters();

}  // namespace quorvel
