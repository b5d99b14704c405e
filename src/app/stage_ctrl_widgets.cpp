/*
 * Builds the main window's widgets and ties each control number to its widget. buildWindow() lays
 * out the two-column panel, then places the log, the positions table and the status bar at fixed
 * coordinates outside that layout; buildHidden() adds controls that are bound but not displayed.
 * Both register widgets with view_, which is how the core reaches them by number, while wire()
 * also carries the operator's clicks and choices back, passing them by service_ before they become
 * core commands. The constructor must have made core_ and status_ first, because the panel takes
 * over widgets that status_ owns and the forwarded events call the core.
 */
#include "app/stage_ctrl_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

#include "app/bitmap_edit.h"
#include "app/marks_dlg.h"
#include "app/run_status_view.h"
#include "app/ui_texts.h"
#include "panel/window_width.h"

namespace kvt {

namespace {

// The log and the positions table both start at this x, outside the panel's layout, so widening
// the window uncovers them without moving a single panel control.
const int kLogLeft = 512;  // just beyond the narrow window's right edge
const int kPanelHeight = 500;  // the status line takes the rest of the window
const int kPositionsHeight = 120;

// A static text that reports clicks, like a label with the notify style.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Filled in by wire(). Until then it is empty, and the release handler tests for that before
    // calling it.
    std::function<void()> onClick;

protected:
    // A click counts on release, and only with the left button and the pointer still over the
    // label. Pressing and then dragging off cancels it, as on a push button, since Qt sends the
    // release to the label that took the press.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick)
            onClick();
        QLabel::mouseReleaseEvent(e);
    }
};

// The panel's groups sit close: narrow margins inside the frame.
template <class Layout>
Layout* tightIn(QGroupBox* box)
{
    // Constructing the layout on the box installs it there, so widgets added later become the
    // box's children. A box can hold one layout only: call this once per box.
    auto* l = new Layout(box);
    l->setContentsMargins(8, 2, 8, 4);
    return l;
}

QGridLayout* gridIn(QGroupBox* box, int rowSpacing = 3)
{
    auto* g = tightIn<QGridLayout>(box);
    g->setVerticalSpacing(rowSpacing);
    return g;
}

}  // namespace

// Accepts any widget, but forwards events only from buttons, combo boxes and ClickLabels. Line
// edits, plain labels and the log are just bound, so typing in a field sends no command.
void CStageCtrlDlg::wire(int ctl, QWidget* w)
{
    view_.bind(ctl, w);
    // Captures the number by value, because the handler outlives this call. The order of the
    // checks matters: a line held by a client turns the command into a message, then Stop is
    // offered to the client's run, and only what is left reaches the core.
    auto forward = [this, ctl] {
        // The line is one resource: a client's command holds it now.
        if (const std::string held = service_.busyFor(ctl); !held.empty())
            return core_->message(fill(kLineHeldByClient, held));
        // A client's run: its queued commands go too, not only the move.
        if (ctl == StopButton && service_.stopFromWindow()) return;
        core_->onCommand(ctl);
    };
    // Buttons and combo boxes are recognised through Qt's meta-objects. ClickLabel has no Q_OBJECT
    // of its own, so the last branch needs dynamic_cast and a plain callback in place of a signal.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // No button is the window's default; Enter on a button presses that one.
        if (auto* p = qobject_cast<QPushButton*>(b)) p->setAutoDefault(false);
        // clicked, unlike toggled, is not emitted when code sets a check box or radio button, so
        // the core can write these controls without getting its own change back as a command.
        connect(b, &QAbstractButton::clicked, this, forward);
    } else if (auto* c = qobject_cast<QComboBox*>(w))
        connect(c, &QComboBox::activated, this, forward);  // the operator's choice only
    else if (auto* l = dynamic_cast<ClickLabel*>(w))
        l->onClick = forward;
}

