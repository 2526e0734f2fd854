#pragma once
// The remote view's server lives in a module of its own, loaded only when the view is
// asked for: a terminal without --remote maps no network library at all.
#include <QString>

#include <memory>

class QWidget;

namespace remote {

class RemoteHandle {
public:
    virtual ~RemoteHandle() = default;
    // The address a browser opens, and the address and port listened on.
    virtual QString address() const = 0;
    virtual QString boundAddress() const = 0;
    virtual quint16 port() const = 0;
};

// The module's one entry, found by name: the view started as startRemoteView does,
// or null and *error says why.
using StartFunction = RemoteHandle* (*)(const QString& listenAt, QWidget* mainWindow, const QString& volumeRoot,
                                        QString* error);
inline constexpr const char kModuleFile[] = "libtervel-remote.so";
inline constexpr const char kStartSymbol[] = "tervel_remote_start";

// Loads the module beside the program (the build) or in its library folder (an
// installed tree) and starts the view. Null, and *error says why, when the module
// cannot be loaded or the view cannot start.
std::unique_ptr<RemoteHandle> loadRemoteView(const QString& listenAt, QWidget* mainWindow, const QString& volumeRoot,
                                             QString* error);

} // namespace remote
