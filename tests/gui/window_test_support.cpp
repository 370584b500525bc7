#include "window_test_support.h"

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
    FIBITMAP* bmp = FreeImage_Allocate(size, size, 24);
    uint32_t seed = 7;
    for (int y = 0; y < size; ++y) {
        BYTE* row = FreeImage_GetScanLine(bmp, y);
        for (int x = 0; x < size * 3; ++x) {
            seed = seed * 1103515245u + 12345u;
            row[x] = static_cast<BYTE>(seed >> 24);
        }
    }
    FreeImage_Save(FIF_PNG, bmp, QFile::encodeName(path).constData(), PNG_Z_BEST_SPEED);
    FreeImage_Unload(bmp);
    return path;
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
