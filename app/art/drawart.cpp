// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's pictures at build time: the program picture of the
// splash and About windows, the advertisement strip, the two data LEDs and
// the desktop icon. Everything is painted here from shapes and text, so this
// file is the source of every picture the program shows. The program
// picture, the advert and the window icon come twice: NAME.png and, for
// screens of device pixel ratio 2, NAME@2x.png drawn at twice the pixels
// (Qt reads the ratio from the name).
//
// usage: drawart OUTPUT_DIR

#include "platform/Settings.h"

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

// One glass tube: envelope, plate, grid, glowing heater, pins.
void DrawTube(QPainter& p, const QRectF& r, double glow)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = r.width(), h = r.height();
    const QRectF glass(r.left() + w * 0.12, r.top(), w * 0.76, h * 0.84);

    // Heater glow behind everything inside the glass.
    QRadialGradient halo(glass.center() + QPointF(0, h * 0.12), w * 0.55);
    halo.setColorAt(0, QColor(255, 150, 40, int(200 * glow)));
    halo.setColorAt(0.5, QColor(255, 90, 10, int(90 * glow)));
    halo.setColorAt(1, QColor(255, 60, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(glass.center() + QPointF(0, h * 0.12), w * 0.6, h * 0.45);

    // Envelope: rounded top, straight sides.
    QPainterPath env;
    env.moveTo(glass.left(), glass.bottom());
    env.lineTo(glass.left(), glass.top() + glass.width() * 0.5);
    env.arcTo(QRectF(glass.left(), glass.top(), glass.width(), glass.width()), 180, -180);
    env.lineTo(glass.right(), glass.bottom());
    env.closeSubpath();
    QLinearGradient glassFill(glass.topLeft(), glass.topRight());
    glassFill.setColorAt(0, QColor(200, 220, 255, 70));
    glassFill.setColorAt(0.25, QColor(255, 255, 255, 110));
    glassFill.setColorAt(0.5, QColor(180, 200, 230, 30));
    glassFill.setColorAt(1, QColor(150, 170, 210, 70));
    p.setBrush(glassFill);
    p.setPen(QPen(QColor(220, 230, 255, 180), std::max(1.0, w / 60)));
    p.drawPath(env);

    // Getter flash at the top.
    QLinearGradient getter(glass.topLeft(), glass.topLeft() + QPointF(0, glass.width() * 0.45));
    getter.setColorAt(0, QColor(120, 120, 140, 200));
    getter.setColorAt(1, QColor(120, 120, 140, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(getter);
    p.drawChord(QRectF(glass.left() + 2, glass.top() + 2, glass.width() - 4, glass.width() - 4), 0, 180 * 16);

    // Plate (anode) and grid windings.
    const QRectF plate(glass.left() + glass.width() * 0.2, glass.top() + h * 0.3, glass.width() * 0.6, h * 0.38);
    QLinearGradient metal(plate.topLeft(), plate.topRight());
    metal.setColorAt(0, QColor(70, 70, 80));
    metal.setColorAt(0.5, QColor(150, 150, 160));
    metal.setColorAt(1, QColor(60, 60, 70));
    p.setBrush(metal);
    p.setPen(QPen(QColor(40, 40, 45), 1));
    p.drawRect(plate);
    const QRectF slot(plate.center().x() - plate.width() * 0.18, plate.top() + plate.height() * 0.1,
                      plate.width() * 0.36, plate.height() * 0.8);
    QLinearGradient hot(slot.topLeft(), slot.bottomLeft());
    hot.setColorAt(0, QColor(255, 120, 20, int(255 * glow)));
    hot.setColorAt(0.5, QColor(255, 200, 90, int(255 * glow)));
    hot.setColorAt(1, QColor(255, 120, 20, int(255 * glow)));
    p.setBrush(hot);
    p.setPen(Qt::NoPen);
    p.drawRect(slot);
    p.setPen(QPen(QColor(200, 190, 170), std::max(0.6, w / 120)));
    for (int i = 0; i < 6; ++i) {
        const double y = slot.top() + slot.height() * (i + 0.5) / 6;
        p.drawLine(QPointF(slot.left() - 1, y), QPointF(slot.right() + 1, y));
    }

    // Mica spacers.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 220, 170));
    p.drawRect(QRectF(glass.left() + 2, plate.top() - h * 0.04, glass.width() - 4, h * 0.025));
    p.drawRect(QRectF(glass.left() + 2, plate.bottom() + h * 0.015, glass.width() - 4, h * 0.025));

    // Base and pins.
    const QRectF base(glass.left() - w * 0.04, glass.bottom() - h * 0.02, glass.width() + w * 0.08, h * 0.1);
    QLinearGradient bakelite(base.topLeft(), base.topRight());
    bakelite.setColorAt(0, QColor(40, 25, 15));
    bakelite.setColorAt(0.4, QColor(95, 60, 35));
    bakelite.setColorAt(1, QColor(35, 20, 10));
    p.setBrush(bakelite);
    p.setPen(QPen(QColor(20, 10, 5), 1));
    p.drawRoundedRect(base, 2, 2);
    p.setPen(QPen(QColor(200, 200, 200), std::max(1.0, w / 40)));
    for (int i = 0; i < 4; ++i) {
        const double x = base.left() + base.width() * (i + 1) / 5;
        p.drawLine(QPointF(x, base.bottom()), QPointF(x, r.bottom()));
    }
    p.restore();
}

// An image of width x height designed pixels for a screen of device pixel
// ratio scale: the painter keeps to the designed pixels.
QImage Canvas(int width, int height, int scale, QImage::Format format)
{
    QImage img(width * scale, height * scale, format);
    if (scale != 1)
        img.setDevicePixelRatio(scale);
    return img;
}

bool Save(const QImage& image, const QString& dir, const char* name)
{
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "drawart: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The splash and About picture, 260 x 195. The top holds the white program
// name, the pale band at the bottom the dark description and copyright
// lines, so the labels over it stay readable.
QImage ProgramPicture(int scale)
{
    QImage img = Canvas(260, 195, scale, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 130);
    sky.setColorAt(0, QColor(10, 20, 45));
    sky.setColorAt(1, QColor(40, 60, 100));
    p.fillRect(QRect(0, 0, 260, 195), sky);

    // Faint graph-paper grid with a plate characteristic.
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    for (int x = 0; x < 260; x += 13)
        p.drawLine(x, 0, x, 130);
    for (int y = 0; y < 130; y += 13)
        p.drawLine(0, y, 260, y);
    p.setPen(QPen(QColor(120, 200, 255, 90), 1.5));
    for (int k = 0; k < 4; ++k) {
        QPainterPath curve;
        const double shift = 20 + k * 30;
        curve.moveTo(shift, 128);
        curve.cubicTo(shift + 25, 120, shift + 40, 70 - k * 5, 255, 30 + k * 14);
        p.drawPath(curve);
    }

    // Pale band for the description and copyright.
    QLinearGradient band(0, 128, 0, 195);
    band.setColorAt(0, QColor(236, 226, 200));
    band.setColorAt(1, QColor(214, 200, 168));
    p.fillRect(QRect(0, 128, 260, 67), band);
    p.setPen(QPen(QColor(200, 120, 30), 2));
    p.drawLine(0, 128, 260, 128);

    DrawTube(p, QRectF(210, 8, 46, 150), 1.0);
    return img;
}

// The advertisement strip, 370 x 40, on the black advert panel.
QImage Advert(int scale)
{
    QImage img = Canvas(370, 40, scale, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawTube(p, QRectF(6, 2, 16, 36), 1.0);
    DrawTube(p, QRectF(348, 2, 16, 36), 1.0);

    QFont head(QStringLiteral("Nimbus Sans"));
    head.setStyleHint(QFont::SansSerif);
    head.setPixelSize(15);
    head.setBold(true);
    p.setFont(head);
    p.setPen(QColor(255, 176, 40));
    p.drawText(QRect(28, 2, 314, 19), Qt::AlignCenter, QStringLiteral("Tube data sheets on the web"));
    QFont line = head;
    line.setBold(false);
    line.setPixelSize(11);
    p.setFont(line);
    p.setPen(QColor(210, 210, 210));
    p.drawText(QRect(28, 21, 314, 16), Qt::AlignCenter,
               QStringLiteral("Thousands of scanned sheets: click to visit ") +
                   ruzedo::settings::Text(ruzedo::settings::AdvertHost));
    return img;
}

// The data LEDs, 16 x 16 on a transparent background: 0 dark green (no
// data), 1 bright green (data present).
QImage Led(const QColor& lamp)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    QRadialGradient fill(QPointF(6.5, 6.5), 7.5);
    fill.setColorAt(0, lamp.lighter(125));
    fill.setColorAt(1, lamp);
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QRectF(4.5, 4, 3.5, 3));
    return img;
}

QImage Icon(int size, int scale = 1)
{
    QImage img = Canvas(size, size, scale, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QLinearGradient back(0, 0, 0, size);
    back.setColorAt(0, QColor(20, 35, 70));
    back.setColorAt(1, QColor(45, 70, 120));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(size * 0.04, size * 0.04, size * 0.92, size * 0.92), size * 0.16, size * 0.16);
    DrawTube(p, QRectF(size * 0.28, size * 0.1, size * 0.44, size * 0.82), 1.0);
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawart OUTPUT_DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    bool ok = Save(ProgramPicture(1), dir, "program.png");
    ok = Save(ProgramPicture(2), dir, "program@2x.png") && ok;
    ok = Save(Advert(1), dir, "advert.png") && ok;
    ok = Save(Advert(2), dir, "advert@2x.png") && ok;
    ok = Save(Led(QColor(0, 132, 0)), dir, "led0.png") && ok;
    ok = Save(Led(QColor(0, 255, 0)), dir, "led1.png") && ok;
    ok = Save(Icon(128), dir, "ruzedo.png") && ok;
    ok = Save(Icon(128, 2), dir, "ruzedo@2x.png") && ok;
    // The desktop icon in the hicolor theme's sizes, each drawn at its size.
    for (const int size : {16, 32, 48, 64, 128, 256})
        ok = Save(Icon(size), dir, ("icon-" + std::to_string(size) + ".png").c_str()) && ok;
    return ok ? 0 : 1;
}
