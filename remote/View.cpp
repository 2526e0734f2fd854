#include "remote/View.h"

#include "remote/Token.h"

#include "logs/LogOpen.h"
#include "platform/SafeFile.h"

#include "screen/Helpers.h"
#include "logscreens/LogDialogs.h"
#include "logscreens/StatusChart.h"

#include "logs/LongTermLog.h"
#include "logs/ShortTermLog.h"
#include "logs/ShutdownHistory.h"

#include "link/DryerState.h"
#include "status/PlenumView.h"
#include "status/StatusBarView.h"
#include "text/Text.h"
#include "status/WarningView.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <qrencode.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remote {

QJsonObject historyJson(int64_t offset, int limit)
{
    QJsonObject o;
    offset = std::max<int64_t>(0, offset);
    limit = std::clamp(limit, 0, kHistoryPageMax);
    std::vector<logs::ShutdownRecord> records;
    int64_t total = 0;
    const bool ok = logs::shutdownStore()
                        .readListPage(logs::ShutdownSort::byDateTime, static_cast<size_t>(offset),
                                      static_cast<size_t>(limit), &records, &total)
                        .ok();
    o[QStringLiteral("ok")] = ok;
    QJsonArray list;
    if (ok)
        for (const logs::ShutdownRecord& r : records)
            list.append(QJsonObject{{QStringLiteral("warning"), r.warningText},
                                    {QStringLiteral("node"), r.nodeName},
                                    {QStringLiteral("date"), logs::historyDate(r.recorded)},
                                    {QStringLiteral("time"), logs::historyTime(r.recorded)}});
    o[QStringLiteral("records")] = list;
    o[QStringLiteral("total")] = static_cast<qint64>(ok ? total : 0);
    o[QStringLiteral("offset")] = static_cast<qint64>(offset);
    o[QStringLiteral("limit")] = limit;
    // What is wrong with the store, or was found wrong beside it, as the screen says it.
    const std::string problem = logs::shutdownStore().problem();
    const std::string notice = logs::shutdownStore().notice();
    if (!problem.empty())
        o[QStringLiteral("problem")] = QString::fromStdString(problem);
    if (!notice.empty())
        o[QStringLiteral("notice")] = QString::fromStdString(notice);
    return o;
}

// Records are arrays without keys, so the texts from chartRowTexts must stay in the order of the
// column heads.
QJsonObject chartJson(bool si)
{
    QJsonObject o;
    const auto head = [](int a, int b) { return (screen::T(a).trimmed() + QLatin1Char(' ') + screen::T(b).trimmed()).trimmed(); };
    o[QStringLiteral("columns")] = QJsonArray{screen::T(286).trimmed(), head(341, 265), head(267, 345), head(267, 344),
                                              head(265, 344), screen::T(346).trimmed()};
    const std::vector<logs::LogFile> files = logs::shortTermFiles();
    const int n = logs::shortTermRecordCount(files);
    QJsonArray rows;
    if (n > 0) {
        std::vector<logs::LogRecord> records(static_cast<size_t>(n));
        const int got = logs::readShortTermRecords(files, n, records.data(), 0);
        // Runs from the last record read to the first, so the rows come out in reverse of the
        // reading order: with got 3 the indexes are 2, 1, 0. The minimum keeps the index inside
        // the vector, and a got of zero or less gives no rows.
        for (int i = std::min(got, n) - 1; i >= 0; --i)
            rows.append(QJsonArray::fromStringList(logscreens::chartRowTexts(records[static_cast<size_t>(i)], si)));
    }
    o[QStringLiteral("records")] = rows;
    return o;
}

bool longTermCsv(QByteArray* out)
{
    // The log's own fixed path, opened as the log's writer opens it; nothing of a
    // request takes part in it. The writer cuts the log at its limit; a longer file is
    // read up to it. A pipe or a link there is refused without waiting for it.
    platform::Refusal refusal;
    const int fd = logs::openLogFile(logs::longTermPath(), O_RDONLY, 0, &refusal);
    if (fd < 0 && refusal.error == ENOENT && refusal.found == 0) {
        out->clear(); // no log yet: an empty file
        return true;
    }
    if (fd < 0) {
        const std::string what = refusal.found != 0 && !S_ISREG(refusal.found) ? platform::kindOfFile(refusal.found)
                                                                                : std::strerror(refusal.error);
        *out = QByteArray("LongTermDataLog.dat is ") + QByteArray::fromStdString(what);
        return false;
    }
    const platform::FileRead r = platform::readOpenedFile(fd, logs::kLongTermLimit + 4096);
    if (!r.ok()) {
        *out = QByteArray("LongTermDataLog.dat ") + QByteArray::fromStdString(r.why);
        return false;
    }
    *out = QByteArray::fromStdString(r.bytes);
    return true;
}

