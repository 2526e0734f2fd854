#pragma once
// The data log screens' part of the one-second tick and their window factories, for
// the shell to wire in.
class QWidget;

namespace logscreens {

QWidget* createStatusChart(QWidget* parent);
QWidget* createGraphWindow(QWidget* parent);

// Tick step 5: the long-term log; the "close to full" question it may raise follows
// from the event loop, after the tick. With a clock that
// runs faster than real time (tests, demonstrations) it first catches up, running the
// logging steps once for every second of panel time that went by since the last tick.
void longTermSecond();
// Tick step 7: the short-term and graph records (only while loggingActive).
void shortTermAndGraphSecond();
// Tick step 8.
void chartScrolledSecond();
// The "close to full" question when a long-term record raised it, and on Yes the data
// logger dialog; returns when the operator has answered (and closed the dialog).
void askDueLogQuestion();

} // namespace logscreens
