/*
 * Shows the recorded shutdowns in a modal dialog that can sort them, open help for a row, copy
 * them to a USB stick and clear them. The dialog fetches row ids in the chosen order, and the list
 * model turns them into rows one page at a time. Filling, exporting and clearing run on a worker
 * thread under a local event loop, with busy_ turning commands away meanwhile. Clearing starts
 * from EXIT: a tick counts how long it is held, and the exit command reads that counter.
 * installShutdownHistory opens the store and connects all this to the program.
 */
#include "status/ShutdownHistoryDialog.h"

#include "screen/MessageBox.h"
#include "status/StatusScreens.h"

#include "screen/Dialogs.h"
#include "link/DryerState.h"
#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "platform/PanelDialog.h"
#include "logs/UsbStick.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <thread>

namespace status {

namespace {

QPointer<ShutdownHistoryDialog>& theHistory()
{
    // The QPointer becomes null by itself when the dialog is destroyed, so current() gives null
    // rather than a stale pointer.
    static QPointer<ShutdownHistoryDialog> dialog;
    return dialog;
}

const QSize kHistoryClient = platform::dluSize(354, 231);
const QSize kQuestionClient = platform::dluSize(200, 80);
const QSize kDefaultsClient = platform::dluSize(229, 141);

QFont buttonFont() { return screen::fontFor(screen::tahoma(13, 700)); }

QMessageBox::StandardButton ask(QWidget* parent, const QString& text, const QString& caption,
                                QMessageBox::StandardButtons buttons, const char* name)
{
    return screen::ask(parent, {caption, text, buttons, QMessageBox::NoIcon, QLatin1String(name)});
}

QPushButton* addButton(QWidget* parent, int id, const QRect& client, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    // The id as object name is what button(id) searches for later. The rectangle is given in
    // client coordinates and moved below the caption here.
    b->setObjectName(screen::controlName(id));
    b->setGeometry(platform::belowCaption(client));
    b->setFont(buttonFont());
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The panel's widths, except that the node column takes from the warning column what
// its longest name needs in the list's font: at 90 pixels the fan/heater names are all
// cut to "FAN/HEATER ..." and cannot be told apart.
void setColumnWidths(QTreeView* list)
{
    // The fixed widths come first, so a repeated call starts from the same state and does not
    // shrink the warning column again.
    for (size_t c = 0; c < kHistoryColumns.size(); ++c)
        list->setColumnWidth(static_cast<int>(c), kHistoryColumns[c].width);
    // Qt's item views leave this margin on both sides of a cell's text, so it is counted twice
    // below, with 2 pixels to spare.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const QFontMetrics fm(list->font());
    int need = 0;
    for (int node = 0; node < 16; ++node)
        need = std::max(need, fm.horizontalAdvance(logs::shutdownNodeName(node)) + 2 * margin + 2);
    const int extra = need - kHistoryColumns[1].width;
    // The total width stays the same. If the longest name needed 130 pixels and the column had 90,
    // the node column would grow by 40 and the warning column lose 40.
    if (extra > 0) {
        list->setColumnWidth(0, kHistoryColumns[0].width - extra);
        list->setColumnWidth(1, need);
    }
}

} // namespace

// ---- the list --------------------------------------------------------------------

void ShutdownListModel::setIds(std::vector<int64_t> ids)
{
    beginResetModel();
    ids_ = std::move(ids);
    // Pages are kept by number, and after a new sort the same number means other rows, so they
    // have to go together with the ids.
    pages_.clear();
    endResetModel();
}

// Returns one page of rows, reading it from the store only if it is not kept. The list is ordered
// by use, oldest first. The reference points into pages_ and holds only until the next call of
// page or setIds. The number must belong to an existing page; callers check the row first.
const std::vector<logs::ShutdownRow>& ShutdownListModel::page(int number) const
{
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->first == number) {
            // Moves the page found to the back as the latest used: with pages 0, 1, 2 kept, asking
            // for 0 leaves 1, 2, 0.
            std::rotate(it, it + 1, pages_.end());
            return pages_.back().second;
        }
    }
    // The front is the page unused for longest, so it makes room.
    if (pages_.size() >= kPagesKept)
        pages_.erase(pages_.begin());
    const size_t from = static_cast<size_t>(number) * kPageRows;
    // The last page may be short. If a page had 50 rows, 120 ids would give page 2 the ids at 100
    // to 119.
    const size_t to = std::min(ids_.size(), from + kPageRows);
    const std::vector<int64_t> slice(ids_.begin() + static_cast<ptrdiff_t>(from),
                                     ids_.begin() + static_cast<ptrdiff_t>(to));
    pages_.emplace_back(number, logs::shutdownRows(slice));
    return pages_.back().second;
}

