// Window tests run offscreen: the platform is chosen before the application
// exists, so test discovery (which runs this binary without the test
// environment) never needs a display.

#include "core/image_registry.h"
#include "core/message_catalogue.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    quorvel::BuildMessageCatalogue();
    quorvel::FillImageRegistryKeys(quorvel::Registries());
    return RUN_ALL_TESTS();
}
