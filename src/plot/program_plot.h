#pragma once
// The path plot: one line per address, position (its unit) against the
// estimated time of the run (s), one value axis per unit, a marker for the
// current point of a run, and an address's travel limits as dashed lines.
#include <QFont>
#include <QList>
#include <QSize>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "program/program_path.h"
#include "stage/axis_position.h"

QT_BEGIN_NAMESPACE
class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace kvt {

// Where an address stands as the run starts, when the panel vouches for it:
// its path is drawn from there, with its limits. An address without one is
// drawn from 0, relative to the run's start, and without limits.
struct PlotStart {
    double position = 0;
    TravelLimits limits;
    bool operator==(const PlotStart&) const = default;
};
using PlotStarts = std::map<int, PlotStart>;  // by address

class ProgramPlot {
public:
    ProgramPlot();
    ~ProgramPlot();
    ProgramPlot(const ProgramPlot&) = delete;
    ProgramPlot& operator=(const ProgramPlot&) = delete;

    QChart* chart() const { return chart_; }
    // Hands the chart to a view, which then owns it.
    QChart* release();

    // Draws the path anew (texts in the current language), with no more
    // points than a plot `columns` pixels wide shows.
    void show(ProgramPath path, int columns = 2000, const PlotStarts& starts = {});
    // Breaks the title into the lines a plot `width` pixels wide needs: Qt
    // Charts would cut it short. show() does it for its `columns`.
    void fitTitle(int width);
    // Marks each axis at this time of the run; none takes the marks away.
    void markAt(std::optional<double> seconds);

    const ProgramPath& path() const { return path_; }
    const PlotStarts& starts() const { return starts_; }
    const QList<QLineSeries*>& lines() const { return lines_; }
    // The dashed lines, in the order of the addresses, the lower limit first.
    const QList<QLineSeries*>& limitLines() const { return limitLines_; }
    const QList<QScatterSeries*>& marks() const { return marks_; }
    QValueAxis* timeAxis() const { return timeAxis_; }

private:
    double startOf(const AxisPath& a) const;
    void drawLimits(bool rebuilt);

    QChart* chart_;
    QFont titleFont_;  // the theme's, before a text chose its family
    QString title_;    // in the language it was drawn in, on one line
    bool owned_ = true;
    ProgramPath path_;
    PlotStarts starts_;
    QList<QLineSeries*> lines_;
    QList<QLineSeries*> limitLines_;
    QList<QScatterSeries*> marks_;
    QValueAxis* timeAxis_ = nullptr;
    QList<QValueAxis*> valueAxes_;  // one per unit, in the order of the addresses
    // Address, unit and whether it is drawn from where it stands, of each line.
    std::vector<std::tuple<int, std::string, bool>> layout_;
};

// Renders a chart that no view shows into a PNG or SVG file (by the name's
// ending) of the given size in pixels, without a window. False with the reason when it cannot.
bool saveChart(QChart* chart, const QString& path, QSize size, QString* error);

}  // namespace kvt