logs::ShutdownRow ShutdownListModel::row(int index) const
{
    // An index outside the list gives an empty row. Past this check, the lookup counts on
    // shutdownRows giving one row per id, in the order of the ids.
    if (index < 0 || static_cast<size_t>(index) >= ids_.size())
        return {};
    return page(index / kPageRows)[static_cast<size_t>(index % kPageRows)];
}

std::vector<logs::ShutdownRow> ShutdownListModel::rows() const
{
    // Reads all rows from the store in one go and leaves the kept pages alone.
    return logs::shutdownRows(ids_);
}

int ShutdownListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children: the tree view is used as a flat table.
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int ShutdownListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kHistoryColumns.size());
}

QVariant ShutdownListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(ids_.size()))
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    // The view asks cell by cell, so neighbouring cells mostly find their page already kept.
    const logs::ShutdownRow& r = page(index.row() / kPageRows)[static_cast<size_t>(index.row() % kPageRows)];
    switch (index.column()) {
    case 0:
        return r.warning;
    case 1:
        return r.node;
    case 2:
        return r.date;
    case 3:
        return r.time;
    default:
        return {};
    }
}

QVariant ShutdownListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(kHistoryColumns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kHistoryColumns[static_cast<size_t>(section)].title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

// ---- dialog 197 ------------------------------------------------------------------

ShutdownHistoryDialog::ShutdownHistoryDialog(QWidget* parent) : QDialog(parent)
{
    namespace id = historyId;
    setObjectName(QStringLiteral("197"));
    setModal(true);
    setWindowTitle(historyCaption());
    setFixedSize(platform::withCaption(kHistoryClient));
    platform::makePanelDialog(this);

    model_ = new ShutdownListModel(this);
    list_ = new QTreeView(this);
    list_->setObjectName(screen::controlName(id::list));
    list_->setGeometry(platform::belowCaption(historyControlRect(id::list)));
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    // A focused list marks its first row as current, which looks selected while HELP
    // finds nothing selected: only a touch on a row marks it, and then selects it.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFont(screen::fontFor(screen::tahoma(12, 400)));
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionsMovable(false);
    list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setColumnWidths(list_);

    for (int control : {id::exitButton, id::clearHistory, id::sortByWarning, id::copy, id::sortByDateTime,
                        id::sortByNode, id::showHelp}) {
        // The buttons start without text; applyTexts fills them in. The id is captured by value
        // because the loop variable is gone when a click arrives.
        connect(addButton(this, control, historyControlRect(control), QString()), &QPushButton::clicked, this,
                [this, control] { command(control); });
    }
    // The button stays hidden; its command is reached by holding EXIT instead.
    button(id::clearHistory)->hide();
    for (const SortButton& s : kSortButtons) {
        auto* m = new QCheckBox(this);
        m->setObjectName(screen::controlName(s.mark));
        m->setGeometry(platform::belowCaption(historyControlRect(s.mark)));
        m->setFont(screen::fontFor(screen::tahoma(12, 400)));
        // The marks only show the order in force; the sort buttons change it.
        m->setAttribute(Qt::WA_TransparentForMouseEvents);
        m->setFocusPolicy(Qt::NoFocus);
    }
    // Has to follow the creation of the buttons and marks, since it finds them by name and passes
    // over those that do not exist.
    applyTexts();

    // Registered before fill, because fill runs an event loop and a tick arriving in it may
    // already ask for the current dialog.
    theHistory() = this;
    fill(kDefaultSortIndex);
    setMarks(kDefaultSortIndex);
}

ShutdownHistoryDialog::~ShutdownHistoryDialog()
{
    // Clears the entry only if it is still this dialog's, so a dialog registered later is not
    // lost.
    if (theHistory() == this)
        theHistory() = nullptr;
}

ShutdownHistoryDialog* ShutdownHistoryDialog::current() { return theHistory(); }

QPushButton* ShutdownHistoryDialog::button(int id) const
{
    return findChild<QPushButton*>(screen::controlName(id), Qt::FindDirectChildrenOnly);
}

QCheckBox* ShutdownHistoryDialog::mark(int id) const
{
    return findChild<QCheckBox*>(screen::controlName(id), Qt::FindDirectChildrenOnly);
}

void ShutdownHistoryDialog::applyTexts()
{
    setWindowTitle(historyCaption());
    for (const ControlText& t : historyControlTexts()) {
        if (QPushButton* b = button(t.id))
            b->setText(t.text);
        else if (QCheckBox* m = mark(t.id))
            m->setText(t.text);
    }
}

void ShutdownHistoryDialog::paintEvent(QPaintEvent*)
{
    // Texts are taken anew on each paint, so a language change shows at once. Setting an unchanged
    // text on a Qt button asks for no repaint, so this does not loop.
    applyTexts();
    screen::DrawList face;
    face.fill = screen::colour::silver;
    QPainter p(this);
    screen::paint(p, face, platform::clientRect(this));
}

void ShutdownHistoryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (noticeShown_)
        return;
    // Set before anything is opened, so a second show event of the same dialog does not ask for
    // the notice again.
    noticeShown_ = true;
    const QString notice = logs::takeStoreReplacedNotice();
    if (!notice.isEmpty()) {
        // The message box runs its own event loop, so it is put off until the show event has
        // returned. With this as context, the call is dropped if the dialog goes first.
        QTimer::singleShot(0, this, [this, notice] {
            ask(this, notice, QStringLiteral("SHUTDOWN HISTORY"), QMessageBox::Ok, "HISTORY_REPLACED");
        });
    }
}

