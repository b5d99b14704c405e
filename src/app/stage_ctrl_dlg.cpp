#include "app/stage_ctrl_dlg.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QPushButton>
#include <QShortcut>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>

#include "app/about_dlg.h"
#include "app/bitmap_edit.h"
#include "app/new_type_dlg.h"
#include "app/param_set_dlg.h"
#include "app/program_window.h"
#include "app/pulse_dlg.h"
#include "app/qt_translations.h"
#include "app/run_status_view.h"
#include "app/ui_texts.h"
#include "panel/window_width.h"
#include "stage/stage_types.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

// The artwork lives in the static library: make sure it is linked in.
static void initArtwork()
{
    Q_INIT_RESOURCE(stagectrl);
}

namespace kvt {

namespace {

const int kLogLeft = 512;  // just beyond the narrow window's right edge
const int kPanelHeight = 500;  // the status line takes the rest of the window
const int kPositionsHeight = 120;

// A static text that reports clicks, like a label with the notify style.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick)
            onClick();
        QLabel::mouseReleaseEvent(e);
    }
};

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

}  // namespace

CStageCtrlDlg::CStageCtrlDlg(const Options& options, QWidget* parent)
    : QDialog(parent), profile_(options.profilePath)
{
    initArtwork();
    useLanguage(options.language.value_or(rememberedLanguage(profile_)));
    installQtTranslations(*QCoreApplication::instance());
    setWindowTitle(u(kProductName));
    // Caption, system menu, minimize box, no resizing, own taskbar button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setSizeGripEnabled(false);
    setFont(QFont(QStringList{QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                              QStringLiteral("Noto Sans CJK SC")},
                  9));

    comm_.addExtraNames(options.extraPorts);
    SerialPort& port = options.port ? *options.port : static_cast<SerialPort&>(busPort_);
    core_ = std::make_unique<StageCtrl>(port, clock_, view_, profile_);
    busPort_.onBytes = [this](const std::uint8_t* d, std::size_t n) { core_->onReceive(d, n); };
    busPort_.onLost = [this](const std::string& text) { core_->onPortLost(text); };
    comm_.onUnsent = [this](const std::string& text) {
        if (destroyed_) return;
        // Said after the close that lost them, not from inside it.
        QMetaObject::invokeMethod(
            this, [this, text] { core_->message(text); }, Qt::QueuedConnection);
    };
    clock_.onTimer = [this](int id) { core_->onTimer(id); };
    // A long program file holds the event loop: say so with the wait cursor.
    core_->fileProgress = [busy = false](int percent) mutable {
        if (percent >= 0 && !busy) QApplication::setOverrideCursor(Qt::WaitCursor);
        if (percent < 0 && busy) QApplication::restoreOverrideCursor();
        busy = percent >= 0;
    };

    status_ = new RunStatusView([this] { return panelStatus(*core_); }, this);
    buildWindow();
    buildHidden();
    addAboutItem();
    setWindowIcon(QIcon(QStringLiteral(":/stagectrl_icon.png")));
    view_.bindModeless(ScanWaitDialog, &scanWait_);
    auto* custom = new CNewTypeDlg(core_->customStage, this);
    auto* param = new CParamSetDlg(core_->paramDialog, this);
    auto* pulse = new CPulseDlg(core_->pulseDialog, this);
    const auto guard = [this](const std::function<void()>& event) { core_->guarded(event); };
    custom->view().guard = param->view().guard = pulse->view().guard = guard;
    view_.bindDialog(CustomStageDialog, custom);
    view_.bindDialog(ParamDialog, param);
    view_.bindDialog(PulseDialog, pulse);

    setFixedSize(kCollapsedRect.width, kCollapsedRect.height);
    core_->onInit();
    // Said once the window is up, over it.
    if (const auto& problem = profile_.problem())
        QTimer::singleShot(0, this, [this, text = *problem] { view_.message(text); });
}

CStageCtrlDlg::~CStageCtrlDlg()
{
    shutDown();
}

void CStageCtrlDlg::shutDown()
{
    if (destroyed_) return;
    destroyed_ = true;
    core_->onDestroy();
    if (const auto failed = profile_.sync()) view_.message(*failed);
}

