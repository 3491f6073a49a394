// SPDX-License-Identifier: GPL-3.0-or-later
#include "CurvePlot.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Room for the axes' numbers and titles around the data area.
constexpr double MarginLeft = 58, MarginRight = 18, MarginTop = 14, MarginBottom = 80;
// The axis' numbers and title take this much of the bottom margin; the
// legend has the rest.
constexpr double AxisBand = 44;

// These colours are shared by the drawn lines, RenderMoving's pens and the legend's samples, so
// changing one changes all three places.
const QColor GridColour(222, 222, 222);
const QColor CurveColour(30, 30, 30);
const QColor LimitColour(200, 30, 30);
const QColor LoadColour(20, 90, 200);
const QColor CompositeColour(120, 60, 170);
const QColor BiasColour(20, 140, 60);
const QColor PointColour(240, 130, 0);
const QColor PublishedColour(0, 150, 170);

// A round step (1, 2 or 5 times a power of ten) that cuts span into about
// `wanted` parts.
double NiceStep(double span, int wanted)
{
    // A zero or negative span gets a step of 1, which also keeps log10 below away from zero and
    // negative input.
    if (span <= 0)
        return 1;
    const double raw = span / wanted;
    // Power is the largest power of ten not above raw; the loop then takes the smallest of 1, 2, 5
    // or 10 times it that covers raw. Example: span 450 and wanted 10 give raw 45 and power 10; 45
    // exceeds 10 and 20 but not 50, so the step is 50.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

QString Number(double v)
{
    // Sums of repeated steps can land a hair off zero; this prints them as a plain "0" instead of
    // a tiny exponent.
    if (std::abs(v) < 1e-9)
        return QStringLiteral("0");
    return QString::number(v, 'g', 6);
}

QString VoltsLabel(double vg1)
{
    return Number(vg1) + QStringLiteral(" V");
}

} // namespace

TCurvePlot::TCurvePlot(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlPlot"));
    // Tracking delivers moves without a pressed button, which mouseMoveEvent needs to show the
    // open hand over the point.
    setMouseTracking(true);
    setMinimumSize(420, 320);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The widget promises to paint every pixel itself; paintEvent keeps that promise by drawing
    // the opaque still pixmap over the whole widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCurvePlot::SetCurves(const tubeview::TCurveFamily& family, const tubeview::TCurveLimits& limits,
                           const std::vector<tubeview::TPublishedPoint>& points)
{
    Family = family;
    Limits = limits;
    Published = points;
    // Curves and limits belong to the still layer, so the cached pixmap is marked stale and
    // paintEvent redraws it on the next paint.
    StillValid = false;
    update();
}

void TCurvePlot::SetLoad(const std::vector<tubeview::TLine>& lines, std::optional<tubeview::TLine> biasLine,
                         std::optional<QPointF> point)
{
    // The legend is drawn with the still layer: it changes with what is
    // drawn, not with where.
    const auto key = [](const std::vector<tubeview::TLine>& l, const std::optional<tubeview::TLine>& b,
                        const std::optional<QPointF>& p) {
        // Bits 0-1 hold the number of lines capped at 2, bit 2 a bias line with at least two
        // points, bit 3 the point. Example: two lines, a three-point bias line and no point give
        // 2|4 = 6.
        return int(std::min<std::size_t>(l.size(), 2)) | (b && b->Va.size() > 1 ? 4 : 0) | (p ? 8 : 0);
    };
    // Only a change in what the legend lists invalidates the cache; moving the point or the lines
    // with the same key keeps the pixmap, so a drag repaints only the moving layer.
    if (key(lines, biasLine, point) != key(Lines, Bias, OperatingPoint))
        StillValid = false;
    Lines = lines;
    Bias = std::move(biasLine);
    OperatingPoint = point;
    update();
}

QRectF TCurvePlot::PlotArea(QSizeF size) const
{
    // Each side is at least 1 pixel, so FromPixel never divides by zero or a negative width on a
    // tiny widget.
    return QRectF(MarginLeft, MarginTop, std::max(1.0, size.width() - MarginLeft - MarginRight),
                  std::max(1.0, size.height() - MarginTop - MarginBottom));
}

