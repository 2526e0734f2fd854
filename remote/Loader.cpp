/*
 * Finds the remote view's module in one of two places relative to the executable, maps it and
 * calls its entry function. The first candidate file that exists decides the outcome, success or
 * not. The caller owns the returned handle.
 */
#include "remote/Module.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>

namespace remote {

std::unique_ptr<RemoteHandle> loadRemoteView(const QString& listenAt, QWidget* mainWindow, const QString& volumeRoot,
                                             QString* error)
{
    const QString bin = QCoreApplication::applicationDirPath();
    const QStringList candidates = {bin + QLatin1Char('/') + QLatin1String(kModuleFile),
                                    bin + QStringLiteral("/" TERVEL_REMOTE_MODULE_DIR "/") + QLatin1String(kModuleFile)};
    QString why;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        // Never closed: the view's Qt classes stay registered for the whole run.
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = ::dlerror();
            why = QStringLiteral("%1 could not be loaded: %2").arg(path, QString::fromLocal8Bit(e ? e : "unknown reason"));
            break;
        }
        const auto start = reinterpret_cast<StartFunction>(::dlsym(handle, kStartSymbol));
        if (!start) {
            why = QStringLiteral("%1 has no %2").arg(path, QLatin1String(kStartSymbol));
            break;
        }
        // A null from the entry passes through as a null handle, with the error text left to the
        // module.
        return std::unique_ptr<RemoteHandle>(start(listenAt, mainWindow, volumeRoot, error));
    }
    // Still empty only when neither file existed; a failed load or a missing symbol has set its
    // own text.
    if (why.isEmpty())
        why = QStringLiteral("%1 is not installed (looked for %2)").arg(QLatin1String(kModuleFile), candidates.join(QStringLiteral(", ")));
    *error = why;
    return nullptr;
}

} // namespace remote
