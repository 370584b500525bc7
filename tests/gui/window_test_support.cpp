#include "window_test_support.h"

#include "image_support.h"

#include "core/message_catalogue.h"
#include "engine/drawing.h"
#include "engine/format_table.h"
#include "settings/format_lists.h"

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <QFile>

namespace quorvel::test {

QString MakeNoisyPng(const QString& path, int size)
{
    return WriteNoisyPng(path, size, 7);
}

void PrepareConversionRecords(bool withDrawing)
{
    ilInit();
    iluInit();
    if (withDrawing) UseDrawing(&BuiltInDrawing());
    BuildMessageCatalogue();
    BuildInputFormats(Formats());
    BuildOutputFormats(Formats());
    BuildAcceptedInputExtensions(Formats());
}

GadgetWindow::GadgetWindow() : window(std::make_unique<QWidget>())
{
    window->resize(510, 260);
    input = new QLineEdit(window.get());
    folders = new QComboBox(window.get());
    folders->addItem(QString());  // the one empty item of a fresh window
    formats = new QComboBox(window.get());
    for (int i = 0; i < SupportedOutputFormats().size(); ++i)
        formats->addItem(SupportedOutputFormats().at(i).toUpper(), i);
    gadgets.window = window.get();
    gadgets.inputField = input;
    gadgets.outputFolderList = folders;
    gadgets.outputFormatList = formats;
    gadgets.setStatus = [this](const QString& text) { status = text; };
    window->show();
}

}  // namespace quorvel::test