// Runs work on a second thread and returns when it is finished, while the screen keeps painting.
// The work must not touch widgets. Its captures by reference are sound because the thread is
// joined before this returns.
void ShutdownHistoryDialog::whileEventsRun(const std::function<void()>& work)
{
    busy_ = true;
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // The quit is queued, not called directly. If the work ends before exec has started, the
        // event waits in the queue and still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Touches wait until the work is done; paints, ticks and the link's effects go on.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The worker uses the local loop object, so it must be finished before that goes out of scope.
    worker.join();
    busy_ = false;
}

void ShutdownHistoryDialog::fill(int sortIndex)
{
    std::vector<int64_t> ids;
    whileEventsRun([&] {
        // A shutdown of a moment ago is still on its way to the store.
        logs::flushShutdownRecords(std::chrono::milliseconds(250));
        logs::refreshShutdownCount();
        logs::shutdownListIds(ids, sortIndex);
    });
    // Done after the worker has been joined and on the GUI thread, as the model resets the view.
    model_->setIds(std::move(ids));
    sortIndex_ = sortIndex;
}

void ShutdownHistoryDialog::setMarks(int sortIndex)
{
    for (const SortButton& s : kSortButtons) {
        if (QCheckBox* m = mark(s.mark))
            m->setChecked(s.sortIndex == sortIndex);
    }
}

void ShutdownHistoryDialog::command(int id)
{
    using namespace historyId;
    // The event loop in whileEventsRun can still deliver timers, so a command may arrive in the
    // middle of a fill, an export or a clear. It is dropped, not queued.
    if (busy_)
        return;
    for (const SortButton& s : kSortButtons) {
        if (s.button == id) {
            fill(s.sortIndex);
            setMarks(s.sortIndex);
            return;
        }
    }
    switch (id) {
    case showHelp:
        showHelpFile();
        break;
    case copy:
        copyToStick();
        break;
    case clearHistory:
        askClear();
        break;
    case exitButton:
        warningState().helpFromHistory = false;
        // The counter is 0 only if EXIT was down for five ticks in a row. Releasing it then asks
        // to clear; releasing it after three ticks finds 2 and closes the dialog.
        if (clearHoldCounter() != 0) {
            done(0);
        } else {
            // Must come before the command, which blocks in the question. With a value other than
            // 0, the next press of EXIT closes the dialog instead of asking again.
            clearHoldCounter() = 10;
            command(clearHistory);
        }
        break;
    default:
        break;
    }
}

