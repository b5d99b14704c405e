// Travel limits and known positions in the window: the positions table's
// marks, tooltips and menu, the limits dialog through the core to the
// profile, the program table's marks and the plot's limit lines, offscreen.
// Pictures of the table and the plot go to shots/ in the working directory.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include "app/clipping.h"
#include "qtio/language.h"
#include "app/limits_dlg.h"
#include "app/program_table_model.h"
#include "app/program_window.h"
#include "app/run_status_view.h"
#include "app/stage_ctrl_dlg.h"
#include "rig/make_step.h"
#include "rig/rig.h"
#include "stage/journal_records.h"

namespace kvt {
namespace {

using test::makeStep;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

const QString kRestoredMark = QString(QChar(0x21BA)) + QLatin1Char(' ');

// Closed dialogs go at once, not at the next turn of a loop the test has not.
void settleDeletes()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The plot's title on one line, as the chart was given it in pieces.
QString titleOf(const ProgramPlot& plot)
{
    return plot.chart()->title().remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

// A window over a profile written beforehand, as a last session left it.
struct LimitsWindow : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<CStageCtrlDlg> dlg;

    QString iniPath() const { return dir.filePath(QStringLiteral("StageCtrl.ini")); }
    void write(const std::vector<std::pair<const char*, const char*>>& keys)
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        for (const auto& [k, v] : keys) ini.setValue(QString::fromLatin1(k), QString::fromLatin1(v));
    }
    void open()
    {
        CStageCtrlDlg::Options o;
        o.profilePath = iniPath();
        dlg = std::make_unique<CStageCtrlDlg>(o);
        dlg->show();
        status().refresh();
    }
    RunStatusView& status() { return dlg->statusView(); }
    QAbstractItemModel* rows() { return status().positions()->model(); }
    QString cell(int row, int col, int role = Qt::DisplayRole) { return rows()->index(row, col).data(role).toString(); }
    int rowOf(int address)
    {
        for (int r = 0; r < rows()->rowCount(); ++r)
            if (cell(r, 0) == QStringLiteral("@%1").arg(address)) return r;
        return -1;
    }
    // The menu's items on the address's row, as the operator would pick them.
    QList<QAction*> items(int address)
    {
        QMenu* menu = status().menuFor(rowOf(address));
        return menu ? menu->actions() : QList<QAction*>{};
    }
    LimitsDialog* limitsDialog(int address)
    {
        const QList<QAction*> menu = items(address);
        if (menu.isEmpty()) return nullptr;
        menu.at(0)->trigger();
        return dlg->findChild<LimitsDialog*>();
    }
};

// Each position, with what vouches for it: restored (12.5 mm in mm after a
// clean shutdown), unknown (limits kept, position never taken), and without
// the clean shutdown's mark nothing comes back as known.
TEST_F(LimitsWindow, PositionsComeBackRestoredOnlyAfterACleanShutdown)
{
    struct Case {
        const char* clean;
        QString position;
        std::string tip;
    };
    for (const Case& c : {Case{"1", kRestoredMark + "12.5 mm", kPositionRestoredNote.str()},
                          Case{"0", QStringLiteral("? 0 mm"), kDoubtUncleanEnd.str()}}) {
        SCOPED_TRACE(c.clean);
        QFile::remove(iniPath());
        QFile::remove(iniPath() + QStringLiteral(".journal"));
        write({{"Positions/CleanShutdown", c.clean}, {"Positions/Position0", "12.5"},
               {"Positions/Unit0", "mm"}, {"Positions/State0", "known"}, {"KVT-XX/KVT0", "0"},
               {"Limits/Min1", "-5"}, {"Limits/Max1", "50"}, {"KVT-XX/KVT1", "0"}});
        open();
        ASSERT_EQ(rowOf(1), 0);
        EXPECT_EQ(cell(0, 1), c.position);
        EXPECT_EQ(cell(0, 1, Qt::ToolTipRole), q(c.tip));
        EXPECT_EQ(cell(0, 2), QString());
        // Limits kept for an address whose position was never taken.
        ASSERT_EQ(rowOf(2), 1);
        EXPECT_EQ(cell(1, 1), QStringLiteral("? 0 mm"));
        EXPECT_EQ(cell(1, 1, Qt::ToolTipRole), q(kDoubtNotReferenced.str()));
        EXPECT_EQ(cell(1, 2), QStringLiteral("-5 ～ 50 mm"));
        EXPECT_NE(rows()->index(1, 1).data(Qt::ForegroundRole), rows()->index(1, 0).data(Qt::ForegroundRole));
        for (const auto& row : panelStatus(dlg->core()).axes)
            EXPECT_NE(row.trust, PositionTrust::Known) << row.address;
        dlg.reset();
    }
}

// The journal beside the profile, as a crash left it: @1 was on its way from
// 2 mm to 5 mm, @2 had ended at 1.25 mm.
TEST_F(LimitsWindow, AfterACrashTheJournalSaysWhereEachStands)
{
    write({{"Positions/CleanShutdown", "0"}, {"KVT-XX/KVT0", "0"}, {"KVT-XX/KVT1", "0"}});
    JournalRecord ended;
    ended.address = 2;
    ended.position = 1.25;
    ended.unit = "mm";
    ended.trust = PositionTrust::Known;
    const JournalRecord moving = movingRecord(1, [] {
        AddressRecord r;
        r.stageType = StageKvtA;
        r.position = 2;
        r.trust = PositionTrust::Known;
        return r;
    }(), 3, false, "jog");
    {
        QFile f(iniPath() + QStringLiteral(".journal"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(encodeRecord(ended) + encodeRecord(moving)));
    }
    open();
    ASSERT_EQ(rowOf(1), 0);
    EXPECT_EQ(cell(0, 1), QStringLiteral("? 5 mm"));
    EXPECT_EQ(cell(0, 1, Qt::ToolTipRole), q("位置未知：上次未正常退出时正在移动，位于2 mm 与 5 mm 之间"));
    ASSERT_EQ(rowOf(2), 1);
    EXPECT_EQ(cell(1, 1), kRestoredMark + QStringLiteral("1.25 mm"));
    EXPECT_EQ(cell(1, 1, Qt::ToolTipRole), q(kPositionJournaledNote.str()));
    // In English too; a picture of the wide window in each language.
    dlg->core().onCommand(WidthLabel);
    QDir().mkpath(QStringLiteral("shots"));
    for (auto [lang, name] : {std::pair{Language::English, "en"}, std::pair{Language::Chinese, "zh"}}) {
        dlg->setLanguage(lang);
        status().refresh();
        QApplication::processEvents();
        QString what;
        EXPECT_FALSE(test::clipped(status().positions(), &what)) << name << ": " << what.toStdString();
        dlg->grab().save(QStringLiteral("shots/journal_positions_%1.png").arg(QLatin1String(name)));
        if (lang == Language::English)
            EXPECT_EQ(cell(0, 1, Qt::ToolTipRole),
                      q("position unknown: it was moving when the panel last ended without a clean shutdown; "
                        "it lies between 2 mm and 5 mm"));
    }
    dlg.reset();
}

// Confirm is offered for a restored position only and makes it known.
TEST_F(LimitsWindow, ConfirmMakesARestoredPositionKnown)
{
    write({{"Positions/CleanShutdown", "1"}, {"Positions/Position0", "12.5"}, {"Positions/Unit0", "mm"},
           {"Positions/State0", "known"}, {"KVT-XX/KVT0", "0"}, {"Limits/Max1", "50"}});
    open();
    EXPECT_FALSE(items(2).at(1)->isEnabled()) << "an unknown position is not the operator's to confirm";
    QAction* confirm = items(1).at(1);
    ASSERT_TRUE(confirm->isEnabled());
    confirm->trigger();
    EXPECT_EQ(dlg->core().records.ofAddress(1).trust, PositionTrust::Known);
    EXPECT_EQ(cell(0, 1), QStringLiteral("12.5 mm"));
    EXPECT_EQ(cell(0, 1, Qt::ToolTipRole), QStringLiteral("12.5 mm"));
    EXPECT_FALSE(items(1).at(1)->isEnabled());
}

// The dialog through the core: each OK either sets the limits (cell and
// profile) and closes, or says why and keeps what was typed.
TEST_F(LimitsWindow, TheDialogSetsRefusesAndClearsLimits)
{
    write({{"KVT-XX/KVT0", "0"}, {"Limits/Max0", "50"}});
    open();
    struct Case {
        const char* min;
        const char* max;
        std::string refusal;  // empty: accepted
        const char* cell;
        const char* storedMin;
        const char* storedMax;
    };
    const Case cases[] = {
        {"60", "50", kLimitsNoRange.str(), "上限 50 mm", "", "50"},
        {"abc", "50", "下限“abc”不是数字。", "上限 50 mm", "", "50"},
        {"1", "1e999", "上限“1e999”不是数字。", "上限 50 mm", "", "50"},
        {" -5 ", "50", "", "-5 ～ 50 mm", "-5", "50"},
        {"-5", "", "", "下限 -5 mm", "-5", ""},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " / " + c.max);
        QPointer<LimitsDialog> d = limitsDialog(1);
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->windowTitle().contains(QStringLiteral("@1")));
        d->minEdit()->setText(QString::fromUtf8(c.min));
        d->maxEdit()->setText(QString::fromUtf8(c.max));
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        settleDeletes();
        if (!c.refusal.empty()) {
            ASSERT_TRUE(d && d->isVisible());
            EXPECT_EQ(d->problem()->text(), q(c.refusal));
            EXPECT_EQ(d->minEdit()->text(), QString::fromUtf8(c.min));
            EXPECT_EQ(d->maxEdit()->text(), QString::fromUtf8(c.max));
            d->reject();
            settleDeletes();
        }
        EXPECT_FALSE(d) << "closed and gone";
        EXPECT_EQ(cell(0, 2), QString::fromUtf8(c.cell));
        QSettings ini(iniPath(), QSettings::IniFormat);
        EXPECT_EQ(ini.value(QStringLiteral("Limits/Min0")).toString(), QString::fromUtf8(c.storedMin));
        EXPECT_EQ(ini.value(QStringLiteral("Limits/Max0")).toString(), QString::fromUtf8(c.storedMax));
    }
    // It opens with what is set.
    dlg->core().setLimits(1, {-2.5, 7});
    status().refresh();
    QPointer<LimitsDialog> d = limitsDialog(1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->minEdit()->text(), QStringLiteral("-2.5"));
    EXPECT_EQ(d->maxEdit()->text(), QStringLiteral("7"));
    d->reject();
}

