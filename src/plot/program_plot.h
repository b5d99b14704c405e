#pragma once
// The path plot: one line per address, position (its unit) against the
// estimated time of the run (s), one value axis per unit, and a marker for
// the current point of a run.
#include <QFont>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program/program_path.h"

QT_BEGIN_NAMESPACE
class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace kvt {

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
    void show(const ProgramPath& path, int columns = 2000);
    // Breaks the title into the lines a plot `width` pixels wide needs: Qt
    // Charts would cut it short. show() does it for its `columns`.
    void fitTitle(int width);
    // Marks each axis at this time of the run; none takes the marks away.
    void markAt(std::optional<double> seconds);

    const ProgramPath& path() const { return path_; }
    const QList<QLineSeries*>& lines() const { return lines_; }
    const QList<QScatterSeries*>& marks() const { return marks_; }
    QValueAxis* timeAxis() const { return timeAxis_; }

private:
    QChart* chart_;
    QFont titleFont_;  // the theme's, before a text chose its family
    QString title_;    // in the language it was drawn in, on one line
    bool owned_ = true;
    ProgramPath path_;
    QList<QLineSeries*> lines_;
    QList<QScatterSeries*> marks_;
    QValueAxis* timeAxis_ = nullptr;
    QList<QValueAxis*> valueAxes_;  // one per unit, in the order of the addresses
    std::vector<std::pair<int, std::string>> layout_;  // address and unit of each line
};

// Renders a chart that no view shows into a PNG or SVG file (by the name's
// ending) of the given size in pixels, without a window. False with the reason when it cannot.
bool saveChart(QChart* chart, const QString& path, QSize size, QString* error);

}  // namespace kvt
