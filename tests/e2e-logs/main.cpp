#include "E2eSupport.h"

#include "VolumeRoot.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A day of logs is many small writes: in memory where the machine has it.
    if (QDir("/dev/shm").exists() && qEnvironmentVariableIsEmpty("TMPDIR"))
        qputenv("TMPDIR", "/dev/shm");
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
