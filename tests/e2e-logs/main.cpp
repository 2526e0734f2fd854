#include "tests/e2e-screen/E2eSupport.h"

#include "text/CardInstall.h"
#include "platform/VolumeRoot.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A day of logs is many small writes: in memory where the machine has it.
    if (QDir("/dev/shm").exists() && qEnvironmentVariableIsEmpty("TMPDIR"))
        qputenv("TMPDIR", "/dev/shm");
    // The storage card built with the program, so the screens show their real texts.
    const std::string root = simtest::makeTempDir("logs-e2e-root");
    if (root.empty())
        return 1;
    platform::setVolumeRoot(root);
    if (!text::installCardIfMissing(LOGS_E2E_CARD_DIR))
        return 1;
    QFile config(QString::fromStdString(root) + "/Hard Disk/TervelLangConfig.txt");
    if (!config.open(QIODevice::WriteOnly) || config.write("English") != 7)
        return 1;
    config.close();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int code = RUN_ALL_TESTS();
    e2e::removeVolumeRoot(root);
    return code;
}
