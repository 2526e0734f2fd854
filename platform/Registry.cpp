#include "Registry.h"
#include "DurableFile.h"
#include "VolumeRoot.h"

#include <QSettings>
#include <QString>

namespace platform {

namespace {
const char* const kKey = "Software/Dav/TervelDryer/";
}

std::string registryFilePath()
{
    return volumeRoot() + "/Registry/HKEY_CURRENT_USER.ini";
}

std::optional<uint8_t> registryReadByte(const std::string& valueName)
{
    QSettings settings(QString::fromStdString(registryFilePath()), QSettings::IniFormat);
    const QString key = QString(kKey) + QString::fromStdString(valueName);
    if (!settings.contains(key))
        return std::nullopt;
    bool ok = false;
    const uint v = settings.value(key).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<uint8_t>(v & 0xFF);
}

bool registryWriteByte(const std::string& valueName, uint8_t value)
{
    QSettings settings(QString::fromStdString(registryFilePath()), QSettings::IniFormat);
    settings.setValue(QString(kKey) + QString::fromStdString(valueName), static_cast<uint>(value));
    settings.sync();
    // The file is replaced by rename; the value is kept only once the folder says so.
    return settings.status() == QSettings::NoError && syncFolderOf(registryFilePath());
}

} // namespace platform
