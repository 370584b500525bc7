// Window tests run offscreen: the platform is chosen before the application
// exists, so test discovery (which runs this binary without the test
// environment) never needs a display.

#include "core/image_registry.h"
#include "core/message_catalogue.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstring>

namespace quorvel::test {
int PreferencesPeakChild(const QString& configPath);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    quorvel::BuildMessageCatalogue();
    quorvel::FillImageRegistryKeys(quorvel::Registries());
    // A memory test starts this binary again to measure one dialog alone.
    if (argc == 3 && std::strcmp(argv[1], "--preferences-peak") == 0)
        return quorvel::test::PreferencesPeakChild(QString::fromLocal8Bit(argv[2]));
    return RUN_ALL_TESTS();
}
