// SPDX-License-Identifier: GPL-3.0-or-later
#include "TAnimate.h"

#include <QFile>
#include <QPainter>

// The timer's only job is to step the frame; Play starts it with the clip's interval, and Stop or
// an empty clip halts it.
TAnimate::TAnimate(QWidget* parent) : QWidget(parent)
{
    connect(&Timer, &QTimer::timeout, this, [this] { NextFrame(); });
}

bool TAnimate::LoadResource(const QString& name)
{
    // Resource names are stored upper-case under ":/AVI/", so "ani_tube" opens ":/AVI/ANI_TUBE".
    QFile file(QStringLiteral(":/AVI/") + name.toUpper());
    if (!file.open(QIODevice::ReadOnly)) {
        // Loading an empty array still clears the previous clip, leaving the control blank.
        LoadClip(QByteArray());
        return false;
    }
    return LoadClip(file.readAll());
}

bool TAnimate::LoadClip(const QByteArray& bytes)
{
    // The old clip is cleared before parsing, so a damaged clip leaves the control blank.
    Stop();
    Images.clear();
    Current = -1;
    update();
    try {
        const auto clip =
            aviclip::ParseAvi(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
        // Each RLE8 frame is decoded onto the previous frame's pixels, so this buffer starts at
        // zeros and carries over between frames.
        std::vector<std::uint8_t> pixels(std::size_t(clip.Width) * std::size_t(clip.Height), 0);
        std::vector<QImage> images;
        int transparent = -1;
        for (const auto& code : clip.Frames) {
            aviclip::DecodeRle8(code, clip.Width, clip.Height, pixels);
            // The first pixel of the first frame sets the transparent palette index for every
            // frame.
            if (transparent < 0)
                transparent = pixels[0];
            QImage image(clip.Width, clip.Height, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < clip.Height; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                const std::uint8_t* source = pixels.data() + std::size_t(y) * std::size_t(clip.Width);
                for (int x = 0; x < clip.Width; ++x)
                    line[x] = source[x] == transparent ? qRgba(0, 0, 0, 0)
                                                       : (0xFF000000u | clip.Palette[source[x]]);
            }
            images.push_back(std::move(image));
        }
        // Images is replaced only after every frame has decoded.
        Images = std::move(images);
        // At least 10 ms: a clip claiming 0 would spin the event loop.
        Interval = int(std::max<std::uint32_t>(clip.MicroSecPerFrame / 1000, 10));
        Current = 0;
        return true;
    } catch (const aviclip::EClipError&) {
        return false;
    }
}

void TAnimate::Play(int fromFrame, int toFrame)
{
    if (Images.empty())
        return;
    const int last = int(Images.size());
    // Frame numbers are 1-based for callers and 0-based here. With 4 frames, Play(0, 9) gives From
    // 0 and To 3, and To never falls below From.
    From = std::clamp(fromFrame, 1, last) - 1;
    To = std::clamp(toFrame, From + 1, last) - 1;
    Current = From;
    update();
    Timer.start(Interval);
}

void TAnimate::Stop()
{
    Timer.stop();
}

const QImage& TAnimate::FrameImage(int frame) const
{
    // An empty static image lets an out-of-range frame still return a reference.
    static const QImage none;
    if (frame < 1 || frame > int(Images.size()))
        return none;
    return Images[std::size_t(frame - 1)];
}

void TAnimate::NextFrame()
{
    if (Images.empty()) {
        Timer.stop();
        return;
    }
    // After To, playback wraps back to From.
    Current = Current >= To ? From : Current + 1;
    update();
}

void TAnimate::paintEvent(QPaintEvent*)
{
    // Current is -1 while blank, so nothing is drawn.
    if (Current < 0 || Current >= int(Images.size()))
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, Images[std::size_t(Current)]);
}