bool historyExportText(QByteArray* out)
{
    std::string text;
    if (!logs::shutdownExportText(logs::shutdownStore(), &text).ok) {
        // The reason goes into the answer.
        *out = QByteArray::fromStdString(logs::shutdownStore().problem());
        return false;
    }
    *out = QByteArray::fromStdString(text);
    return true;
}

namespace {

// What a window shows now: its pixels as the platform holds them (the backing store,
// the framebuffer), which costs a copy; a repaint into an image only where the
// platform cannot give them. Painting the whole panel again would cost more than
// the terminal's own screens do in a second.
QImage shownPixels(QWidget* w)
{
    // The platform's copy is taken only for an exposed window and only when its size equals the
    // widget's. On a scaled screen the pixmap can have more pixels than the widget has units, and
    // would not fit the panel's coordinates.
    if (QScreen* screen = w->screen(); screen && w->windowHandle() && w->windowHandle()->isExposed()) {
        const QPixmap shown = screen->grabWindow(w->winId());
        if (!shown.isNull() && shown.size() == w->size())
            return shown.toImage();
    }
    QImage image(w->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    w->render(&p);
    return image;
}

} // namespace

// The result is 640 by 480 in every case: a null window gives black, and a panel of another size
// is drawn from the top left, cut off or bordered with black.
QImage renderPanel(QWidget* mainWindow)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::black);
    if (!mainWindow)
        return image;
    // The dialogs and message boxes open over the panel are windows of their own; they
    // go where they stand over it, the active modal one last.
    const QPoint origin = mainWindow->mapToGlobal(QPoint(0, 0));
    QWidget* modal = QApplication::activeModalWidget();
    QList<QWidget*> over;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != mainWindow && w->isVisible() && w != modal &&
            (w->windowType() == Qt::Dialog || w->windowType() == Qt::Popup || w->windowType() == Qt::Tool))
            over << w;
    if (modal && modal != mainWindow && modal->isVisible())
        over << modal;
    const QImage panel = shownPixels(mainWindow);
    if (over.isEmpty() && panel.size() == image.size())
        return panel.convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.drawImage(QPoint(0, 0), panel);
    // Global positions less the panel's origin give places in the image: with the panel at (20,
    // 10), a dialog at (120, 90) is drawn at (100, 80).
    for (QWidget* w : over)
        p.drawImage(w->mapToGlobal(QPoint(0, 0)) - origin, shownPixels(w));
    return image;
}

namespace {

// PNG and zlib store these numbers high byte first, whatever the machine's own order: 640 becomes
// 00 00 02 80.
void appendBe32(QByteArray& out, uint32_t v)
{
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out.append(b, 4);
}

// The length counts the data alone, while the CRC covers type and data; that is why `start` is
// taken after the length has been appended.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    appendBe32(out, static_cast<uint32_t>(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start),
                              static_cast<uInt>(out.size() - start));
    appendBe32(out, static_cast<uint32_t>(crc));
}

} // namespace

namespace {

// The rows y0 to y1 as RGB bytes, each led by the "Sub" filter byte (each byte less
// the same byte of the pixel to its left), which turns areas of one colour into zeros.
void rgbRows(const QImage& image, int y0, int y1, std::vector<uint8_t>* raw)
{
    const int w = image.width();
    const size_t rowBytes = 1 + 3 * static_cast<size_t>(w);
    raw->resize(rowBytes * static_cast<size_t>(y1 - y0));
    for (int y = y0; y < y1; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* out = raw->data() + rowBytes * static_cast<size_t>(y - y0);
        *out++ = 1;
        // The left neighbour starts at zero on each row. Red values 200, 200, 210 become 200, 0,
        // 10, and differences wrap at 256, so 5 after 250 becomes 11. Nothing is taken from the
        // row above, which lets a band be packed without its neighbours.
        uint8_t pr = 0, pg = 0, pb = 0;
        for (int x = 0; x < w; ++x) {
            const uint8_t r = static_cast<uint8_t>(qRed(line[x])), g = static_cast<uint8_t>(qGreen(line[x])),
                          b = static_cast<uint8_t>(qBlue(line[x]));
            *out++ = static_cast<uint8_t>(r - pr);
            *out++ = static_cast<uint8_t>(g - pg);
            *out++ = static_cast<uint8_t>(b - pb);
            pr = r;
            pg = g;
            pb = b;
        }
    }
}

bool sameRows(const QImage& a, const QImage& b, int y0, int y1)
{
    const size_t bytes = static_cast<size_t>(a.width()) * 4;
    for (int y = y0; y < y1; ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), bytes) != 0)
            return false;
    return true;
}

} // namespace

