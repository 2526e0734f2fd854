#pragma once
// Dialog 197 "Shutdown History -29": the shutdown records in one of three sort orders,
// the help of a selected record, the copy to the USB stick and, behind the EXIT
// hold-down, the clear confirmation. Also dialog 179, "Please turn off DEFAULTS
// dipswitch! - 33", which the link asks for once per run.
#include "logs/ShutdownHistory.h"
#include "status/ShutdownHistoryView.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace status {

// The report list's rows: the record ids in the list's order, and the rows' texts
// fetched from the store a page at a time as the view shows them, so a history of a
// million records costs a few megabytes and no wait for rows nobody looks at.
class ShutdownListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setIds(std::vector<int64_t> ids);
    const std::vector<int64_t>& ids() const { return ids_; }
    // One row (fetched with its page when not at hand).
    logs::ShutdownRow row(int index) const;
    // Every row, fetched now: for short lists.
    std::vector<logs::ShutdownRow> rows() const;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static constexpr int kPageRows = 64;
    static constexpr size_t kPagesKept = 32;

private:
    const std::vector<logs::ShutdownRow>& page(int number) const;

    std::vector<int64_t> ids_;
    // The pages at hand, the most recently used last.
    mutable std::vector<std::pair<int, std::vector<logs::ShutdownRow>>> pages_;
};

class ShutdownHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit ShutdownHistoryDialog(QWidget* parent);
    ~ShutdownHistoryDialog() override;

    // The open history dialog (the one-second tick watches its EXIT), or null.
    static ShutdownHistoryDialog* current();

    // The commands of its buttons, by control id.
    void command(int id);
    // Fills the list with a sort order (0 to 2).
    void fill(int sortIndex);
    int sortIndex() const { return sortIndex_; }

    QPushButton* button(int id) const;
    QCheckBox* mark(int id) const;
    QTreeView* list() const { return list_; }
    ShutdownListModel* model() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showHelpFile();
    void copyToStick();
    void askClear();
    void setMarks(int sortIndex);
    void applyTexts();
    // Runs `work` on a thread of its own while this thread's events go on (its ticks
    // pace the link), and returns when it is done. Commands wait meanwhile.
    void whileEventsRun(const std::function<void()>& work);

    QTreeView* list_ = nullptr;
    ShutdownListModel* model_ = nullptr;
    int sortIndex_ = kDefaultSortIndex;
    bool noticeShown_ = false;
    bool busy_ = false;
};

// A question of the history (609, 610, 611): a text, Yes, No and CANCEL. exec() gives
// the id of the button pressed.
class HistoryQuestion : public QDialog {
    Q_OBJECT
public:
    HistoryQuestion(const Question& question, QWidget* parent);
    QPushButton* button(int id) const;
    QLabel* text() const { return text_; }
    const Question& question() const { return question_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();

    Question question_;
    QLabel* text_ = nullptr;
};

class DefaultsSwitchDialog : public QDialog {
    Q_OBJECT
public:
    explicit DefaultsSwitchDialog(QWidget* parent);
    // EXIT: the operator has seen it; it is not offered again in this run.
    void exitCommand();
    QPushButton* exitButton() const { return exit_; }

public Q_SLOTS:
    // The panel has no Escape key; only EXIT closes the dialog.
    void reject() override {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* exit_;
};

// Seconds of the EXIT hold-down left, 5 when nothing is held.
int& clearHoldCounter();
// The one-second tick's step: while the history dialog's EXIT is held down, count
// down to 0; otherwise back to 5.
void historyHoldDownSecond();

void openShutdownHistory(QWidget* owner);
void openDefaultsSwitchDialog(QWidget* owner);

// Opens the store, sets the shell's two hooks (the decoder's shutdown record and the
// one-second hold-down step) and registers the openers of dialogs 197 and 179.
void installShutdownHistory(std::function<void(int node, int code)>& recordShutdownHook,
                            std::function<void()>& holdDownSecondHook);

} // namespace status