void ShutdownHistoryDialog::showHelpFile()
{
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    // Only a touched row counts as selected, so without one there is nothing to look up and a
    // message says so.
    if (selected.isEmpty()) {
        ask(this, screen::T(kNoSelectionText), screen::T(kNoSelectionCaption), QMessageBox::Ok | QMessageBox::Cancel,
            "HISTORY_NO_SELECTION");
        return;
    }
    const int row = selected.first().row();
    if (row >= model_->rowCount())
        return;
    // The node and warning id are worked out from the row's warning text, the only part of the row
    // passed on.
    const HelpCode code = helpCodeOfRow(model_->row(row).warning);
    openWarningHelp(this, code.node, code.warningId, true);
}

void ShutdownHistoryDialog::copyToStick()
{
    if (logs::usbStickPresent()) {
        HistoryQuestion question(kCopyQuestion, this);
        // The question returns the id of the button pressed, so anything but Yes, including
        // closing it, copies nothing.
        if (question.exec() != kCopyQuestion.yesId)
            return;
        logs::ExportResult result;
        whileEventsRun([&] { result = logs::exportShutdownHistory(); });
        // A failure without a message stays silent, and so does a success.
        if (!result.ok && !result.message.isEmpty())
            ask(this, result.message, QString(), QMessageBox::Ok, "HISTORY_EXPORT_ERROR");
        return;
    }
    HistoryQuestion question(kStickMissingQuestion, this);
    if (question.exec() == kStickMissingQuestion.yesId) {
        // Once this question has gone the stick is looked for anew.
        QTimer::singleShot(0, this, [this] { command(historyId::copy); });
    }
}

void ShutdownHistoryDialog::askClear()
{
    HistoryQuestion question(kClearQuestion, this);
    if (question.exec() != kClearQuestion.yesId)
        return;
    whileEventsRun([] { logs::clearShutdownHistory(); });
    setColumnWidths(list_);
    // The list is read back from the store, not just emptied, so it shows what the store really
    // holds afterwards. The order returns to the default, and the marks follow.
    fill(kDefaultSortIndex);
    setMarks(kDefaultSortIndex);
}

// ---- dialogs 609, 610, 611 -------------------------------------------------------

HistoryQuestion::HistoryQuestion(const Question& question, QWidget* parent) : QDialog(parent), question_(question)
{
    setObjectName(QString::number(question.dialog));
    setModal(true);
    setWindowTitle(screen::T(question.captionString));
    setFixedSize(platform::withCaption(kQuestionClient));
    platform::makePanelDialog(this);
    const int w = kQuestionClient.width();
    const int h = kQuestionClient.height();
    const int bw = 100, bh = 40, gap = 12;
    // Centres three buttons of 100 pixels with two gaps of 12, 324 in all. A client 400 wide would
    // put them at 38, 150 and 262.
    const int left = (w - 3 * bw - 2 * gap) / 2;
    text_ = new QLabel(this);
    text_->setObjectName(screen::controlName(question.textId));
    // The 36 pixels are three margins of 12: above the text, between text and buttons, and below
    // the buttons.
    text_->setGeometry(platform::belowCaption(QRect(12, 12, w - 24, h - bh - 36)));
    text_->setFont(screen::fontFor(screen::tahoma(14, 400)));
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int ids[] = {question.yesId, question.noId, question.cancelId};
    for (int i = 0; i < 3; ++i) {
        const int id = ids[i];
        QPushButton* b = addButton(this, id, QRect(left + i * (bw + gap), h - bh - 12, bw, bh), QString());
        // The control id becomes the result of exec, which the callers compare with yesId.
        connect(b, &QPushButton::clicked, this, [this, id] { done(id); });
    }
    applyTexts();
}

