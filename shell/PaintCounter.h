#pragma once
// For the paint measurement: counts the pixels of every paint event the program's
// widgets receive and reports the running total on standard error once a second
// ("TervelDryer: painted N pixels at T ms", T on the monotonic clock); with the
// variable set to "by-window", each widget's running total below it. It reports on
// the terminal's own 1 s tick, so that the measurement adds no wake-up of its own.
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

namespace shell {

class PaintCounter : public QObject {
    Q_OBJECT
public:
    explicit PaintCounter(const QTimer& everySecond, QObject* parent = nullptr);
    uint64_t pixels() const { return pixels_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report() const;

    bool byWindow_;
    uint64_t pixels_ = 0;
    QMap<QString, uint64_t> perWindow_;
};

} // namespace shell