// Pictures of the wide window's positions table (limits, an unknown and a
// restored position) and of the program window's plot with limit lines, side
// by side and stacked, in both languages; no text in the table is cut.
TEST_F(LimitsWindow, PicturesOfTheTableAndThePlotInBothLanguages)
{
    write({{"Positions/CleanShutdown", "1"}, {"Positions/Position0", "12.5"}, {"Positions/Unit0", "mm"},
           {"Positions/State0", "known"}, {"Limits/Min0", "0"}, {"Limits/Max0", "20"},
           {"Limits/Min1", "-5"}, {"Limits/Max1", "50"}, {"Limits/Min2", "-30"}, {"Limits/Max2", "30"},
           {"KVT-XX/KVT0", "0"}, {"KVT-XX/KVT1", "0"}, {"KVT-XX/KVT2", "0"}});
    open();
    StageCtrl& c = dlg->core();
    markKnown(c.records.ofAddress(3), -4);
    for (auto [a, t] : {std::pair{1, 5.0}, std::pair{2, 10.0}, std::pair{3, 20.0}, std::pair{1, 6.0},
                        std::pair{3, -12.0}})
        c.program.append(makeStep(a, t < 0, 19, static_cast<std::uint32_t>(std::abs(t) * 2000), 0, t));
    c.onCommand(WidthLabel);  // the wide window, with the table under the log
    ProgramWindow* program = dlg->openProgramWindow();
    QDir().mkpath(QStringLiteral("shots"));
    for (auto [lang, name] : {std::pair{Language::Chinese, "zh"}, std::pair{Language::English, "en"}}) {
        dlg->setLanguage(lang);
        status().refresh();
        program->poll();
        QApplication::processEvents();
        QString what;
        for (QWidget* w : std::initializer_list<QWidget*>{status().positions(),
                                                         status().positions()->horizontalHeader()})
            EXPECT_FALSE(test::clipped(w, &what)) << name << ": " << what.toStdString();
        // The stage and model may be scrolled to; the position, its limits
        // and the state are in view.
        QHeaderView* h = status().positions()->horizontalHeader();
        EXPECT_LE(h->sectionViewportPosition(3) + h->sectionSize(3), status().positions()->viewport()->width())
            << name;
        EXPECT_EQ(program->plot().limitLines().size(), 4) << name;
        EXPECT_EQ(program->model()->data(program->model()->index(3, 0), Qt::ToolTipRole).toString(),
                  q(kStepBeyondLimits.str()))
            << name << ": @1 from 12.5 by 5 and 6 ends beyond 20";
        dlg->grab().save(QStringLiteral("shots/limits_positions_%1.png").arg(QLatin1String(name)));
        QPointer<LimitsDialog> d = limitsDialog(2);
        d->adjustSize();
        d->grab().save(QStringLiteral("shots/limits_dialog_%1.png").arg(QLatin1String(name)));
        d->reject();
        settleDeletes();
        const QList<QSize> sizes = program->wantedSizes();
        for (int i = 0; i < 2; ++i) {
            program->resize(sizes[i]);
            QApplication::processEvents();
            program->poll();
            QApplication::processEvents();
            program->grab().save(QStringLiteral("shots/limits_plot_%1_%2.png")
                                     .arg(QLatin1String(i == 0 ? "wide" : "narrow"), QLatin1String(name)));
        }
    }
    dlg->setLanguage(Language::Chinese);
}