void CStageCtrlDlg::wire(int ctl, QWidget* w)
{
    view_.bind(ctl, w);
    auto forward = [this, ctl] { core_->onCommand(ctl); };
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // No button is the window's default; Enter on a button presses that one.
        if (auto* p = qobject_cast<QPushButton*>(b)) p->setAutoDefault(false);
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
    picture->setPixmap(QPixmap(QStringLiteral(":/panel_picture.png")));
    picture->setFixedSize(244, 80);
    left->addWidget(picture);

    auto* modeBox = sourced(new QGroupBox, KVT_TR("顺序或同步运行选择"));
    auto* modeGrid = new QGridLayout(modeBox);
    modeGrid->setContentsMargins(8, 2, 8, 4);
    modeGrid->setVerticalSpacing(2);
    const struct {
        int ctl;
        const char* text;
    } modes[] = {{SequentialRadio, KVT_TR("多址顺序")},
                 {Sync2Radio, KVT_TR("二维同步")},
                 {Sync3Radio, KVT_TR("三维同步")},
                 {Sync4Radio, KVT_TR("四维同步")}};
    for (int i = 0; i < 4; ++i) {
        auto* r = sourced(new QRadioButton, modes[i].text);
        modeGrid->addWidget(r, i / 2, i % 2);
        wire(modes[i].ctl, r);
    }
    left->addWidget(modeBox);

    auto* runBox = sourced(new QGroupBox, KVT_TR("运行控制"));
    auto* run = new QGridLayout(runBox);
    run->setContentsMargins(8, 2, 8, 4);
    run->setVerticalSpacing(3);
    auto* addressList = new QComboBox;
    auto* scan = button(KVT_TR("扫描"));
    auto* directionList = new QComboBox;
    auto* speedList = new QComboBox;
    auto* travel = edit();
    auto* travelUnit = label("(mm)");
    auto* delayLabel = label(KVT_TR("延时:"));
    auto* delay = edit();
    auto* autoSeq = sourced(new QCheckBox, KVT_TR("自动顺序"));
    auto* cycles = edit();
    run->addWidget(label(KVT_TR("地址:")), 0, 0);
    run->addWidget(addressList, 0, 1, 1, 2);
    run->addWidget(scan, 0, 3);
    run->addWidget(label(KVT_TR("方向:")), 1, 0);
    run->addWidget(directionList, 1, 1, 1, 3);
    run->addWidget(label(KVT_TR("速度:")), 2, 0);
    run->addWidget(speedList, 2, 1, 1, 3);
    run->addWidget(label(KVT_TR("行程:")), 3, 0);
    run->addWidget(travel, 3, 1);
    run->addWidget(travelUnit, 3, 2);
    run->addWidget(delayLabel, 4, 0);
    run->addWidget(delay, 4, 1);
    run->addWidget(label("(ms)"), 4, 2);
    run->addWidget(autoSeq, 4, 3);
    run->addWidget(label(KVT_TR("循环:")), 5, 0);
    run->addWidget(cycles, 5, 1);
    run->addWidget(label("N"), 5, 2);
    run->setColumnStretch(1, 1);
    left->addWidget(runBox);
    wire(AddressList, addressList);
    wire(ScanButton, scan);
    wire(DirectionList, directionList);
    wire(SpeedList, speedList);
    wire(TravelEdit, travel);
    wire(TravelUnitLabel, travelUnit);
    wire(DelayLabel, delayLabel);
    wire(DelayEdit, delay);
    wire(AutoSequenceCheck, autoSeq);
    wire(CyclesEdit, cycles);
    scan->setEnabled(false);

    auto* actions = new QGridLayout;
    actions->setSpacing(3);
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
    setSourcedTip(stop, KVT_TR("当前这一步（同步方式：当前这一组）走完后不再发送指令 (Esc)"));
    auto* stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopKey->setContext(Qt::WindowShortcut);
    connect(stopKey, &QShortcut::activated, stop, [stop] {
        if (stop->isEnabled()) stop->click();
    });
    left->addLayout(actions);
    left->addStretch();

    // ---- Right: port, run indication, parameters, pulse output, files.
    auto* portRow = new QHBoxLayout;
    auto* portBox = sourced(new QGroupBox, KVT_TR("COM 口选择"));
    auto* portLine = new QHBoxLayout(portBox);
    portLine->setContentsMargins(8, 2, 8, 4);
    auto* portList = new QComboBox;
    auto* connectButton = new QPushButton(u(kConnectCaption));
    portLine->addWidget(portList, 1);
    portLine->addWidget(connectButton);
    auto* widthLabel = new ClickLabel(u(kCollapsedLabel));
    widthLabel->setCursor(Qt::PointingHandCursor);
    setSourcedTip(widthLabel, KVT_TR("显示/隐藏记录"));
    portRow->addWidget(portBox, 1);
    portRow->addWidget(widthLabel, 0, Qt::AlignBottom);
    right->addLayout(portRow);
    wire(PortList, portList);
    wire(ConnectButton, connectButton);
    wire(WidthLabel, widthLabel);

    auto* showBox = sourced(new QGroupBox, KVT_TR("运行指示"));
    auto* indicate = new QGridLayout(showBox);
    indicate->setContentsMargins(8, 2, 8, 4);
    indicate->setVerticalSpacing(3);
    auto* doneEdit = edit();
    auto* total = edit();
    auto* position = edit();
    auto* zero = button(KVT_TR("显示置零"));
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
    // How far a run is and how long it still takes; before a run, its plan.
    indicate->addWidget(status_->progressBar(), 2, 0, 1, 4);
    indicate->addWidget(status_->timeLabel(), 3, 0, 1, 4);
    right->addWidget(showBox);
    wire(DoneEdit, doneEdit);
    wire(TotalEdit, total);
    wire(PositionEdit, position);
    wire(ZeroButton, zero);

    auto* paramBox = sourced(new QGroupBox, KVT_TR("参数设置"));
    auto* param = new QGridLayout(paramBox);
    param->setContentsMargins(8, 2, 8, 4);
    param->setVerticalSpacing(3);
    auto* stageLabel = label(KVT_TR("平移台类型："));
    auto* stageList = new QComboBox;
    auto* resLabel = sourced(new ClickLabel, KVT_TR("单步精度"));
    resLabel->setCursor(Qt::PointingHandCursor);
    auto* resolution = edit();
    auto* resUnit = label("(mm)");
    auto* keySpeed = new QComboBox;
    keySpeed->setEnabled(false);
    auto* paramButton = button(KVT_TR("参数设置"));
    param->addWidget(stageLabel, 0, 0);
    param->addWidget(stageList, 0, 1, 1, 2);
    param->addWidget(resLabel, 1, 0);
    param->addWidget(resolution, 1, 1);
    param->addWidget(resUnit, 1, 2);
    param->addWidget(label(KVT_TR("按键移动速度：")), 2, 0);
    param->addWidget(keySpeed, 2, 1, 1, 2);
    param->addWidget(paramButton, 3, 1, 1, 2, Qt::AlignRight);
    param->setColumnStretch(1, 1);
    right->addWidget(paramBox);
    wire(StageTypeLabel, stageLabel);
    wire(StageTypeList, stageList);
    wire(ResolutionLabel, resLabel);
    wire(ResolutionEdit, resolution);
    wire(ResolutionUnitLabel, resUnit);
    wire(KeySpeedList, keySpeed);
    wire(ParamButton, paramButton);

    auto* pulseBox = sourced(new QGroupBox, KVT_TR("脉冲输出功能"));
    auto* pulseLine = new QHBoxLayout(pulseBox);
    pulseLine->setContentsMargins(8, 2, 8, 4);
    auto* pulse = button(KVT_TR("脉冲输出"));
    pulseLine->addWidget(pulse);
    pulseLine->addStretch();
    right->addWidget(pulseBox);
    wire(PulseButton, pulse);

    right->addStretch();
    auto* files = new QGridLayout;
    files->setSpacing(3);
    auto* save = button(KVT_TR("保存方案"));
    auto* load = button(KVT_TR("调入方案"));
    auto* programName = edit();
    programName->setReadOnly(true);
    files->addWidget(save, 0, 0);
    files->addWidget(load, 0, 1);
    files->addWidget(programName, 1, 0, 1, 2);
    auto* table = sourced(new QPushButton, kTableButton.source);
    table->setAutoDefault(false);
    connect(table, &QPushButton::clicked, this, &CStageCtrlDlg::openProgramWindow);
    files->addWidget(table, 2, 0, 1, 2);
    right->addLayout(files);
    wire(SaveButton, save);
    wire(LoadButton, load);
    wire(ProgramNameEdit, programName);

    // ---- The activity log fills the part that only the wide window shows.
    auto* log = new CBitmapEdit(QStringLiteral(":/log_background.png"), this);
    const int logHeight = kPanelHeight - 16 - kPositionsHeight - 4;
    log->setGeometry(kLogLeft, 8, kExpandedRect.width - kLogLeft - 8, logHeight);
    // Under the log, every address learned so far and where it stands.
    status_->positions()->setParent(this);
    status_->positions()->setGeometry(kLogLeft, 8 + logHeight + 4, kExpandedRect.width - kLogLeft - 8,
                                      kPositionsHeight);
    // Across the bottom; the narrow window shows its left part.
    status_->statusBar()->setParent(this);
    status_->statusBar()->setGeometry(0, kPanelHeight, kExpandedRect.width,
                                      kExpandedRect.height - kPanelHeight);
    // Keyboard users can leave the log with Tab.
    log->setTabChangesFocus(true);
    wire(LogEdit, log);
}