// Packs the rows from y0 up to but not including y1. The Adler-32 and length of the unpacked bytes
// are kept with them, because encode joins the checksums later without the raw data. After false
// the band must not be used.
bool PngEncoder::packBand(const QImage& image, int y0, int y1, Band* band)
{
    std::vector<uint8_t> raw;
    rgbRows(image, y0, y1, &raw);
    // A raw deflate stream of its own, ended by a sync flush: non-final blocks that end
    // on a byte and refer to nothing before them, so they stand anywhere in the image's
    // stream.
    z_stream z{};
    // Level 1 favours speed. Negative window bits leave out zlib's header and trailer, which
    // encode writes once for the whole image. Z_RLE looks only for repeats of the preceding byte,
    // which suits the zeros left by the filter.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK)
        return false;
    band->packed.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(raw.size())) + 16));
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(band->packed.data());
    z.avail_out = static_cast<uInt>(band->packed.size());
    const int r = deflate(&z, Z_SYNC_FLUSH);
    // Space left in the output shows that the flush is complete; with avail_out at 0, deflate
    // could still be holding bytes that belong to the band.
    const bool ok = r == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    band->packed.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    band->adler = ::adler32(::adler32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));
    band->length = static_cast<long>(raw.size());
    return ok;
}

// previous_ and bands_ must stay in step: each band holds the packed rows of the image kept in
// previous_. The result is empty when the image has no pixels or a band cannot be packed.
QByteArray PngEncoder::encode(const QImage& source)
{
    // Written here rather than through Qt's PNG writer, whose adaptive filters cost
    // several times as much; and the image is packed in bands of rows, so that from
    // one screen to the next only the bands that changed are packed again.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0)
        return {};
    const bool sameSize = previous_.size() == image.size();
    const int count = (h + kBandRows - 1) / kBandRows;
    if (!sameSize)
        bands_.assign(static_cast<size_t>(count), Band{});
    QByteArray stream("\x78\x01", 2); // deflate, 32 KB window, no dictionary
    uLong adler = ::adler32(0, nullptr, 0);
    for (int i = 0; i < count; ++i) {
        const int y0 = i * kBandRows;
        const int y1 = std::min(h, y0 + kBandRows);
        Band& band = bands_[static_cast<size_t>(i)];
        if (!sameSize || band.packed.isEmpty() || !sameRows(image, previous_, y0, y1)) {
            if (!packBand(image, y0, y1, &band)) {
                // Earlier bands may already hold rows of the new image. With previous_ emptied the
                // sizes differ at the next call, so every band is packed afresh.
                previous_ = QImage();
                return {};
            }
            ++bandsPacked_;
        }
        stream.append(band.packed);
        // Bands must be joined from top to bottom, each with its unpacked length. The result
        // equals one Adler-32 over all filtered rows, including those of bands reused from an
        // earlier picture.
        adler = ::adler32_combine(adler, band.adler, band.length);
    }
    stream.append("\x03\x00", 2); // the last block: empty, final
    appendBe32(stream, static_cast<uint32_t>(adler));
    previous_ = image;

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBe32(header, static_cast<uint32_t>(w));
    appendBe32(header, static_cast<uint32_t>(h));
    // 8 bits, RGB, deflate, adaptive filters, no interlace. (A palette would pack
    // smaller, but antialiased texts and the pictures' shades give the panel's screens
    // more than 256 colours.)
    header.append("\x08\x02\x00\x00\x00", 5);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", stream);
    appendChunk(png, "IEND", {});
    return png;
}

QByteArray encodePng(const QImage& image) { return PngEncoder().encode(image); }