struct ProgramLimits : ::testing::Test {
    test::Rig rig;

    void SetUp() override
    {
        rig.connect();
        for (int a : {1, 2}) {
            rig.ctrl.records.ofAddress(a).stageType = StageKvtA;
            rig.ctrl.records.ofAddress(a).resolution = 0.001;
        }
        followSettings(rig.ctrl.records);
        // @1 at 2 mm, at most 7 mm; @2 nobody vouches for.
        markKnown(rig.ctrl.records.ofAddress(1), 2);
        ASSERT_TRUE(rig.ctrl.setLimits(1, {std::nullopt, 7.0}));
        ASSERT_TRUE(rig.ctrl.setLimits(2, {-1.0, 1.0}));
        for (auto [a, t] : {std::pair{1, 3.0}, std::pair{2, 4.0}, std::pair{1, 3.0}})
            rig.ctrl.program.append(makeStep(a, 0, 19, static_cast<std::uint32_t>(t * 2000), 0, t));
    }
    static std::vector<bool> marked(ProgramWindow& w)
    {
        std::vector<bool> m;
        for (int r = 0; r < w.model()->rowCount(); ++r) {
            const QModelIndex i = w.model()->index(r, ProgramTableModel::TravelColumn);
            const bool tinted = i.data(Qt::BackgroundRole).isValid();
            EXPECT_EQ(i.data(Qt::ToolTipRole).toString(), tinted ? q(kStepBeyondLimits.str()) : QString()) << r;
            m.push_back(tinted);
        }
        return m;
    }
    static QList<double> limitHeights(ProgramWindow& w)
    {
        QList<double> ys;
        for (QLineSeries* l : w.plot().limitLines()) {
            EXPECT_EQ(l->pen().style(), Qt::DashLine);
            EXPECT_EQ(l->pen().color(), w.plot().lines().front()->color());
            ys << l->at(0).y();
        }
        return ys;
    }
};