void CStageCtrlDlg::buildHidden()
{
    // Controls the layout keeps but never shows; the core still writes them.
    auto hidden = [this](int ctl, QWidget* w) {
        w->setParent(this);
        w->hide();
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

void CStageCtrlDlg::addAboutItem()
{
    const QString item = u(text(TxtAboutMenu).c_str());
    if (item.isEmpty()) return;
    aboutAction_ = new QAction(item, this);
    connect(aboutAction_, &QAction::triggered, this, &CStageCtrlDlg::showAbout);
    // Each language by its own name, so that either reader finds the other.
    auto* languages = new QActionGroup(this);
    chinese_ = new QAction(QStringLiteral("中文"), languages);
    english_ = new QAction(QStringLiteral("English"), languages);
    for (auto [a, l] : {std::pair{chinese_, Language::Chinese}, std::pair{english_, Language::English}}) {
        a->setCheckable(true);
        a->setChecked(currentLanguage() == l);
        connect(a, &QAction::triggered, this, [this, l = l] { setLanguage(l); });
    }
#ifdef Q_OS_WIN
    // The window's own system menu, below a separator, as command 16.
    if (HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE)) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, 16, reinterpret_cast<LPCWSTR>(item.utf16()));
    }
#endif
}

#ifdef Q_OS_WIN
bool CStageCtrlDlg::nativeEvent(const QByteArray& type, void* message, qintptr* result)
{
    auto* msg = static_cast<MSG*>(message);
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == 16) {
        showAbout();
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(type, message, result);
}
#endif

