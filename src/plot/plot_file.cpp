/*
 * Turns a program file into a picture of its path in one pass: load the steps, refuse what cannot
 * run or is too long to draw, estimate the times, draw the plot and save its chart. The first
 * failure writes one line to `err` and returns 1. Units and time factors come from the address
 * records, so the profile is loaded before the estimate.
 */
#include "plot/plot_file.h"

#include <QApplication>
#include <ostream>

#include "qtio/ini_profile.h"
#include "qtio/language.h"
#include "base/texts.h"
#include "plot/program_plot.h"
#include "program/program_file.h"
#include "program/run_checks.h"
#include "stage/address_records.h"

namespace kvt {

int plotFile(int argc, char** argv, const PlotFileRequest& r, std::ostream& err)
{
    // Drawing needs no display: the chart is rendered straight into the file.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform while this object is built, so the variable must be set before. Being
    // declared ahead of the plot, it also outlives the chart.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("StageCtrl"));
    useLanguage(languageFromName(r.language).value_or(Language::Chinese));

    ProgramFileContent content;
    if (const auto why = readProgramFile(r.file, content)) {
        err << "stagectl: " << fill(kProgramLoadFailed, r.file, *why) << '\n';
        return 1;
    }
    if (content.steps.empty()) {
        err << "stagectl: " << fill(kProgramFileEmpty, r.file) << '\n';
        return 1;
    }
    const std::size_t cycles = static_cast<std::size_t>(r.cycles);
    if (const auto refused = runRefusal(content.steps, r.mode, cycles)) {
        err << "stagectl: " << *refused << '\n';
        return 1;
    }
    // Cycles multiply the steps: 40 steps over 25 cycles count as 1000.
    if (content.steps.size() * cycles > kMaxPathSteps) {
        err << "stagectl: " << content.steps.size() << " steps x " << cycles
            << " cycles are more than the " << kMaxPathSteps << " steps a plot draws\n";
        return 1;
    }
    // Each address's unit is the stage the panel last knew for it.
    IniProfile profile(r.profilePath.empty() ? IniProfile::defaultPath()
                                             : QString::fromStdString(r.profilePath));
    // A problem with the profile is reported but does not stop the drawing.
    if (profile.problem()) err << "stagectl: " << *profile.problem() << '\n';
    AddressRecords records;
    records.load(profile);

    const RunEstimate e = estimateRun(content.steps, r.mode, cycles, records.timeFactors());
    ProgramPlot plot;
    // The picture's width in pixels limits the points drawn and sets where the title breaks.
    plot.show(programPath(content.steps, e, axisScales(records)), r.size.width());
    QString why;
    if (!saveChart(plot.chart(), QString::fromStdString(r.out), r.size, &why)) {
        err << "stagectl: " << why.toStdString() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace kvt
