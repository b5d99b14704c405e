#include "plot/program_plot.h"

#include <QChart>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <map>

#include "panel/texts.h"

namespace kvt {

namespace {

QString u(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

ProgramPlot::ProgramPlot() : chart_(new QChart)
{
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(4, 4, 4, 4));
    show({});
}

ProgramPlot::~ProgramPlot()
{
    if (owned_) delete chart_;
}

QChart* ProgramPlot::release()
{
    owned_ = false;
    return chart_;
}

void ProgramPlot::show(const ProgramPath& path)
{
    path_ = path;
    chart_->removeAllSeries();
    for (QAbstractAxis* a : chart_->axes()) {
        chart_->removeAxis(a);
        delete a;
    }
    lines_.clear();
    marks_.clear();
    chart_->setTitle(u(kPlotTitle));

    timeAxis_ = new QValueAxis;
    timeAxis_->setTitleText(u(kPlotTimeAxis));
    timeAxis_->setLabelFormat(QStringLiteral("%.1f"));
    timeAxis_->setRange(0, std::max(path.totalSeconds, 1.0));
    timeAxis_->applyNiceNumbers();
    chart_->addAxis(timeAxis_, Qt::AlignBottom);

    // One value axis per unit, left then right, each spanning its lines.
    std::map<std::string, QValueAxis*> valueAxes;
    std::map<std::string, std::pair<double, double>> ranges;
    for (const AxisPath& a : path.axes)
        for (const PathPoint& p : a.points) {
            auto [it, fresh] = ranges.emplace(a.unit, std::make_pair(p.position, p.position));
            it->second.first = std::min(it->second.first, p.position);
            it->second.second = std::max(it->second.second, p.position);
        }
    if (ranges.empty()) ranges.emplace(std::string{}, std::make_pair(0.0, 1.0));
    int side = 0;
    for (const auto& [unit, range] : ranges) {
        auto* axis = new QValueAxis;
        axis->setTitleText(unit.empty() ? u(kPlotNoUnit) : u(fill(kPlotPositionAxis, unit)));
        double lo = range.first, hi = range.second;
        const double pad = hi > lo ? (hi - lo) * 0.05 : 1.0;
        axis->setRange(lo - pad, hi + pad);
        axis->applyNiceNumbers();
        chart_->addAxis(axis, side++ % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
        valueAxes[unit] = axis;
    }

    for (const AxisPath& a : path.axes) {
        auto* line = new QLineSeries;
        QString name = QStringLiteral("@%1").arg(a.address, 0, 16).toUpper();
        if (!a.unit.empty()) name += QStringLiteral(" (%1)").arg(u(a.unit));
        line->setName(name);
        QList<QPointF> pts;
        pts.reserve(static_cast<qsizetype>(a.points.size()));
        for (const PathPoint& p : a.points) pts.append(QPointF(p.seconds, p.position));
        line->replace(pts);
        chart_->addSeries(line);
        line->attachAxis(timeAxis_);
        line->attachAxis(valueAxes[a.unit]);
        lines_.append(line);

        auto* mark = new QScatterSeries;
        mark->setName(u(kPlotCurrent));
        mark->setMarkerSize(11);
        mark->setColor(line->color());
        mark->setBorderColor(Qt::black);
        chart_->addSeries(mark);
        mark->attachAxis(timeAxis_);
        mark->attachAxis(valueAxes[a.unit]);
        for (QLegendMarker* m : chart_->legend()->markers(mark)) m->setVisible(false);
        marks_.append(mark);
    }
}

void ProgramPlot::markAt(std::optional<double> seconds)
{
    for (qsizetype i = 0; i < marks_.size(); ++i) {
        if (!seconds) {
            marks_[i]->clear();
            continue;
        }
        const AxisPath& a = path_.axes[static_cast<std::size_t>(i)];
        marks_[i]->replace(QList<QPointF>{QPointF(*seconds, positionAt(a, *seconds))});
    }
}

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
        svg.setTitle(chart->title());
        QPainter painter;
        ok = painter.begin(&svg);
        if (ok) {
            scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), scene.sceneRect());
            painter.end();
        }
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
    scene.removeItem(chart);
    if (!ok && error) *error = QStringLiteral("cannot write %1").arg(path);
    return ok;
}

}  // namespace kvt