void CStageCtrlDlg::contextMenuEvent(QContextMenuEvent* e)
{
    // Right-click on the picture or any bare part of the panel: the items of
    // the system menu that this window adds.
    if (!aboutAction_) return;
    QMenu menu(this);
    menu.addAction(aboutAction_);
    menu.addSeparator();
    menu.addAction(chinese_);
    menu.addAction(english_);
    menu.exec(e->globalPos());
}

void CStageCtrlDlg::setLanguage(Language l)
{
    // A log that holds only the start-up hints shows them in the new language;
    // anything written since stays as it was written.
    const bool onlyHints = core_->log.text() == ActivityLog::helpText();
    useLanguage(l);
    if (onlyHints) {
        core_->log.writeHelp();
        core_->log.show();
    }
    rememberLanguage(profile_, l);
    installQtTranslations(*QCoreApplication::instance());
    retranslate(this);
    // Longer words need wider label columns: lay the panel out again now.
    for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
    for (QLayout* l : findChildren<QLayout*>()) l->activate();
    aboutAction_->setText(u(text(TxtAboutMenu).c_str()));
#ifdef Q_OS_WIN
    if (HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE))
        ModifyMenuW(menu, 16, MF_BYCOMMAND | MF_STRING, 16,
                    reinterpret_cast<LPCWSTR>(aboutAction_->text().utf16()));
#endif
    languageAction(l)->setChecked(true);
    status_->retranslate();
}

void CStageCtrlDlg::showAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CStageCtrlDlg::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
        case Qt::Key_Escape:
            // The focused control had its chance; the window never closes on it.
            e->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter on a button presses it; anywhere else (the log takes it as a
            // line break) it reads the panel and shows what does not read. It
            // never closes the window: that is the close box's, with its question.
            e->accept();
            if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
                if (b->isEnabled()) b->click();
            } else {
                core_->onEnter();
            }
            return;
        default:
            QDialog::keyPressEvent(e);
    }
}

void CStageCtrlDlg::closeEvent(QCloseEvent* e)
{
    // A second close while the question is open waits for its answer.
    if (askingToClose_) {
        e->ignore();
        return;
    }
    askingToClose_ = true;
    const bool close = destroyed_ || core_->mayClose();
    askingToClose_ = false;
    if (close)
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void CStageCtrlDlg::done(int r)
{
    shutDown();
    QDialog::done(r);
}

}  // namespace kvt

namespace kvt {

ProgramWindow* CStageCtrlDlg::openProgramWindow()
{
    if (!programWindow_) programWindow_ = new ProgramWindow(*core_, this);
    programWindow_->show();
    programWindow_->raise();
    programWindow_->activateWindow();
    return programWindow_;
}

}  // namespace kvt
