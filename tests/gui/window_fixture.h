#pragma once
// A main window over records of its own, with every image a distinct colour
// so a test can tell which registry entry a widget shows.

#include "core/image_registry.h"
#include "engine/host/conversion_job.h"
#include "engine/host/format_table.h"
#include "gui/built_in_images.h"
#include "gui/main_window.h"
#include "gui/window_helpers.h"
#include "settings/app_settings.h"

#include <QApplication>
#include <QIcon>
#include <QTest>
#include <gtest/gtest.h>
#include <QImage>
#include <memory>
#include <vector>

namespace quorvel::test {

// Image number n is filled with this colour.
inline QRgb ColourOfNumber(int n)
{
    return qRgb(40 + n * 3, 255 - n * 4, (n * 37) % 256);
}

inline InterfaceImages ColouredImages(const ImageRegistries& r)
{
    InterfaceImages images;
    auto fill = [&](int number, int edge) {
        QImage image(edge, edge, QImage::Format_ARGB32);
        image.fill(ColourOfNumber(number));
        images.byNumber[number].normal = image;
    };
    for (const auto& [key, n] : r.menuIcons) fill(n, 16);
    for (const auto& [key, n] : r.toolbarIcons) fill(n, 16);
    for (const auto& [key, n] : r.buttonImages) fill(n, 64);
    return images;
}

// The colour an icon shows at 16 pixels; 0 for a null icon.
inline QRgb IconColour(const QIcon& icon)
{
    if (icon.isNull()) return 0;
    const QImage image = icon.pixmap(16, 16).toImage();
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) | 0xff000000u;
}

// Message boxes and the shell answered and recorded.
struct Answers {
    std::vector<MessageRequest> messages;
    std::vector<QString> opened;
    bool yes = true;
    MessageHandler oldMessage;
    ShellHandler oldShell;
    Answers()
    {
        oldMessage = SetMessageHandler([this](QWidget*, const MessageRequest& r) {
            messages.push_back(r);
            return yes;
        });
        oldShell = SetShellHandler([this](const QString& target) { opened.push_back(target); });
    }
    ~Answers()
    {
        SetMessageHandler(oldMessage);
        SetShellHandler(oldShell);
    }
};

struct WindowFixture {
    AppSettings settings;
    ConversionJob job;
    FormatTable formats;
    ImageRegistries registries;
    InterfaceImages images;
    std::unique_ptr<MainWindow> window;

    explicit WindowFixture(int uiSize = 2)
    {
        ResetSettings(settings, false, {1024, 768});
        settings.uiSize = uiSize;
        FillImageRegistryKeys(registries);
        images = ColouredImages(registries);
        BuildOutputFormats(formats);
    }
    MainWindow& Build()
    {
        window = std::make_unique<MainWindow>(WindowRecords{settings, job, formats, registries, images});
        return *window;
    }
    MainWindow& Open()
    {
        Build().InitMainWindow();
        // Shortcuts reach the active window only.
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }
};

}  // namespace quorvel::test
