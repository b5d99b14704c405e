/*
 * Draws a program's path into a Qt chart and can render such a chart into an image file. show()
 * works out the value ranges first, then either rebuilds series and axes or, when the layout and
 * title are unchanged, refills the existing ones; limits and the title's line breaks follow, as
 * they need the finished axes and font. lines_, marks_ and path_.axes share one index, on which
 * markAt() and drawLimits() rely. The plot keeps using its chart pointer after release(), so the
 * new owner must keep the chart alive while the plot is in use.
 */
#include "plot/program_plot.h"

#include <QChart>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGraphicsScene>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>

#include "base/texts.h"
#include "link/frame.h"

namespace kvt {

namespace {

QString u(const std::string& s)
{
    return QString::fromStdString(s);
}

// 1, 2 or 5 times a power of ten, at least `v`.
double roundStep(double v)
{
    // The negated test also catches NaN; such input gets a step of 1.
    if (!(v > 0) || !std::isfinite(v)) return 1;
    // For 18.3 the power is 10: 10 is too small, 20 fits. For 700 it is 100 and even 500 is too
    // small, so the line after the loop gives 1000.
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * p >= v) return m * p;
    return 10 * p;
}

// Qt Charts makes room for a vertical axis's title by the height of the
// title's font; Chinese drawn from a fallback font stands taller, and the
// title was cut to "..." (seen turned as "⋮"). A text gets the font Qt would
// fall back to when its own lacks some of its characters.
QFont holding(QFont font, const QString& text)
{
    // Its own glyphs only: QFontMetrics would count the fallbacks too.
    const QRawFont own = QRawFont::fromFont(font);
    bool all = true;
    for (char32_t c : text.toUcs4()) all = all && own.supportsCharacter(c);
    if (all) return font;
    const QRawFont chinese = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    // Without a valid fallback the font stays as it was, and Qt substitutes glyphs by itself.
    if (chinese.isValid()) font.setFamilies({chinese.familyName()});
    return font;
}

}  // namespace

ProgramPlot::ProgramPlot() : chart_(new QChart)
{
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(4, 4, 4, 4));
    // Kept so that each new title starts from the theme's font and not from a family picked for an
    // earlier text.
    titleFont_ = chart_->titleFont();
    // An empty path already builds the axes, so timeAxis_ is set from here on and the other
    // methods can use it.
    show({});
}


ProgramPlot::~ProgramPlot()
{
    // Deleting the chart takes its series and axes along. After release() the view does this, and
    // a second delete here would be an error.
    if (owned_) delete chart_;
}

QChart* ProgramPlot::release()
{
    owned_ = false;
    return chart_;
}

double ProgramPlot::startOf(const AxisPath& a) const
{
    const auto it = starts_.find(a.address);
    return it == starts_.end() ? 0.0 : it->second.position;
}