// The marks and the limit lines follow the limits, the cycles typed and
// what vouches for the position; a known address is drawn from where it
// stands, the others from 0, and the title says which.
TEST_F(ProgramLimits, MarksAndLimitLinesFollowLimitsCyclesAndPositions)
{
    ProgramWindow window(rig.ctrl);
    window.show();
    auto settle = [&] {
        window.poll();
        QApplication::processEvents();
    };
    settle();
    EXPECT_EQ(marked(window), (std::vector<bool>{false, false, true}));  // 2 + 3 + 3 = 8 > 7
    EXPECT_EQ(limitHeights(window), QList<double>{7.0}) << "none for @2, whose position is unknown";
    EXPECT_EQ(window.plot().lines()[0]->at(0).y(), 2.0);
    EXPECT_EQ(window.plot().lines()[1]->at(0).y(), 0.0);
    EXPECT_EQ(titleOf(window.plot()), q(fill(kPlotTitlePartlyPlaced, "@2")));

    rig.ctrl.setLimits(1, {0.0, 9.0});
    settle();
    EXPECT_EQ(marked(window), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(limitHeights(window), (QList<double>{0.0, 9.0}));

    rig.type(CyclesEdit, "2");  // the second pass ends at 14
    settle();
    EXPECT_EQ(marked(window), (std::vector<bool>{true, false, true}));

    markUnknown(rig.ctrl.records.ofAddress(1), PositionDoubt::EndNotSeen);
    settle();
    EXPECT_EQ(marked(window), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(window.plot().limitLines().isEmpty());
    EXPECT_EQ(window.plot().lines()[0]->at(0).y(), 0.0);
    EXPECT_EQ(titleOf(window.plot()), q(kPlotTitle.str()));
}

}  // namespace
}  // namespace kvt