void CStageCtrlDlg::buildWindow()
{
    auto label = [](const char* t) { return sourced(new QLabel, t); };
    auto button = [](const char* t) { return sourced(new QPushButton, t); };
    auto edit = [] {
        auto* e = new QLineEdit;
        e->setMinimumWidth(40);
        return e;
    };
    // Each control is bound as it is made.
    auto wired = [this](int ctl, auto* w) {
        // Returns the widget with its own type, so a control can be made, bound and put into a
        // layout in one expression and still be adjusted afterwards.
        wire(ctl, w);
        return w;
    };

    // The columns live in their own child widget, not in a layout on the dialog. A dialog-wide
    // layout would stretch the panel when the window widens.
    auto* panelArea = new QWidget(this);
    panelArea->setGeometry(0, 0, kCollapsedRect.width, kPanelHeight);
    auto* columns = new QHBoxLayout(panelArea);
    columns->setContentsMargins(6, 4, 6, 6);
    columns->setSpacing(8);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    left->setSpacing(4);
    right->setSpacing(4);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // ---- Left: picture, run mode, run control and the action buttons.
    auto* picture = new QLabel;
    // The picture is a compiled-in resource, so initArtwork() must have run before this. The fixed
    // size keeps its place in the column whatever the pixmap's own size.
    picture->setPixmap(QPixmap(QStringLiteral(":/panel_picture.png")));
    picture->setFixedSize(244, 80);
    left->addWidget(picture);

    auto* modeBox = sourced(new QGroupBox, KVT_TR("顺序或同步运行选择"));
    auto* modeGrid = gridIn(modeBox, 2);
    const struct {
        int ctl;
        const char* text;
    } modes[] = {{SequentialRadio, KVT_TR("多址顺序")},
                 {Sync2Radio, KVT_TR("二维同步")},
                 {Sync3Radio, KVT_TR("三维同步")},
                 {Sync4Radio, KVT_TR("四维同步")}};
    // Fills two by two: i = 2 gives row 1, column 0. The four become children of modeBox, and Qt
    // makes radio buttons with the same parent exclude one another, so no button group is needed.
    for (int i = 0; i < 4; ++i)
        modeGrid->addWidget(wired(modes[i].ctl, sourced(new QRadioButton, modes[i].text)), i / 2,
                            i % 2);
    left->addWidget(modeBox);

    auto* runBox = sourced(new QGroupBox, KVT_TR("运行控制"));
    auto* run = gridIn(runBox);
    auto* scan = wired(ScanButton, button(KVT_TR("扫描")));
    auto* delayLabel = wired(DelayLabel, label(KVT_TR("延时:")));
    auto* autoSeq = wired(AutoSequenceCheck, sourced(new QCheckBox, KVT_TR("自动顺序")));
    run->addWidget(label(KVT_TR("地址:")), 0, 0);
    run->addWidget(wired(AddressList, new QComboBox), 0, 1, 1, 2);
    run->addWidget(scan, 0, 3);
    run->addWidget(label(KVT_TR("方向:")), 1, 0);
    run->addWidget(wired(DirectionList, new QComboBox), 1, 1, 1, 3);
    run->addWidget(label(KVT_TR("速度:")), 2, 0);
    run->addWidget(wired(SpeedList, new QComboBox), 2, 1, 1, 3);
    run->addWidget(label(KVT_TR("行程:")), 3, 0);
    run->addWidget(wired(TravelEdit, edit()), 3, 1);
    run->addWidget(wired(TravelUnitLabel, label("(mm)")), 3, 2);
    run->addWidget(delayLabel, 4, 0);
    run->addWidget(wired(DelayEdit, edit()), 4, 1);
    run->addWidget(label("(ms)"), 4, 2);
    run->addWidget(autoSeq, 4, 3);
    run->addWidget(label(KVT_TR("循环:")), 5, 0);
    run->addWidget(wired(CyclesEdit, edit()), 5, 1);
    run->addWidget(label("N"), 5, 2);
    // Only the field column grows; the captions and units keep their natural width.
    run->setColumnStretch(1, 1);
    left->addWidget(runBox);
    scan->setEnabled(false);

    auto* actions = new QGridLayout;
    actions->setSpacing(3);
    // A grid of nine columns lets rows with different button counts share the same edges: 3+3+3 in
    // the first, 2+2+2+3 in the second, and 9 for Stop alone. A changed span must keep its row's
    // sum at nine.
    const struct {
        int ctl;
        const char* text;
        int row, col, span;
    } acts[] = {{JogButton, KVT_TR("点动执行"), 0, 0, 3},      {StageResetButton, KVT_TR("平移台复位"), 0, 3, 3},
                {ApertureButton, KVT_TR("光阑位置"), 0, 6, 3}, {AddButton, KVT_TR("添加方案"), 1, 0, 2},
                {RunButton, KVT_TR("运行方案"), 1, 2, 2},      {DeleteButton, KVT_TR("删减方案"), 1, 4, 2},
                {ClearButton, KVT_TR("清空方案"), 1, 6, 3},    {StopButton, KVT_TR("停止"), 2, 0, 9}};
    for (const auto& a : acts) {
        auto* b = button(a.text);
        b->setMinimumWidth(0);
        actions->addWidget(b, a.row, a.col, 1, a.span);
        wire(a.ctl, b);
    }
    // Stop answers wherever the focus is, but only while it is enabled.
    auto* stop = qobject_cast<QPushButton*>(view_.widget(StopButton));
    // The button is looked up by its number, so this has to follow the loop that binds it.
    setSourcedTip(stop, KVT_TR("当前这一步（同步方式：当前这一组）走完后不再发送指令 (Esc)"));
    auto* stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopKey->setContext(Qt::WindowShortcut);
    // Goes through click() rather than straight to the core, so Esc takes the same path as the
    // mouse, including the offer to a client's run in wire().
    connect(stopKey, &QShortcut::activated, stop, [stop] {
        if (stop->isEnabled()) stop->click();
    });
    addJogKeys();
    left->addLayout(actions);
    left->addStretch();

    // ---- Right: port, run indication, parameters, pulse output, files.
    auto* portRow = new QHBoxLayout;
    auto* portBox = sourced(new QGroupBox, KVT_TR("COM 口选择"));
    auto* portLine = tightIn<QHBoxLayout>(portBox);
    portLine->addWidget(wired(PortList, new QComboBox), 1);
    portLine->addWidget(wired(ConnectButton, new QPushButton(QString::fromUtf8(kConnectCaption))));
    // Starts with the collapsed caption, which matches the collapsed size the constructor gives
    // the window.
    auto* widthLabel = wired(WidthLabel, new ClickLabel(QString::fromUtf8(kCollapsedLabel)));
    widthLabel->setCursor(Qt::PointingHandCursor);
    setSourcedTip(widthLabel, KVT_TR("显示/隐藏记录"));
    portRow->addWidget(portBox, 1);
    portRow->addWidget(widthLabel, 0, Qt::AlignBottom);
    right->addLayout(portRow);

    auto* showBox = sourced(new QGroupBox, KVT_TR("运行指示"));
    auto* indicate = gridIn(showBox);
    auto* doneEdit = wired(DoneEdit, edit());
    auto* total = wired(TotalEdit, edit());
    auto* position = wired(PositionEdit, edit());
    auto* zero = wired(ZeroButton, button(KVT_TR("显示置零")));
    // The two counters are disabled and cannot take the focus; the position is only read-only, so
    // its text can still be selected and copied.
    doneEdit->setEnabled(false);
    total->setEnabled(false);
    position->setReadOnly(true);
    indicate->addWidget(label(KVT_TR("完成:")), 0, 0);
    indicate->addWidget(doneEdit, 0, 1);
    indicate->addWidget(label(KVT_TR("总数:")), 0, 2);
    indicate->addWidget(total, 0, 3);
    indicate->addWidget(label(KVT_TR("位置:")), 1, 0);
    indicate->addWidget(position, 1, 1, 1, 2);
    indicate->addWidget(zero, 1, 3);
    // Takes row 2 of this grid, which is why the progress bar and the times go on at rows 3 and 4.
    addMoveTo(indicate, 2);
    // How far a run is and how long it still takes; before a run, its plan.
    indicate->addWidget(status_->progressBar(), 3, 0, 1, 4);
    indicate->addWidget(status_->timeLabel(), 4, 0, 1, 4);
    right->addWidget(showBox);

    auto* paramBox = sourced(new QGroupBox, KVT_TR("参数设置"));
    auto* param = gridIn(paramBox);
    auto* stageLabel = wired(StageTypeLabel, label(KVT_TR("平移台类型：")));
    auto* resLabel = wired(ResolutionLabel, sourced(new ClickLabel, KVT_TR("单步精度")));
    resLabel->setCursor(Qt::PointingHandCursor);
    auto* keySpeed = wired(KeySpeedList, new QComboBox);
    keySpeed->setEnabled(false);
    param->addWidget(stageLabel, 0, 0);
    param->addWidget(wired(StageTypeList, new QComboBox), 0, 1, 1, 2);
    param->addWidget(resLabel, 1, 0);
    param->addWidget(wired(ResolutionEdit, edit()), 1, 1);
    param->addWidget(wired(ResolutionUnitLabel, label("(mm)")), 1, 2);
    param->addWidget(label(KVT_TR("按键移动速度：")), 2, 0);
    param->addWidget(keySpeed, 2, 1, 1, 2);
    param->addWidget(wired(ParamButton, button(KVT_TR("参数设置"))), 3, 1, 1, 2, Qt::AlignRight);
    param->setColumnStretch(1, 1);
    right->addWidget(paramBox);

    auto* pulseBox = sourced(new QGroupBox, KVT_TR("脉冲输出功能"));
    auto* pulseLine = tightIn<QHBoxLayout>(pulseBox);
    pulseLine->addWidget(wired(PulseButton, button(KVT_TR("脉冲输出"))));
    pulseLine->addStretch();
    right->addWidget(pulseBox);
    right->addWidget(buildPositionLogRow());

    right->addStretch();
    auto* files = new QGridLayout;
    files->setSpacing(3);
    auto* programName = wired(ProgramNameEdit, edit());
    programName->setReadOnly(true);
    files->addWidget(wired(SaveButton, button(KVT_TR("保存方案"))), 0, 0);
    files->addWidget(wired(LoadButton, button(KVT_TR("调入方案"))), 0, 1);
    files->addWidget(programName, 1, 0, 1, 2);
    // Not wired: it has no control number and opens the window directly, so it also works while a
    // client holds the line. Auto-default is therefore switched off here by hand, as wire() does
    // for the others.
    auto* table = sourced(new QPushButton, kTableButton.source);
    table->setAutoDefault(false);
    connect(table, &QPushButton::clicked, this, &CStageCtrlDlg::openProgramWindow);
    files->addWidget(table, 2, 0, 1, 2);
    files->addWidget(marksButton(*this), 3, 0, 1, 2);
    right->addLayout(files);

    // ---- The activity log fills the part that only the wide window shows.
    auto* log = new CBitmapEdit(QStringLiteral(":/log_background.png"), this);
    // 500 - 16 - 120 - 4 = 360. The log then covers y 8 to 368, the table starts at 372 after a
    // gap of 4 and ends at 492, leaving 8 free above the status line at 500.
    const int logHeight = kPanelHeight - 16 - kPositionsHeight - 4;
    log->setGeometry(kLogLeft, 8, kExpandedRect.width - kLogLeft - 8, logHeight);
    // Under the log, every address learned so far and where it stands.
    status_->positions()->setParent(this);
    status_->positions()->setGeometry(kLogLeft, 8 + logHeight + 4, kExpandedRect.width - kLogLeft - 8,
                                      kPositionsHeight);
    // Across the bottom; the narrow window shows its left part.
    status_->statusBar()->setParent(this);
    // Laid out at the expanded width from the start, so the collapsed window simply clips it and
    // nothing has to be resized when the width changes.
    status_->statusBar()->setGeometry(0, kPanelHeight, kExpandedRect.width,
                                      kExpandedRect.height - kPanelHeight);
    // A record of the line, not a notepad: it can be read, selected and
    // copied, and keyboard users can leave it with Tab.
    log->setReadOnly(true);
    // Must follow setReadOnly(), which sets these flags itself to mouse selection only; in the
    // other order selecting with the keyboard would be lost.
    log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    log->setTabChangesFocus(true);
    // Binds the number and nothing more, as the log is none of the kinds wire() forwards from.
    wire(LogEdit, log);
}

