#include "app/stage_ctrl_dlg.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>

#include "app/about_dlg.h"
#include "app/edit_keys.h"
#include "app/new_type_dlg.h"
#include "app/param_set_dlg.h"
#include "app/program_window.h"
#include "app/pulse_dlg.h"
#include "app/qt_translations.h"
#include "app/run_status_view.h"
#include "app/ui_texts.h"
#include "app/window_place.h"
#include "panel/window_width.h"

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

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// The simulated bus in the operator's language; a real port by its own name.
QString portLabel(const std::string& name)
{
    return name == kSimulatedBusName ? ui(kSimulatedBusLabel) : QString::fromStdString(name);
}

}  // namespace

CStageCtrlDlg::CStageCtrlDlg(const Options& options, QWidget* parent)
    : QDialog(parent), profile_(options.profilePath)
{
    initArtwork();
    useLanguage(options.language.value_or(rememberedLanguage(profile_)));
    installQtTranslations(*QCoreApplication::instance());
    bindRedoKeysInTextFields();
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
    core_ = std::make_unique<StageCtrl>(port, clock_, service_.view(), profile_);
    busPort_.onBytes = [this](const std::uint8_t* d, std::size_t n) { core_->onReceive(d, n); };
    busPort_.onLost = [this](PortLoss how) { core_->onPortLost(how); };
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

    status_ = new RunStatusView(
        [this] {
            PanelStatus s = panelStatus(*core_);
            s.port = portLabel(s.port).toStdString();
            s.clients = service_.clients();
            return s;
        },
        AxisActions{[this](int a) -> const AddressRecord& { return core_->records.ofAddress(a); },
                    [this](int a, const TravelLimits& l) {
                        const bool set = core_->setLimits(a, l);
                        core_->refresh();
                        return set;
                    },
                    [this](int a) {
                        const bool confirmed = core_->confirmPosition(a);
                        core_->refresh();
                        return confirmed;
                    }},
        this);
    view_.labelItems(PortList, portLabel);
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
    service_.attach({*core_, param->view(), pulse->view(), custom->view(),
                     [this] {
                         std::vector<std::string> names = comm_.portNames();
                         names.push_back(kSimulatedBusName);
                         return names;
                     },
                     [this](const std::string& line) {
                         const auto colon = line.find(": ");
                         core_->log.appendLine(colon == std::string::npos
                                                   ? line + "\r\n"
                                                   : fill(kClientSaid, line.substr(0, colon), line.substr(colon + 2)) +
                                                         "\r\n");
                         core_->log.show();
                         core_->log.scroll();
                     },
                     // Said in the log, not in a box: the port itself works.
                     [this](const std::string& why) {
                         core_->log.appendLine(fill(kServeFailed, why) + "\r\n");
                         core_->log.show();
                         core_->log.scroll();
                     }});
    service_.setTcpPort(profile_.readInt("Serve", "TcpPort", 0));

    setFixedSize(kCollapsedRect.width, kCollapsedRect.height);
    journal_ = attachJournal(*core_, profile_);
    core_->onInit();
    // Said once the window is up, over it.
    if (const auto& problem = profile_.problem())
        QTimer::singleShot(0, this, [this, text = *problem] { view_.message(text); });
    // In the log, not in a box: without its journal the panel works as it
    // always did, and a box would stand in front of the window at every start.
    if (const std::string& note = core_->journal.startNote(); !note.empty()) {
        core_->log.appendLine(note + "\r\n");
        core_->log.show();
        core_->log.scroll();
    }
}

CStageCtrlDlg::~CStageCtrlDlg()
{
    shutDown();
}

void CStageCtrlDlg::shutDown()
{
    if (destroyed_) return;
    destroyed_ = true;
    service_.close();
    core_->onDestroy();
    rememberProgramWindow();
    if (const auto failed = profile_.sync()) view_.message(*failed);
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
    tcp_ = new QAction(u(kServeTcpMenu.str().c_str()), this);
    connect(tcp_, &QAction::triggered, this, [this] {
        bool ok = false;
        const int port = QInputDialog::getInt(this, u(kProductName), u(kServeTcpPrompt.str().c_str()),
                                              profile_.readInt("Serve", "TcpPort", 0), 0, 65535, 1, &ok);
        if (ok) setClientTcpPort(port);
    });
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
    menu.addSeparator();
    menu.addAction(tcp_);
    menu.exec(e->globalPos());
}

void CStageCtrlDlg::setClientTcpPort(int port)
{
    if (port < 0 || port > 65535) return;
    profile_.writeText("Serve", "TcpPort", std::to_string(port));
    service_.setTcpPort(port);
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
    view_.relabel();
    core_->positionLogPanel.show();  // its label is the core's text
    // Longer words need wider label columns: lay the panel out again now.
    for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
    for (QLayout* l : findChildren<QLayout*>()) l->activate();
    aboutAction_->setText(u(text(TxtAboutMenu).c_str()));
    tcp_->setText(u(kServeTcpMenu.str().c_str()));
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

namespace {

const char* const kPlaceSection = "Panel";
const char* const kPlaceKey = "ProgramWindow";

}  // namespace

ProgramWindow* CStageCtrlDlg::openProgramWindow()
{
    if (!programWindow_) {
        programWindow_ = new ProgramWindow(*core_, this);
        // A refused edit's box comes up over the table, not behind the panel.
        view_.shareBoxes(programWindow_);
        const std::string kept = profile_.readText(kPlaceSection, kPlaceKey, "");
        if (kept.empty() || !programWindow_->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(kept))))
            placeBesidePanel();
    }
    if (!programWindow_->isVisible()) keepOnScreen();
    programWindow_->show();
    programWindow_->raise();
    programWindow_->activateWindow();
    return programWindow_;
}

}  // namespace kvt

namespace kvt {

namespace {

// Before the window is shown its frame is not known: the panel's stands in.
QMargins frameOf(const QWidget* w)
{
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

}  // namespace

void CStageCtrlDlg::placeBesidePanel()
{
    const QMargins frame = frameOf(this);
    QList<QSize> wanted;
    for (const QSize& s : programWindow_->wantedSizes()) wanted << s.grownBy(frame);
    const QRect f = besidePanel(frameGeometry(), screen()->availableGeometry(), wanted,
                                programWindow_->minimumSize().grownBy(frame));
    programWindow_->setGeometry(f.marginsRemoved(frame));
}

void CStageCtrlDlg::keepOnScreen()
{
    // On the screen it was left on, if that is still there.
    const QMargins frame = frameOf(this);
    const QRect now = programWindow_->geometry().marginsAdded(frame);
    const QScreen* on = QGuiApplication::screenAt(now.center());
    const QRect f = keptWithin(now, (on ? on : screen())->availableGeometry(),
                               programWindow_->minimumSize().grownBy(frame));
    programWindow_->setGeometry(f.marginsRemoved(frame));
}

void CStageCtrlDlg::rememberProgramWindow()
{
    if (programWindow_)
        profile_.writeText(kPlaceSection, kPlaceKey, programWindow_->saveGeometry().toBase64().toStdString());
}

}  // namespace kvt
