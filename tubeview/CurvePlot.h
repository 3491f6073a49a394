// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plot of the "Curves and load line" window: a tube's plate curves
// (Ia against Va, one curve per grid voltage), the Pa max hyperbola, the Va
// max line, the published points, the load lines, the cathode resistor's
// bias line and the operating point, over axes with units and a grid.
//
// Every data coordinate becomes a pixel through ToPixel and a pixel goes
// back through FromPixel, the same mapping, so a drag lands where it is
// drawn. Render draws the whole plot onto any painter (the screen, a PNG
// at a device pixel ratio, an SVG); on the screen the layer that does not
// move while the point is dragged (grid, curves, limits, markers) is kept
// as a pixmap at the screen's device pixel ratio.

#include "tubeview/core/Curves.h"

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

class TCurvePlot : public QWidget {
    Q_OBJECT
public:
    explicit TCurvePlot(QWidget* parent = nullptr);

    // What does not move while the point is dragged. An empty family
    // clears the plot (nothing is drawn but the frame).
    void SetCurves(const tubeview::TCurveFamily& family, const tubeview::TCurveLimits& limits,
                   const std::vector<tubeview::TPublishedPoint>& points);
    // The load lines, the bias line (none for fixed bias) and the point.
    void SetLoad(const std::vector<tubeview::TLine>& lines, std::optional<tubeview::TLine> biasLine,
                 std::optional<QPointF> point);

    // What an empty plot says in its middle.
    void SetEmptyText(const QString& text)
    {
        EmptyText = text;
        StillValid = false;
        update();
    }
    bool HasCurves() const { return !Family.Curves.empty(); }
    double VaEnd() const { return Family.VaEnd; }
    double IaEnd() const { return Family.IaEnd; }
    // The operating point as drawn (Va in V, Ia in mA), if any.
    std::optional<QPointF> Point() const { return OperatingPoint; }

    // The data area inside a plot of the given size, and the mapping from
    // volts and milliamperes to pixels and back.
    QRectF PlotArea(QSizeF size) const;
    QPointF ToPixel(double va, double iaMa, QSizeF size) const;
    std::pair<double, double> FromPixel(QPointF pixel, QSizeF size) const;
    QPointF ToPixel(double va, double iaMa) const { return ToPixel(va, iaMa, size()); }

    // The whole plot onto painter, at size (logical pixels).
    void Render(QPainter& painter, QSizeF size) const;
    // The plot as an image of size logical pixels at ratio (PNG export).
    QImage Image(QSize size, qreal ratio) const;
    // The plot as SVG of size logical pixels.
    QByteArray Svg(QSize size, const QString& title) const;

    // A press this close to the point (logical pixels) starts a drag.
    static constexpr double GrabDistance = 10;

    // The drag, also for the benchmark and the tests: starts when pixel is
    // near the point (true), then each move emits Dragged with the Va and
    // Ia under the cursor.
    bool BeginDrag(QPointF pixel);
    void DragTo(QPointF pixel);
    void EndDrag();
    bool Dragging() const { return InDrag; }

signals:
    void Dragged(double va, double iaMa);
    void DragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void RenderStill(QPainter& painter, QSizeF size) const;
    void RenderMoving(QPainter& painter, QSizeF size) const;
    void RenderLegend(QPainter& painter, QSizeF size) const;
    // The published point under pixel, if any (its tip).
    int PublishedAt(QPointF pixel) const;

    tubeview::TCurveFamily Family;
    tubeview::TCurveLimits Limits;
    std::vector<tubeview::TPublishedPoint> Published;
    std::vector<tubeview::TLine> Lines;
    std::optional<tubeview::TLine> Bias;
    std::optional<QPointF> OperatingPoint;
    bool InDrag = false;
    QString EmptyText;

    // The still layer as last drawn, and what it was drawn for.
    mutable QPixmap Still;
    mutable QSize StillSize;
    mutable qreal StillRatio = 0;
    mutable bool StillValid = false;
};
