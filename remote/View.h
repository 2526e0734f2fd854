#pragma once
// The remote view: a read-only web page and JSON interface of the panel, served while
// the terminal runs with --remote. Everything here runs on the user-interface thread:
// the answers are built from the status image the screens read and from the panel's
// own rendering, and nothing ever queues a command item.
#include "remote/Server.h"
#include "remote/Service.h"
#include "remote/State.h"

#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace remote {

// The shutdown history, newest first: `limit` records from `offset` on, with the
// record count ("total"), read as one page so that a long history holds the
// user-interface thread (and the link it paces) a moment only. And the status chart's
// records, newest first.
QJsonObject historyJson(int64_t offset = 0, int limit = kHistoryPageDefault);
QJsonObject chartJson(bool siUnits);
// The downloads, made in memory by the program's own log code.
bool longTermCsv(QByteArray* out);
bool historyExportText(QByteArray* out);

// The main window as the panel shows it (with the dialogs open over it), as PNG.
QImage renderPanel(QWidget* mainWindow);
QByteArray encodePng(const QImage& image);

// PNG of a series of screens: the image is packed in bands of rows, and a band that is
// as it was in the previous image keeps its packed bytes.
class PngEncoder {
public:
    static constexpr int kBandRows = 16;
    QByteArray encode(const QImage& image);
    long bandsPacked() const { return bandsPacked_; }

private:
    struct Band {
        QByteArray packed; // non-final deflate blocks ending on a byte
        unsigned long adler = 0;
        long length = 0;
    };
    static bool packBand(const QImage& image, int y0, int y1, Band* band);
    QImage previous_;
    std::vector<Band> bands_;
    long bandsPacked_ = 0;
};

// The last rendered screen, renewed when a request finds it older than the interval.
class ScreenCache {
public:
    explicit ScreenCache(int64_t intervalMs = 1000) : intervalMs_(intervalMs) {}
    QByteArray get(QWidget* mainWindow, int64_t nowMs);
    long renders() const { return renders_; }

private:
    int64_t intervalMs_;
    int64_t renderedAtMs_ = 0;
    bool have_ = false;
    PngEncoder encoder_;
    QByteArray png_;
    long renders_ = 0;
};

class RemoteView {
public:
    ~RemoteView();
    quint16 port() const { return server_->port(); }
    // The address a browser opens (the LAN address when bound to every interface).
    QString address() const { return address_; }
    Server& server() { return *server_; }
    Service& service() { return *service_; }
    ScreenCache& screens() { return cache_; }

private:
    friend std::unique_ptr<RemoteView> startRemoteView(const QHostAddress&, quint16, QWidget*, const std::string&,
                                                       QString*);
    RemoteView() = default;
    QPointer<QWidget> window_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<Server> server_;
    ScreenCache cache_;
    QString address_;
    std::string token_;
};

// Reads or makes the token under the volume root, listens, and puts the address, the
// token and its QR code into the system information dialog. Null (and *error says
// why) when the token cannot be had or the address cannot be listened on.
std::unique_ptr<RemoteView> startRemoteView(const QHostAddress& address, quint16 port, QWidget* mainWindow,
                                            const std::string& volumeRoot, QString* error);

// The QR code of a text: modules per side and the modules row by row (1 dark).
bool qrEncode(const QByteArray& text, int* size, std::vector<uint8_t>* modules);

} // namespace remote