QPointF TCurvePlot::ToPixel(double va, double iaMa, QSizeF size) const
{
    const QRectF area = PlotArea(size);
    // A non-positive end is replaced by 1 to avoid dividing by zero. Example: VaEnd 500 V and an
    // area 400 pixels wide starting at 58 put Va 250 V at x = 58 + 200 = 258.
    const double vaEnd = Family.VaEnd > 0 ? Family.VaEnd : 1;
    const double iaEnd = Family.IaEnd > 0 ? Family.IaEnd : 1;
    // Pixel y grows downward, so current is measured up from the area's bottom.
    return {area.left() + va / vaEnd * area.width(), area.bottom() - iaMa / iaEnd * area.height()};
}

std::pair<double, double> TCurvePlot::FromPixel(QPointF pixel, QSizeF size) const
{
    const QRectF area = PlotArea(size);
    const double vaEnd = Family.VaEnd > 0 ? Family.VaEnd : 1;
    const double iaEnd = Family.IaEnd > 0 ? Family.IaEnd : 1;
    // The result is not clamped: pixels outside the area give values below zero or past the ends,
    // which DragTo clamps.
    return {(pixel.x() - area.left()) / area.width() * vaEnd, (area.bottom() - pixel.y()) / area.height() * iaEnd};
}

void TCurvePlot::Render(QPainter& painter, QSizeF size) const
{
    // The still layer first, because it paints the white background; the moving layer goes on top.
    RenderStill(painter, size);
    RenderMoving(painter, size);
}

