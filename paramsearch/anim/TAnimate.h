// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small animation control: plays an RLE8 AVI clip from the program's
// resources, frame by frame, in a loop. The clip's background colour (the
// colour of its first pixel) is left transparent, so the window's own
// colour shows through. A clip that is missing or damaged leaves the
// control blank; it never stops the window from working.

#include "AviClip.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <vector>

class TAnimate : public QWidget {
public:
    explicit TAnimate(QWidget* parent = nullptr);

    // name is matched without regard to case ("ani_tube" finds
    // ANI_TUBE). False, and a blank control, when it is missing or damaged.
    bool LoadResource(const QString& name);
    bool LoadClip(const QByteArray& bytes);

    // Plays frames from..to (counted from 1) over and over until Stop.
    void Play(int fromFrame, int toFrame);
    void Stop();
    bool Active() const { return Timer.isActive(); }

    int FrameCount() const { return int(Images.size()); }
    int CurrentFrame() const { return Current + 1; } // 1-based; 0 when blank
    int FrameInterval() const { return Interval; }    // milliseconds
    const QImage& FrameImage(int frame) const;       // 1-based

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void NextFrame();

    std::vector<QImage> Images;
    QTimer Timer;
    int Interval = 100;
    int From = 0, To = 0, Current = -1;
};