// Takes the path by value and keeps it, since markAt() and drawLimits() read it later. Only starts
// whose address occurs in the path are kept, so an empty starts_ means that every line is drawn
// from 0.
void ProgramPlot::show(ProgramPath next, int columns, const PlotStarts& starts)
{
    path_ = std::move(next);
    const ProgramPath& path = path_;
    starts_.clear();
    for (const AxisPath& a : path.axes)
        if (const auto it = starts.find(a.address); it != starts.end()) starts_.insert(*it);

    // One value axis per unit, in the order of the addresses (the lowest
    // address's unit on the left), each spanning its lines and their limits.
    std::vector<std::pair<std::string, std::pair<double, double>>> ranges;
    for (const AxisPath& a : path.axes) {
        // The range begins at the line's own start, so a path without points still has a place on
        // its axis. With a start at 10, points from 0 to 5 and limits 0 and 50, the span grows
        // from 10..10 to 10..15 and then to 0..50.
        const double from = startOf(a);
        auto it = std::find_if(ranges.begin(), ranges.end(),
                               [&](const auto& r) { return r.first == a.unit; });
        if (it == ranges.end()) it = ranges.insert(ranges.end(), {a.unit, {from, from}});
        auto span = [&](double v) {
            it->second.first = std::min(it->second.first, v);
            it->second.second = std::max(it->second.second, v);
        };
        for (const PathPoint& p : a.points) span(from + p.position);
        if (const auto s = starts_.find(a.address); s != starts_.end())
            for (const auto& limit : {s->second.limits.min, s->second.limits.max})
                if (limit) span(*limit);
    }
    // With no address there is still one value axis without a unit, so valueAxes_ is never empty
    // and axisOf() has a front to fall back on.
    if (ranges.empty()) ranges.push_back({std::string{}, {0.0, 1.0}});
    for (auto& [unit, range] : ranges) {
        // A range 0..100 becomes -5..105. A range of no height gets 1 on both sides, as an axis
        // needs some extent.
        const double pad = range.second > range.first ? (range.second - range.first) * 0.05 : 1.0;
        range.first -= pad;
        range.second += pad;
    }
    // Every path starts at 0: with several units, 0 sits at the same height
    // on every axis, so that the lines start together.
    if (ranges.size() > 1 && starts_.empty()) {
        // Take -5..105 and -10..10: the shares below 0 are 0.045 and 0.5. The larger one wins, so
        // the first axis gets the lower end -0.5 * 105 / 0.5 = -105 and both have 0 in the middle.
        // Only lower ends move, and only downwards, so no line is cut off. The test against 0.99
        // keeps the divisor away from 0.
        double below = 0;  // the share of an axis below 0
        for (const auto& [unit, r] : ranges) below = std::max(below, -r.first / (r.second - r.first));
        for (auto& [unit, r] : ranges)
            if (below < 0.99) r.first = std::min(r.first, -below * r.second / (1 - below));
    }

    // The same addresses, units and language: only the points and ranges
    // change, which costs far less than building the chart again.
    std::vector<std::tuple<int, std::string, bool>> layout;
    std::string relative;  // the addresses drawn from 0
    for (const AxisPath& a : path.axes) {
        const bool placed = starts_.count(a.address) != 0;
        // Whether an address is placed belongs to the layout too, so a path that gains or loses
        // its start leads to a rebuild.
        layout.emplace_back(a.address, a.unit, placed);
        if (!placed)
            relative += (relative.empty() ? std::string() : kListSeparator.str()) +
                        addressName(static_cast<std::uint8_t>(a.address));
    }
    // Three cases: no address has a start, all have one, or some have; the last title names those
    // drawn from 0.
    const QString title = starts_.empty() ? u(kPlotTitle)
                          : relative.empty() ? u(kPlotTitlePlaced)
                                             : u(fill(kPlotTitlePartlyPlaced, relative));
    // A change of language shows up as a changed title, which is how the axis titles and legend
    // texts get translated again.
    const bool rebuild = layout != layout_ || title != title_ || !timeAxis_;
    layout_ = layout;
    if (rebuild) {
        // This deletes the series, limit lines and marks included, so the lists below are only
        // emptied. removeAxis() hands the axis back to the caller, who must delete it.
        chart_->removeAllSeries();
        for (QAbstractAxis* a : chart_->axes()) {
            chart_->removeAxis(a);
            delete a;
        }
        lines_.clear();
        limitLines_.clear();
        marks_.clear();
        valueAxes_.clear();
        title_ = title;
        chart_->setTitleFont(holding(titleFont_, title));
        timeAxis_ = new QValueAxis;
        timeAxis_->setTitleText(u(kPlotTimeAxis));
        timeAxis_->setLabelFormat(QStringLiteral("%.4g"));
        chart_->addAxis(timeAxis_, Qt::AlignBottom);
        timeAxis_->setTitleFont(holding(timeAxis_->titleFont(), timeAxis_->titleText()));
    } else {
        // Each change of a range lays out every line again (with its outline
        // for the mouse): the lines are emptied first and filled once at the end.
        for (QLineSeries* line : lines_) line->clear();
    }
    // A path without duration still gets an axis of one second. applyNiceNumbers() may then move
    // the end to a rounder value.
    timeAxis_->setRange(0, std::max(path.totalSeconds, 1.0));
    timeAxis_->applyNiceNumbers();

    int side = 0;
    for (const auto& [unit, range] : ranges) {
        QValueAxis* axis = nullptr;
        if (rebuild) {
            axis = new QValueAxis;
            axis->setTitleText(unit.empty() ? u(kPlotNoUnit) : u(fill(kPlotPositionAxis, unit)));
            // Dynamic ticks are counted from the anchor by the interval set below, so 0 is a tick
            // wherever the range begins.
            axis->setTickType(QValueAxis::TicksDynamic);
            axis->setTickAnchor(0);
            axis->setLabelFormat(QStringLiteral("%.4g"));
            // The grid follows the first axis.
            axis->setGridLineVisible(side == 0);
            // Axes alternate between the sides: the first and third stand on the left, the second
            // and fourth on the right.
            chart_->addAxis(axis, side % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
            axis->setTitleFont(holding(axis->titleFont(), axis->titleText()));
            valueAxes_.append(axis);
        } else {
            // An equal layout means the same units in the same order, so the axis at this index
            // has the right unit.
            axis = valueAxes_[side];
        }
        ++side;
        axis->setRange(range.first, range.second);
        // Ticks at round steps counted from 0.
        axis->setTickInterval(roundStep((range.second - range.first) / 6));
    }
    // ranges and valueAxes_ were filled in the same order, so an index found in one is valid in
    // the other.
    auto axisOf = [&](const std::string& unit) {
        for (std::size_t i = 0; i < ranges.size(); ++i)
            if (ranges[i].first == unit) return valueAxes_[static_cast<qsizetype>(i)];
        return valueAxes_.front();
    };

    for (std::size_t i = 0; i < path.axes.size(); ++i) {
        const AxisPath& a = path.axes[i];
        const std::vector<PathPoint> drawn =
            decimated(a.points, path.totalSeconds, static_cast<std::size_t>(std::max(columns, 1)));
        QList<QPointF> pts;
        pts.reserve(static_cast<qsizetype>(drawn.size()));
        const double from = startOf(a);
        for (const PathPoint& p : drawn) pts.append(QPointF(p.seconds, from + p.position));
        if (!rebuild) {
            // The series keeps its name, colour and axes; just its points are exchanged.
            lines_[static_cast<qsizetype>(i)]->replace(pts);
            continue;
        }
        auto* line = new QLineSeries;
        // The address is written in hexadecimal: 10 becomes "@A".
        QString name = QStringLiteral("@%1").arg(a.address, 0, 16).toUpper();
        if (!a.unit.empty()) name += QStringLiteral(" (%1)").arg(u(a.unit));
        line->setName(name);
        line->replace(pts);
        chart_->addSeries(line);
        line->attachAxis(timeAxis_);
        line->attachAxis(axisOf(a.unit));
        lines_.append(line);

        auto* mark = new QScatterSeries;
        mark->setName(u(kPlotCurrent));
        mark->setMarkerSize(11);
        // The line has its theme colour only after addSeries(), so the mark is made after it.
        mark->setColor(line->color());
        mark->setBorderColor(Qt::black);
        chart_->addSeries(mark);
        mark->attachAxis(timeAxis_);
        mark->attachAxis(axisOf(a.unit));
        // A mark belongs to its line and gets no legend entry of its own.
        for (QLegendMarker* m : chart_->legend()->markers(mark)) m->setVisible(false);
        marks_.append(mark);
    }
    // Comes last because the dashed lines run to the final end of the time axis and copy the
    // colours and axes of the path lines.
    drawLimits(rebuild);
    fitTitle(columns);
}

void ProgramPlot::drawLimits(bool rebuilt)
{
    // Few lines: drawn anew each time, under whatever layout the chart has.
    if (!rebuilt)
        for (QLineSeries* line : limitLines_) {
            // removeSeries() gives the series back to the caller. After a rebuild
            // removeAllSeries() has deleted them already, and the old pointers must not be
            // touched.
            chart_->removeSeries(line);
            delete line;
        }
    limitLines_.clear();
    const double end = timeAxis_->max();
    for (std::size_t i = 0; i < path_.axes.size(); ++i) {
        const auto s = starts_.find(path_.axes[i].address);
        if (s == starts_.end()) continue;
        QLineSeries* path = lines_[static_cast<qsizetype>(i)];
        for (const auto& limit : {s->second.limits.min, s->second.limits.max}) {
            if (!limit) continue;
            auto* line = new QLineSeries;
            line->setPen(QPen(path->color(), 1.5, Qt::DashLine));
            line->replace(QList<QPointF>{QPointF(0, *limit), QPointF(end, *limit)});
            chart_->addSeries(line);
            for (QAbstractAxis* axis : path->attachedAxes()) line->attachAxis(axis);
            for (QLegendMarker* m : chart_->legend()->markers(line)) m->setVisible(false);
            limitLines_.append(line);
        }
    }
}

// Lets QTextLayout find the breaks in the title's font and joins the pieces with line breaks in
// HTML. It starts from the one-line title_, not from the chart's title, so it can be called again
// for each new width.
void ProgramPlot::fitTitle(int width)
{
    // Less the chart's margins and the text's own.
    QTextLayout layout(title_, chart_->titleFont());
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width - 24, 1));
        // The chart title is read as HTML, so characters such as '<' and '&' are escaped piece by
        // piece, after the breaks are known.
        lines << title_.mid(line.textStart(), line.textLength()).trimmed().toHtmlEscaped();
    }
    layout.endLayout();
    const QString html = lines.size() < 2 ? lines.join(QString())
                                          : QStringLiteral("<center>%1</center>").arg(lines.join(QStringLiteral("<br>")));
    // Setting a title makes the chart lay itself out again, so an unchanged one is left alone.
    if (html != chart_->title()) chart_->setTitle(html);
}

