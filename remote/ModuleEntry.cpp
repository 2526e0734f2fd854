// The entry of the remote view's module (libtervel-remote.so); everything else the
// view needs of the terminal it finds in the program that loads it.
#include "remote/Module.h"
#include "remote/Server.h"
#include "remote/View.h"

#include <type_traits>

namespace {

class Handle : public remote::RemoteHandle {
public:
    Handle(std::unique_ptr<remote::RemoteView> view, QString bound) : view_(std::move(view)), bound_(std::move(bound)) {}
    QString address() const override { return view_->address(); }
    QString boundAddress() const override { return bound_; }
    quint16 port() const override { return view_->port(); }

private:
    std::unique_ptr<remote::RemoteView> view_;
    QString bound_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) remote::RemoteHandle*
tervel_remote_start(const QString& listenAt, QWidget* mainWindow, const QString& volumeRoot, QString* error)
{
    QHostAddress address;
    quint16 port = 0;
    if (!remote::parseListenAddress(listenAt, &address, &port, error))
        return nullptr;
    std::unique_ptr<remote::RemoteView> view =
        remote::startRemoteView(address, port, mainWindow, volumeRoot.toStdString(), error);
    if (!view)
        return nullptr;
    return new Handle(std::move(view), address.toString());
}

static_assert(std::is_same_v<decltype(&tervel_remote_start), remote::StartFunction>);