void TCurvePlot::RenderStill(QPainter& painter, QSizeF size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    const QRectF area = PlotArea(size);
    QFont font = this->font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font);

    // With nothing to scale by, only the frame and EmptyText are drawn; the early return also
    // skips the legend.
    if (Family.Curves.empty() || Family.VaEnd <= 0 || Family.IaEnd <= 0) {
        painter.setPen(QPen(Qt::gray, 1));
        painter.drawRect(area);
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, EmptyText);
        painter.restore();
        return;
    }

    // The grid, its numbers and the axes' titles with their units.
    const double vaStep = NiceStep(Family.VaEnd, 10);
    const double iaStep = NiceStep(Family.IaEnd, 8);
    painter.setPen(QPen(GridColour, 1));
    // The 1e-9 slack keeps the last grid line at the end, which repeated additions of the step can
    // miss by a rounding error.
    for (double v = 0; v <= Family.VaEnd + 1e-9; v += vaStep) {
        const double x = ToPixel(v, 0, size).x();
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    for (double i = 0; i <= Family.IaEnd + 1e-9; i += iaStep) {
        const double y = ToPixel(0, i, size).y();
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    painter.setPen(QPen(Qt::black, 1));
    for (double v = 0; v <= Family.VaEnd + 1e-9; v += vaStep) {
        const double x = ToPixel(v, 0, size).x();
        const QString t = Number(v);
        // Each number is centred in a 60-pixel box under its grid line.
        painter.drawText(QRectF(x - 30, area.bottom() + 3, 60, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, t);
    }
    for (double i = 0; i <= Family.IaEnd + 1e-9; i += iaStep) {
        const double y = ToPixel(0, i, size).y();
        painter.drawText(QRectF(0, y - metrics.height() / 2, area.left() - 5, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, Number(i));
    }
    painter.drawRect(area);
    QFont titleFont = font;
    titleFont.setBold(true);
    painter.setFont(titleFont);
    // The title sits at the bottom of AxisBand, under the tick numbers, so the rest of the bottom
    // margin stays free for the legend.
    painter.drawText(QRectF(area.left(), area.bottom() + AxisBand - metrics.height() - 6, area.width(),
                            metrics.height() + 4),
                     Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Va (V)"));
    painter.save();
    // The origin is moved 12 pixels in from the left edge at the area's middle height and turned,
    // so the box, centred on the origin, runs the title from bottom to top.
    painter.translate(12, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, -10, area.height(), 20), Qt::AlignCenter, QStringLiteral("Ia (mA)"));
    painter.restore();
    painter.setFont(font);

    painter.save();
    // The clip is one pixel wider than the area, so lines lying on the frame are not cut in half.
    painter.setClipRect(area.adjusted(-1, -1, 1, 1));

    // The limits: Va max and the Pa max hyperbola.
    if (Limits.VaMax > 0 && Limits.VaMax < Family.VaEnd) {
        painter.setPen(QPen(LimitColour, 1.2, Qt::DashLine));
        const double x = ToPixel(Limits.VaMax, 0, size).x();
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.drawText(QRectF(x - 124, area.top() + 2, 120, metrics.height()), Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("Va max %1 V").arg(Number(Limits.VaMax)));
    }
    if (Limits.PaMax > 0) {
        QPainterPath hyperbola;
        bool started = false;
        // Ia in mA is PaMax in W times 1000 divided by Va, and vaFrom is where the hyperbola meets
        // the top of the plot. Example: 12 W and IaEnd 100 mA give vaFrom 120 V, and at 300 V the
        // curve is at 40 mA.
        const double vaFrom = Limits.PaMax * 1000 / Family.IaEnd;
        for (int k = 0; k <= 200; ++k) {
            const double va = vaFrom + (Family.VaEnd - vaFrom) * k / 200.0;
            // A non-positive Va would divide by zero or give a negative current, so such samples
            // are skipped.
            if (va <= 0)
                continue;
            const QPointF p = ToPixel(va, Limits.PaMax * 1000 / va, size);
            if (started)
                hyperbola.lineTo(p);
            else
                hyperbola.moveTo(p);
            started = true;
        }
        painter.setPen(QPen(LimitColour, 1.5, Qt::DashLine));
        painter.drawPath(hyperbola);
        // The label goes at 82 % of VaEnd, but never left of vaFrom, so it sits on the drawn part
        // of the hyperbola.
        const double vaLabel = std::clamp(Family.VaEnd * 0.82, vaFrom, Family.VaEnd);
        const QPointF at = ToPixel(vaLabel, Limits.PaMax * 1000 / vaLabel, size);
        painter.drawText(QRectF(at.x() - 2, at.y() - metrics.height() - 2, 140, metrics.height()),
                         Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Pa max %1 W").arg(Number(Limits.PaMax)));
    }

    // The curves, each labelled with its grid voltage where it leaves the
    // plot (at the top or the right); labels that would overlap are left out.
    std::vector<QRectF> labels;
    for (const auto& curve : Family.Curves) {
        QPainterPath path;
        const std::size_t n = std::min(curve.Va.size(), curve.IaMa.size());
        std::size_t lastInside = 0;
        for (std::size_t k = 0; k < n; ++k) {
            // Points far above the plot are held 5 % over the top so their pixels stay reasonable;
            // the clip hides what lies above the frame.
            const double ia = std::min(curve.IaMa[k], Family.IaEnd * 1.05);
            const QPointF p = ToPixel(curve.Va[k], ia, size);
            if (k == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
            // lastInside ends on the last sample at or below IaEnd, which is where the curve
            // leaves through the top or, if it never does, its last point at the right; if no
            // sample is inside, it stays at 0.
            if (curve.IaMa[k] <= Family.IaEnd)
                lastInside = k;
        }
        painter.setPen(QPen(CurveColour, 1.3));
        painter.drawPath(path);
        if (n == 0)
            continue;
        const QPointF end = ToPixel(curve.Va[lastInside], curve.IaMa[lastInside], size);
        const QString text = VoltsLabel(curve.Vg1);
        const double w = metrics.horizontalAdvance(text) + 4;
        // The box sits up and to the left of that end, then is pushed down and right to keep it
        // inside the area.
        QRectF box(end.x() - w - 2, end.y() - metrics.height() - 1, w, metrics.height());
        if (box.top() < area.top() + 1)
            box.moveTop(area.top() + 1);
        if (box.left() < area.left() + 2)
            box.moveLeft(area.left() + 2);
        // Earlier curves claim their places first, so the order of Family.Curves decides which
        // labels survive.
        const bool clash = std::any_of(labels.begin(), labels.end(), [&](const QRectF& r) { return r.intersects(box); });
        if (clash)
            continue;
        labels.push_back(box);
        // A mostly opaque white ground keeps the label readable over the grid and the curves.
        painter.fillRect(box, QColor(255, 255, 255, 210));
        painter.setPen(CurveColour);
        painter.drawText(box, Qt::AlignCenter, text);
    }

    // The published points: a ring at the point, its error beside it.
    for (const auto& p : Published) {
        const QPointF at = ToPixel(p.Va, p.IaMa, size);
        // A point taken at another screen voltage than the curves' is
        // shown, but greyed: it does not belong on these curves.
        const bool elsewhere = Family.Vg2 > 0 && p.Vg2 > 0 && std::abs(p.Vg2 - Family.Vg2) > 0.02 * Family.Vg2;
        painter.setPen(QPen(elsewhere ? QColor(160, 160, 160) : PublishedColour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(at, 4.5, 4.5);
        // Rounded to a whole percent; positive errors get an explicit plus, negative ones carry
        // their own minus, and zero shows as "0 %".
        const long rounded = std::lround(p.ErrorPct);
        const QString text = (rounded > 0 ? QStringLiteral("+") : QString()) + QString::number(rounded) +
                             QStringLiteral(" %");
        painter.drawText(QRectF(at.x() + 7, at.y() - 2, 60, metrics.height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
    // The first restore drops the clip; the second returns to the state on entry, before the
    // legend draws outside the area.
    painter.restore();
    painter.restore();
    RenderLegend(painter, size);
}

void TCurvePlot::RenderLegend(QPainter& painter, QSizeF size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // What each line is (also in the exported pictures).
    struct TEntry {
        QPen Pen;
        int Shape; // 0 line, 1 ring, 2 dot
        QString Text;
    };
    std::vector<TEntry> entries;
    // The first line is described as one tube alone only when a composite line follows, matching
    // RenderMoving's pens: index 0 in LoadColour, the rest in CompositeColour.
    if (!Lines.empty())
        entries.push_back({QPen(LoadColour, 2), 0,
                           Lines.size() > 1 ? QStringLiteral("load line, one tube alone") : QStringLiteral("load line")});
    if (Lines.size() > 1)
        entries.push_back({QPen(CompositeColour, 1.6), 0, QStringLiteral("both tubes (composite)")});
    // This is the same test as in SetLoad's key, so a change in this entry always invalidates the
    // cached still layer.
    if (Bias && Bias->Va.size() > 1)
        entries.push_back({QPen(BiasColour, 1.4), 0, QStringLiteral("cathode resistor's bias line")});
    if (Limits.PaMax > 0 || Limits.VaMax > 0)
        entries.push_back({QPen(LimitColour, 1.5, Qt::DashLine), 0, QStringLiteral("limits (Pa max, Va max)")});
    if (!Published.empty())
        entries.push_back({QPen(PublishedColour, 2), 1, QStringLiteral("published point, model's error")});
    if (OperatingPoint)
        entries.push_back({QPen(Qt::black, 1.2), 2, QStringLiteral("operating point (drag it)")});
    // Under the axis, in rows, so that it never hides a curve.
    if (!entries.empty()) {
        QFont font = this->font();
        font.setPixelSize(11);
        painter.setFont(font);
        // The legend lies below the data area, so no clip may cut it.
        painter.setClipping(false);
        const QFontMetricsF metrics(font);
        const QRectF area = PlotArea(size);
        const double row = metrics.height() + 3;
        double x = area.left(), y = area.bottom() + AxisBand;
        for (const auto& e : entries) {
            // 36 pixels hold the sample and its gap, 16 more separate entries.
            const double w = 36 + metrics.horizontalAdvance(e.Text) + 16;
            // An entry that would pass the area's right edge starts a new row, but never the first
            // entry of a row, so a very wide entry is still drawn, alone in its row.
            if (x + w > area.right() && x > area.left()) {
                x = area.left();
                y += row;
            }
            const double mid = y + row / 2;
            painter.setPen(e.Pen);
            if (e.Shape == 0) {
                painter.drawLine(QPointF(x + 4, mid), QPointF(x + 28, mid));
            } else {
                // The dot is filled like the operating point, the ring hollow like the published
                // points.
                painter.setBrush(e.Shape == 2 ? QBrush(PointColour) : QBrush(Qt::NoBrush));
                painter.drawEllipse(QPointF(x + 16, mid), 4.5, 4.5);
            }
            painter.setPen(Qt::black);
            painter.drawText(QRectF(x + 34, y, w - 34, row), Qt::AlignLeft | Qt::AlignVCenter, e.Text);
            x += w;
        }
    }
    painter.restore();
}

void TCurvePlot::RenderMoving(QPainter& painter, QSizeF size) const
{
    if (Family.Curves.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Unlike the still layer, the clip is the exact area, so the lines end at the frame.
    painter.setClipRect(PlotArea(size));
    auto draw = [&](const tubeview::TLine& line, const QPen& pen) {
        const std::size_t n = std::min(line.Va.size(), line.IaMa.size());
        // A polyline needs at least two points; shorter lines are not drawn.
        if (n < 2)
            return;
        QPolygonF poly;
        poly.reserve(int(n));
        for (std::size_t k = 0; k < n; ++k)
            poly << ToPixel(line.Va[k], line.IaMa[k], size);
        painter.setPen(pen);
        painter.drawPolyline(poly);
    };
    // Solid pens: a dashed line is stroked piece by piece, too slow to
    // follow the mouse on a large plot.
    if (Bias)
        draw(*Bias, QPen(BiasColour, 1.4));
    for (std::size_t k = 0; k < Lines.size(); ++k)
        draw(Lines[k], k == 0 ? QPen(LoadColour, 2) : QPen(CompositeColour, 1.6));
    if (OperatingPoint) {
        const QPointF at = ToPixel(OperatingPoint->x(), OperatingPoint->y(), size);
        painter.setPen(QPen(Qt::black, 1.2));
        // A filled dot, slightly larger than its 4.5-pixel legend sample, drawn last so it stays
        // on top of the lines.
        painter.setBrush(PointColour);
        painter.drawEllipse(at, 5.5, 5.5);
    }

    painter.restore();
}

QImage TCurvePlot::Image(QSize size, qreal ratio) const
{
    // The buffer is in device pixels and the painter works in logical ones. Example: 800×600 at
    // ratio 2 gives a 1600×1200 image, drawn as if it were 800×600.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    Render(painter, size);
    return image;
}

QByteArray TCurvePlot::Svg(QSize size, const QString& title) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // Size and view box match, so one logical pixel is one SVG unit.
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    svg.setResolution(96);
    {
        // The painter lives in its own scope, so it finishes the SVG before the buffer is read.
        QPainter painter(&svg);
        Render(painter, size);
    }
    return buffer.data();
}

void TCurvePlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // The still layer is redrawn only when stale or when the widget's size or device pixel ratio
    // has changed; otherwise a paint only copies the pixmap and draws the moving layer.
    if (!StillValid || StillSize != size() || StillRatio != ratio) {
        Still = QPixmap(size() * ratio);
        Still.setDevicePixelRatio(ratio);
        QPainter still(&Still);
        RenderStill(still, size());
        StillSize = size();
        StillRatio = ratio;
        StillValid = true;
    }
    painter.drawPixmap(0, 0, Still);
    RenderMoving(painter, size());
}

bool TCurvePlot::BeginDrag(QPointF pixel)
{
    if (!OperatingPoint || Family.Curves.empty())
        return false;
    // The widget's current size is used, the same mapping paintEvent draws with.
    const QPointF at = ToPixel(OperatingPoint->x(), OperatingPoint->y());
    if (QLineF(at, pixel).length() > GrabDistance)
        return false;
    InDrag = true;
    setCursor(Qt::ClosedHandCursor);
    return true;
}

void TCurvePlot::DragTo(QPointF pixel)
{
    if (!InDrag)
        return;
    const auto [va, ia] = FromPixel(pixel, size());
    // Both values are clamped to the plotted range, so dragging beyond the frame keeps the point
    // on its edge; a cursor left of the area gives Va 0.
    emit Dragged(std::clamp(va, 0.0, Family.VaEnd), std::clamp(ia, 0.0, Family.IaEnd));
}

void TCurvePlot::EndDrag()
{
    if (!InDrag)
        return;
    InDrag = false;
    unsetCursor();
    emit DragFinished();
}

void TCurvePlot::mousePressEvent(QMouseEvent* event)
{
    // A left press near the point is consumed by the drag; any other press goes to QWidget.
    if (event->button() == Qt::LeftButton && BeginDrag(event->position()))
        return;
    QWidget::mousePressEvent(event);
}

void TCurvePlot::mouseMoveEvent(QMouseEvent* event)
{
    if (InDrag) {
        DragTo(event->position());
        return;
    }
    // The hand says the point can be taken.
    if (OperatingPoint && QLineF(ToPixel(OperatingPoint->x(), OperatingPoint->y()), event->position()).length() <=
                              GrabDistance)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

void TCurvePlot::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release ends a drag; other releases, or one without a drag, go to QWidget.
    if (event->button() == Qt::LeftButton && InDrag) {
        EndDrag();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

int TCurvePlot::PublishedAt(QPointF pixel) const
{
    for (std::size_t k = 0; k < Published.size(); ++k)
        if (QLineF(ToPixel(Published[k].Va, Published[k].IaMa), pixel).length() <= 7)
            return int(k);
    return -1;
}

bool TCurvePlot::event(QEvent* event)
{
    // Tooltip events are always consumed; when no published point is under the cursor, any tip
    // still shown is hidden.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int k = PublishedAt(help->pos());
        if (k >= 0)
            QToolTip::showText(help->globalPos(), QString::fromStdString(Published[std::size_t(k)].Text), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