QPushButton* HistoryQuestion::button(int id) const
{
    return findChild<QPushButton*>(screen::controlName(id), Qt::FindDirectChildrenOnly);
}

void HistoryQuestion::applyTexts()
{
    setWindowTitle(screen::T(question_.captionString));
    text_->setText(screen::T(question_.textString));
    button(question_.yesId)->setText(screen::textOr(kYesString, "Yes"));
    button(question_.noId)->setText(screen::textOr(kNoString, "No"));
    button(question_.cancelId)->setText(screen::textOr(kCancelString, "CANCEL"));
}

void HistoryQuestion::paintEvent(QPaintEvent*)
{
    applyTexts();
    screen::DrawList face;
    face.fill = screen::colour::silver;
    QPainter p(this);
    screen::paint(p, face, platform::clientRect(this));
}

// ---- dialog 179 ------------------------------------------------------------------

DefaultsSwitchDialog::DefaultsSwitchDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(screen::dialogId::defaultsSwitch));
    setModal(true);
    setWindowTitle(QLatin1String(kDefaultsSwitchCaption));
    setFixedSize(platform::withCaption(kDefaultsClient));
    platform::makePanelDialog(this);
    exit_ = addButton(this, defaultsSwitchId::exitButton, defaultsSwitchExitRect(), QStringLiteral("EXIT"));
    connect(exit_, &QPushButton::clicked, this, &DefaultsSwitchDialog::exitCommand);
}

void DefaultsSwitchDialog::exitCommand()
{
    // The flag is set before the dialog closes. Release order makes earlier writes visible to a
    // thread that loads the flag with acquire order.
    dryer::decoderState().defaultsSwitchAcknowledged.store(1, std::memory_order_release);
    done(0);
}

void DefaultsSwitchDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    screen::paint(p, defaultsSwitchView(), platform::clientRect(this));
}

// ---- ticks and wiring ------------------------------------------------------------

int& clearHoldCounter()
{
    static int counter = 5;
    return counter;
}

// Expected once a second. Each tick with EXIT down takes one off, 5, 4, 3, 2, 1, 0, and it stops
// at 0, the value the exit command tests for. A tick with EXIT up starts again at 5.
void historyHoldDownSecond()
{
    ShutdownHistoryDialog* dialog = ShutdownHistoryDialog::current();
    if (!dialog)
        return;
    QPushButton* exit = dialog->button(historyId::exitButton);
    if (exit && exit->isDown()) {
        if (clearHoldCounter() > 0)
            --clearHoldCounter();
    } else {
        clearHoldCounter() = 5;
    }
}

void openShutdownHistory(QWidget* owner)
{
    // The dialog lives on the stack and exec blocks until it closes; its destructor then takes it
    // out of theHistory.
    ShutdownHistoryDialog dialog(owner);
    dialog.exec();
}

void openDefaultsSwitchDialog(QWidget* owner)
{
    DefaultsSwitchDialog dialog(owner);
    dialog.exec();
}

void installShutdownHistory(std::function<void(int node, int code)>& recordShutdownHook,
                            std::function<void()>& holdDownSecondHook)
{
    // The store is opened before the recording hook is set, so no shutdown reaches it earlier
    // through that hook.
    logs::openShutdownStore();
    recordShutdownHook = [](int node, int code) { logs::recordShutdown(node, code); };
    holdDownSecondHook = [] { historyHoldDownSecond(); };
    screen::setDialogOpener(screen::dialogId::shutdownHistory, [](QWidget* owner, int) { openShutdownHistory(owner); });
    screen::setDialogOpener(screen::dialogId::defaultsSwitch, [](QWidget* owner, int) { openDefaultsSwitchDialog(owner); });
    // Records still on their way are committed before the program ends.
    static QPointer<QCoreApplication> watched;
    // A second call with the same application does not connect again. If the application object is
    // destroyed, the QPointer turns null and a new one gets its own connection.
    if (QCoreApplication* app = QCoreApplication::instance(); app && watched != app) {
        watched = app;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                         [] { logs::flushShutdownRecords(std::chrono::milliseconds(3000)); });
    }
}

} // namespace status
