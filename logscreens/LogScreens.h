#pragma once
// The data log screens' part of the one-second tick and their window factories, for
// the shell to wire in.
class QWidget;

namespace logscreens {

QWidget* createStatusChart(QWidget* parent);
QWidget* createGraphWindow(QWidget* parent);

// Tick step 5: the long-term log (with the "close to full" question). With a clock that
// runs faster than real time (tests, demonstrations) it first catches up, running the
// logging steps once for every second of panel time that went by since the last tick.
void longTermSecond();
// Tick step 7: the short-term and graph records (only while loggingActive).
void shortTermAndGraphSecond();
// Tick step 8.
void chartScrolledSecond();

} // namespace logscreens
