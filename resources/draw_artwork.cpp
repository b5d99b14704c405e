// Draws the panel's artwork into PNG files: the window icon, the picture at
// the top left of the main window and the background of the activity log.
// The PNGs are committed; run this (target draw_artwork) only to change them:
//   draw_artwork <output folder>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <string>

namespace {

const QColor kNavy(0x1f, 0x3b, 0x63);
const QColor kSteel(0x9a, 0xa6, 0xb4);
const QColor kCarriage(0xe8, 0x8a, 0x1a);

// A linear stage seen from the front: motor block, lead-screw rail and the
// carriage riding on it, fitted into `r`.
void drawStage(QPainter& p, const QRectF& r, qreal alpha = 1.0)
{
    p.save();
    p.setOpacity(alpha);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width(), h = r.height();
    // Base plate.
    QRectF base(r.left(), r.top() + h * 0.72, w, h * 0.18);
    QLinearGradient g(base.topLeft(), base.bottomLeft());
    g.setColorAt(0, kSteel.lighter(120));
    g.setColorAt(1, kSteel.darker(130));
    p.setPen(QPen(kSteel.darker(170), qMax<qreal>(1, h * 0.02)));
    p.setBrush(g);
    p.drawRoundedRect(base, h * 0.04, h * 0.04);
    // Motor at the left end.
    QRectF motor(r.left(), r.top() + h * 0.30, w * 0.22, h * 0.42);
    QLinearGradient mg(motor.topLeft(), motor.bottomLeft());
    mg.setColorAt(0, QColor(0x55, 0x5d, 0x68));
    mg.setColorAt(1, QColor(0x2b, 0x30, 0x37));
    p.setBrush(mg);
    p.setPen(QPen(QColor(0x20, 0x24, 0x29), qMax<qreal>(1, h * 0.02)));
    p.drawRoundedRect(motor, h * 0.05, h * 0.05);
    // Lead screw.
    QRectF screw(motor.right(), r.top() + h * 0.48, w - motor.width(), h * 0.07);
    p.setBrush(kSteel);
    p.setPen(Qt::NoPen);
    p.drawRect(screw);
    p.setPen(QPen(kSteel.darker(150), qMax<qreal>(1, h * 0.012)));
    for (qreal x = screw.left() + h * 0.04; x < screw.right(); x += h * 0.07)
        p.drawLine(QPointF(x, screw.top()), QPointF(x + h * 0.035, screw.bottom()));
    // Carriage.
    QRectF car(r.left() + w * 0.52, r.top() + h * 0.34, w * 0.28, h * 0.38);
    QLinearGradient cg(car.topLeft(), car.bottomLeft());
    cg.setColorAt(0, kCarriage.lighter(125));
    cg.setColorAt(1, kCarriage.darker(125));
    p.setBrush(cg);
    p.setPen(QPen(kCarriage.darker(170), qMax<qreal>(1, h * 0.02)));
    p.drawRoundedRect(car, h * 0.04, h * 0.04);
    // Travel arrow above the carriage.
    const qreal ay = r.top() + h * 0.16, ah = h * 0.09;
    const qreal ax0 = car.left() - w * 0.08, ax1 = car.right() + w * 0.08;
    p.setPen(QPen(kNavy, qMax<qreal>(1.5, h * 0.045), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(ax0, ay), QPointF(ax1, ay));
    p.drawLine(QPointF(ax0, ay), QPointF(ax0 + ah, ay - ah));
    p.drawLine(QPointF(ax0, ay), QPointF(ax0 + ah, ay + ah));
    p.drawLine(QPointF(ax1, ay), QPointF(ax1 - ah, ay - ah));
    p.drawLine(QPointF(ax1, ay), QPointF(ax1 - ah, ay + ah));
    p.restore();
}

// Drawn on a 128-unit square scaled to `size`; small sizes keep a frame
// of at least one and a half pixels so the outline still reads.
QImage icon(int size = 128)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal k = size / 128.0;
    p.scale(k, k);
    const qreal frame = qMax<qreal>(4, 1.5 / k);
    QRadialGradient g(QPointF(44, 30), 120);
    g.setColorAt(0, QColor(0xf4, 0xf8, 0xfc));
    g.setColorAt(1, QColor(0xc4, 0xd4, 0xe6));
    p.setBrush(g);
    p.setPen(QPen(kNavy, frame));
    const qreal m = frame / 2 + 2;
    p.drawRoundedRect(QRectF(m, m, 128 - 2 * m, 128 - 2 * m), 22, 22);
    drawStage(p, QRectF(14, 22, 100, 86));
    return img;
}

QImage picture()
{
    QImage img(244, 80, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, 244, 80);
    g.setColorAt(0, QColor(0xf7, 0xfa, 0xfd));
    g.setColorAt(1, QColor(0xcf, 0xdc, 0xea));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(kNavy, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 243, 79));
    drawStage(p, QRectF(8, 8, 86, 64));
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(24);
    big.setBold(true);
    p.setFont(big);
    p.setPen(kNavy);
    p.drawText(QRectF(100, 10, 140, 32), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("StageCtrl"));
    QFont small(
        QStringList{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    small.setPixelSize(14);
    p.setFont(small);
    p.setPen(QColor(0x3d, 0x4b, 0x5c));
    p.drawText(QRectF(101, 44, 140, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("电动位移台控制"));
    p.setPen(QPen(kCarriage, 2));
    p.drawLine(QPointF(101, 42), QPointF(232, 42));
    return img;
}

QImage logBackground()
{
    // Pale enough that black text stays easy to read when stretched.
    QImage img(164, 290, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 290);
    g.setColorAt(0, QColor(0xfd, 0xfe, 0xff));
    g.setColorAt(1, QColor(0xe9, 0xf0, 0xf7));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(QColor(0xdc, 0xe6, 0xf0), 1));
    for (int x = 8; x < 164; x += 16) p.drawLine(x, 0, x, 290);
    for (int y = 8; y < 290; y += 16) p.drawLine(0, y, 164, y);
    drawStage(p, QRectF(22, 190, 120, 80), 0.12);
    return img;
}

bool save(const QImage& img, const QString& folder, const char* name)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    if (img.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_artwork <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir(out).mkpath(QStringLiteral("icons"));
    bool ok = save(icon(), out, "stagectrl_icon.png") &&
              save(picture(), out, "panel_picture.png") &&
              save(logBackground(), out, "log_background.png");
    // The sizes of the desktop's icon theme (menus, panels, task switchers).
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string name = "icons/stagectrl_" + std::to_string(size) + ".png";
        ok = ok && save(icon(size), out, name.c_str());
    }
    return ok ? 0 : 1;
}