// Renders on the first call, once intervalMs_ has passed, or when nowMs lies before the last
// render; otherwise the same bytes are returned. With an interval of 1000 and a render at 5000, a
// call at 5999 gets the old picture and one at 6000 a new one.
QByteArray ScreenCache::get(QWidget* mainWindow, int64_t nowMs)
{
    if (!have_ || nowMs - renderedAtMs_ >= intervalMs_ || nowMs < renderedAtMs_) {
        png_ = encoder_.encode(renderPanel(mainWindow));
        renderedAtMs_ = nowMs;
        have_ = true;
        ++renders_;
    }
    return png_;
}

// `modules` receives size times size values row by row, 1 for dark and 0 for light. After false
// neither output has been touched.
bool qrEncode(const QByteArray& text, int* size, std::vector<uint8_t>* modules)
{
    // Version 0 lets the library choose the smallest symbol that holds the text; level L spends
    // the least room on error correction.
    QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_L);
    if (!code)
        return false;
    *size = code->width;
    modules->assign(static_cast<size_t>(code->width) * code->width, 0);
    // Only the lowest bit of each byte is the colour; libqrencode uses the higher ones to mark the
    // module's role.
    for (size_t i = 0; i < modules->size(); ++i)
        (*modules)[i] = code->data[i] & 1;
    QRcode_free(code);
    return true;
}

// Withdraws the provider, which holds its own copy of address and token and would otherwise go on
// offering them. This also runs when startRemoteView gives up because listening failed.
RemoteView::~RemoteView() { logscreens::setRemoteAccessProvider(nullptr); }

namespace {

// A wildcard address is no destination for a browser, so the first IPv4 address that is neither
// loopback nor link-local takes its place; if there is none, loopback is shown.
QString browserAddress(const QHostAddress& bound, quint16 port)
{
    QHostAddress shown = bound;
    if (bound == QHostAddress::Any || bound == QHostAddress::AnyIPv4 || bound == QHostAddress::AnyIPv6) {
        shown = QHostAddress(QHostAddress::LocalHost);
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal()) {
                shown = a;
                break;
            }
    }
    const QString host = shown.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + shown.toString() + QLatin1Char(']')
                                                                          : shown.toString();
    return QStringLiteral("http://%1:%2/").arg(host).arg(port);
}

QByteArray staticFile(Route route)
{
    const char* name = route == Route::style ? ":/remote/remote.css" : route == Route::script ? ":/remote/remote.js"
                                                                                                 : ":/remote/index.html";
    QFile f(QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

std::unique_ptr<RemoteView> startRemoteView(const QHostAddress& address, quint16 port, QWidget* mainWindow,
                                            const std::string& volumeRoot, QString* error)
{
    const TokenResult token = loadOrCreateToken(volumeRoot + "/" + kTokenFileName);
    if (token.token.empty()) {
        *error = QString::fromStdString(token.error);
        return nullptr;
    }
    std::unique_ptr<RemoteView> v(new RemoteView);
    v->window_ = mainWindow;
    v->token_ = token.token;
    RemoteView* self = v.get();
    Sources sources;
    sources.stateJson = [] { return QJsonDocument(liveStateJson()).toJson(QJsonDocument::Compact); };
    sources.screenPng = [self] { return self->cache_.get(self->window_, monotonicMs()); };
    sources.historyJson = [] { return QJsonDocument(historyJson()).toJson(QJsonDocument::Compact); };
    sources.historyPage = [](int64_t offset, int limit) {
        return QJsonDocument(historyJson(offset, limit)).toJson(QJsonDocument::Compact);
    };
    sources.chartJson = [] {
        return QJsonDocument(chartJson(dryer::decoderState().siUnits.load(std::memory_order_relaxed) != 0))
            .toJson(QJsonDocument::Compact);
    };
    sources.longTermCsv = longTermCsv;
    sources.historyExport = historyExportText;
    sources.staticFile = staticFile;
    v->service_ = std::make_unique<Service>(token.token, std::move(sources));
    v->server_ = std::make_unique<Server>(*v->service_);
    if (!v->server_->listen(address, port, error))
        return nullptr;
    v->address_ = browserAddress(address, v->server_->port());

    logscreens::RemoteAccess access;
    access.address = v->address_;
    access.token = QString::fromStdString(token.token);
    qrEncode((v->address_ + QStringLiteral("?token=") + access.token).toUtf8(), &access.qrSize, &access.qrModules);
    logscreens::setRemoteAccessProvider([access] { return access; });
    return v;
}

} // namespace remote
