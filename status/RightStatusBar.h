#pragma once
// DRYER_RIGHT_STATUS_BAR_WINDOW: the status bar across the top of the right half
// (240, 0, 400 x 40, no caption).
#include "StatusBarView.h"

#include <QImage>
#include <QWidget>

namespace status {

void paintStatusBar(QPainter& p, const StatusBarView& view);

class RightStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 40;

    explicit RightStatusBar(QWidget* parent = nullptr);
    QImage render() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void renderInto(QImage& image) const;
    QImage buffer_;
};

} // namespace status
