#include "tests/e2e-screen/E2eSupport.h"

#include "platform/VolumeRoot.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // One panel for the whole run: the text services load their tables once.
    const std::string root = e2e::prepareVolumeRoot();
    if (root.empty())
        return 1;
    platform::setVolumeRoot(root);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int code = RUN_ALL_TESTS();
    e2e::removeVolumeRoot(root);
    return code;
}