void ProgramPlot::markAt(std::optional<double> seconds)
{
    for (qsizetype i = 0; i < marks_.size(); ++i) {
        if (!seconds) {
            marks_[i]->clear();
            continue;
        }
        const AxisPath& a = path_.axes[static_cast<std::size_t>(i)];
        // positionAt() is relative to the run's start: from a start at 12.5, a path position of -2
        // is marked at 10.5.
        marks_[i]->replace(QList<QPointF>{QPointF(*seconds, startOf(a) + positionAt(a, *seconds))});
    }
}

// Borrows the chart: it sits in a scene of its own while it is rendered and is taken out again
// before that scene ends. The name's ending is checked first, so a refused name leaves the chart
// untouched.
bool saveChart(QChart* chart, const QString& path, QSize size, QString* error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
        if (error) *error = QStringLiteral("the file name must end in .png or .svg");
        return false;
    }
    QGraphicsScene scene;
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));
    bool ok = true;
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QTextDocumentFragment::fromHtml(chart->title()).toPlainText().simplified());
        QPainter painter;
        ok = painter.begin(&svg);
        if (ok) {
            scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), scene.sceneRect());
            // The painter must end before the file's size is looked at, as the generator finishes
            // its output then.
            painter.end();
        }
        // The SVG generator reports no write error, so an empty or absent file counts as a
        // failure.
        ok = ok && QFileInfo(path).size() > 0;
    } else {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), scene.sceneRect());
        painter.end();
        ok = image.save(path, "PNG");
    }
    // A scene deletes the items it still holds, and the chart belongs to the caller.
    scene.removeItem(chart);
    if (!ok && error) *error = QStringLiteral("cannot write %1").arg(path);
    return ok;
}

}  // namespace kvt