// Uses view_.bind() instead of wire(), so these controls can be written and read by number but
// never send a command.
void CStageCtrlDlg::buildHidden()
{
    // Controls the layout keeps but never shows; the core still writes them.
    auto hidden = [this](int ctl, QWidget* w) {
        // The window takes ownership here. The explicit hide() is needed as well: a child that was
        // not hidden itself would appear when the window is shown.
        w->setParent(this);
        w->hide();
        // Number 0 marks a caption that nobody addresses; it is kept as a child but not bound.
        if (ctl) view_.bind(ctl, w);
        return w;
    };
    hidden(DirectionMirror, new QLineEdit);
    hidden(SpeedMirror, new QLineEdit);
    hidden(FlagsCheck, sourced(new QCheckBox, KVT_TR("带光栅尺")));
    hidden(0, sourced(new QLabel, KVT_TR("步进因子：")));
    hidden(StepFactorEdit, new QLineEdit);
    hidden(0, sourced(new QLabel, KVT_TR("启动速度：")));
    hidden(StartSpeedEdit, new QLineEdit);
    hidden(KeySpeedEdit, new QLineEdit);
    hidden(0, sourced(new QLabel, KVT_TR("细分设置：")));
    hidden(MicrostepList, new QComboBox);
    hidden(0, sourced(new QLabel, KVT_TR("设备地址：")));
    hidden(DeviceAddressList, new QComboBox);
    auto* trace = new QPlainTextEdit;
    trace->setEnabled(false);
    hidden(TraceEdit, trace);
    hidden(0, sourced(new QLabel, KVT_TR("控制器型号:")));
    hidden(ModelEdit, new QLineEdit);
    hidden(EmptyFrame, new QGroupBox);
    hidden(SpinControl, new QSpinBox);
}

}  // namespace kvt
