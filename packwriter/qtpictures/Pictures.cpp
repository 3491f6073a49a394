// SPDX-License-Identifier: GPL-3.0-or-later
#include "packwriter/qtpictures/Pictures.h"

#include "datapack/TextHelpers.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace packwriter {

namespace {

// ---- one bit per pixel --------------------------------------------------------

// A pixel is black when it is darker than middle grey seen over white paper
// (a transparent pixel is paper).
datapack::TMonoPicture ToMonoPicture(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    datapack::TMonoPicture picture;
    picture.Width = image.width();
    picture.Height = image.height();
    picture.Bits.assign(std::size_t(picture.Stride()) * std::size_t(picture.Height), 0);
    for (int y = 0; y < picture.Height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < picture.Width; ++x) {
            const int alpha = qAlpha(row[x]);
            const int grey = (qGray(row[x]) * alpha + 255 * (255 - alpha)) / 255;
            if (grey < 128)
                picture.Bits[std::size_t(y * picture.Stride() + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        }
    }
    return picture;
}

// A bases.csv row may claim any pin count; beyond this the drawing would be
// a grey smear, so the rest are left out.
constexpr int MaxDrawnPins = 40;

constexpr int LabelPixels = 14; // the function labels of a basing diagram

// ---- the drawing surface ----------------------------------------------------

// The family of the font file, loaded once. Loading it from the file rather
// than asking for a family by name keeps other machines' font choices out.
QString FontFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(PictureFontFile));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            throw std::runtime_error(std::string("The picture font ") + PictureFontFile +
                                     " cannot be loaded; it comes with the package fonts-dejavu-core");
        return families.front();
    }();
    return family;
}

// Sets an environment variable for as long as it lives.
class TEnvironmentOverride {
public:
    TEnvironmentOverride(const char* name, const QByteArray& value)
        : Name(name), Had(qEnvironmentVariableIsSet(name)), Previous(qgetenv(name))
    {
        qputenv(Name, value);
    }
    ~TEnvironmentOverride()
    {
        if (Had)
            qputenv(Name, Previous);
        else
            qunsetenv(Name);
    }
    TEnvironmentOverride(const TEnvironmentOverride&) = delete;
    TEnvironmentOverride& operator=(const TEnvironmentOverride&) = delete;

private:
    const char* Name;
    bool Had;
    QByteArray Previous;
};

void EnsureGuiApplication()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (!qobject_cast<QGuiApplication*>(app))
            throw std::runtime_error("Drawing pictures needs a QGuiApplication for its fonts, and this program "
                                     "made a plain QCoreApplication");
        return;
    }
    // The glyphs depend on one fontconfig setting, the autohinter, which a
    // machine or a user may switch on. While this application starts, and
    // fontconfig with it, fontconfig reads an empty configuration instead:
    // no font but the one loaded from its file, no autohinter.
    QTemporaryFile config;
    if (!config.open() || config.write("<?xml version=\"1.0\"?>\n<fontconfig/>\n") < 0 || !config.flush())
        throw std::runtime_error("Drawing pictures needs a temporary file, and none can be made");
    const TEnvironmentOverride fontconfig("FONTCONFIG_FILE", QFile::encodeName(config.fileName()));
    // Kept for the rest of the run: fonts loaded into it stay valid, and
    // tearing an application down during static destruction is not safe.
    static int argc = 3;
    static char arg0[] = "tubepack";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    new QGuiApplication(argc, argv);
    FontFamily();
}

QFont PictureFont(int pixelSize)
{
    QFont font;
    font.setFamilies({FontFamily()});
    font.setPixelSize(pixelSize);
    // Bitmaps straight from the hinted outlines: crisp one-bit glyphs, and no
    // fallback to another family for a missing glyph.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

// White paper with a painter set up for one-bit ink.
class TSheet {
public:
    // At a ratio above 1 the painter draws at the image's device pixel
    // ratio: every coordinate below stays in the designed pixels, and lines,
    // pins and glyphs come out finer rather than blown up.
    TSheet(int width, int height, qreal ratio = 1)
        : Image(int(std::ceil(width * ratio)), int(std::ceil(height * ratio)), QImage::Format_RGB32), Width(width),
          Height(height)
    {
        EnsureGuiApplication();
        FontFamily(); // fail before drawing anything when the font is missing
        if (ratio != 1)
            Image.setDevicePixelRatio(ratio);
        Image.fill(Qt::white);
        Painter.begin(&Image);
        Painter.setRenderHint(QPainter::Antialiasing, false);
        Painter.setRenderHint(QPainter::TextAntialiasing, false);
        Ink();
    }

    void Ink(int width = 1)
    {
        Painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        Painter.setBrush(Qt::NoBrush);
    }

    // A circle of integer centre and radius, symmetric about its centre.
    void Circle(QPoint c, int r, bool filled = false)
    {
        Painter.setBrush(filled ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
        Painter.drawEllipse(QRect(c.x() - r, c.y() - r, 2 * r, 2 * r));
        Painter.setBrush(Qt::NoBrush);
    }

    void Disc(QPoint c, int r) { Circle(c, r, true); }

    // Clears a circle's inside to paper (for rings drawn over other ink).
    void Blank(QPoint c, int r)
    {
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(Qt::white);
        Painter.drawEllipse(QRect(c.x() - r, c.y() - r, 2 * r, 2 * r));
        Ink();
    }

    void Polygon(const QPolygon& polygon)
    {
        Painter.setBrush(Qt::black);
        Painter.drawPolygon(polygon);
        Painter.setBrush(Qt::NoBrush);
    }

    // The ink box of a text: its tight width, and the capital height above
    // the baseline (descenders hang below it, as on a printed page).
    QSize TextSize(const QFont& font, const QString& text)
    {
        Painter.setFont(font);
        const QFontMetrics m = Painter.fontMetrics();
        return {m.tightBoundingRect(text).width(), m.capHeight()};
    }

    // Writes a text whose ink box is centred on c.
    void TextCentred(const QFont& font, const QString& text, QPointF c)
    {
        Painter.setFont(font);
        const QFontMetrics m = Painter.fontMetrics();
        const QRect tight = m.tightBoundingRect(text);
        const int x = int(std::lround(c.x() - tight.width() / 2.0)) - tight.left();
        const int baseline = int(std::lround(c.y() + m.capHeight() / 2.0));
        Painter.drawText(x, baseline, text);
    }

    // Writes a text just off point p in the unit direction d: its ink box
    // touches p on the side facing back along d. The box is kept inside the
    // sheet.
    void TextBeside(const QFont& font, const QString& text, QPointF p, QPointF d)
    {
        const QSize size = TextSize(font, text);
        QPointF c(p.x() + d.x() * size.width() / 2.0, p.y() + d.y() * size.height() / 2.0);
        c.setX(std::clamp(c.x(), size.width() / 2.0 + 1, Width - size.width() / 2.0 - 1));
        c.setY(std::clamp(c.y(), size.height() / 2.0 + 1, Height - size.height() / 2.0 - 4));
        TextCentred(font, text, c);
    }

    QImage Finish()
    {
        Painter.end();
        return Image;
    }

    QImage Image;
    int Width, Height; // in designed pixels
    QPainter Painter;
};

// ---- where the pins are -----------------------------------------------------

enum class TLayout { Gap, Key, Ux, Circle, Inline, Other };

TLayout ParseLayout(const std::string& text)
{
    const std::string lower = datapack::LowerAscii(text);
    if (lower == "gap") return TLayout::Gap;
    if (lower == "key") return TLayout::Key;
    if (lower == "ux") return TLayout::Ux;
    if (lower == "circle") return TLayout::Circle;
    if (lower == "inline") return TLayout::Inline;
    return TLayout::Other;
}

bool IsLoctalName(const std::string& name)
{
    const std::string lower = datapack::LowerAscii(name);
    return lower.find("loctal") != std::string::npos || lower == "b8g" || lower == "b9g";
}

// The pins of a base as seen from below. Round bases number their pins
// clockwise, starting just clockwise of the bottom: the octal key, the
// noval gap and the pair of heavy UX pins all sit at the bottom, between the
// last pin and pin 1, as the data books draw them.
struct TPinPlan {
    TLayout Layout = TLayout::Other;
    int Count = 0;
    std::vector<double> Angles; // degrees clockwise from the top; [0] is pin 1
    std::vector<bool> Large;    // the heavy heater pins of UX bases
    bool Loctal = false;

    QPoint At(QPoint centre, double radius, int index) const { return Polar(centre, radius, Angles[std::size_t(index)]); }

    static QPoint Polar(QPoint centre, double radius, double degrees)
    {
        const double a = degrees * std::numbers::pi / 180.0;
        // Offsets rounded on their own, so mirror-image pins land on
        // mirror-image pixels.
        return {centre.x() + int(std::lround(radius * std::sin(a))), centre.y() - int(std::lround(radius * std::cos(a)))};
    }

    static QPointF Direction(double degrees)
    {
        const double a = degrees * std::numbers::pi / 180.0;
        return {std::sin(a), -std::cos(a)};
    }

    // Angular distance between neighbouring pin places.
    double Step() const
    {
        if (Count <= 0) return 360.0;
        return Layout == TLayout::Gap ? 360.0 / (Count + 1) : 360.0 / Count;
    }
};

TPinPlan PlanPins(const TBaseInfo& base, int count)
{
    TPinPlan plan;
    plan.Layout = ParseLayout(base.Layout);
    plan.Count = std::clamp(count, 0, MaxDrawnPins);
    plan.Loctal = plan.Layout == TLayout::Key && IsLoctalName(base.Name);
    plan.Large.assign(std::size_t(plan.Count), false);
    for (int i = 0; i < plan.Count; ++i) {
        // Gap bases: pin places for one pin more, the missing one at the bottom.
        const double slot = plan.Layout == TLayout::Gap ? i + 1.0 : i + 0.5;
        plan.Angles.push_back(180.0 + slot * plan.Step());
    }
    if (plan.Layout == TLayout::Ux && plan.Count >= 2)
        plan.Large.front() = plan.Large.back() = true;
    return plan;
}

QString Number(int pin) { return QString::number(pin); }

// The largest radius a pin can take without touching its neighbours.
int FitPinRadius(double circleRadius, double stepDegrees, int wanted)
{
    const double room = 2.0 * circleRadius * std::sin(stepDegrees * std::numbers::pi / 360.0);
    return std::clamp(int(std::floor(room / 2.0 - 2.0)), 1, wanted);
}

// The octal key and the loctal index ridge sit on the central spigot, at the
// bottom between the last pin and pin 1. A loctal spigot is metal: solid.
void DrawSpigot(TSheet& s, QPoint c, int radius, int keyWidth, int keyLength, bool solid)
{
    s.Circle(c, radius, solid);
    const int half = keyWidth / 2;
    s.Painter.fillRect(QRect(c.x() - half, c.y() + radius - 1, 2 * half + 1, keyLength + 1), Qt::black);
}

// A small solid triangle pointing from the centre side toward pin 1.
void DrawIndexMark(TSheet& s, const TPinPlan& plan, QPoint c, double radius, int size)
{
    const double a = plan.Angles.front();
    const QPointF d = TPinPlan::Direction(a);
    const QPointF n(-d.y(), d.x());
    const QPoint tip = TPinPlan::Polar(c, radius, a);
    const QPointF base = QPointF(tip) - d * size;
    QPolygon triangle;
    triangle << tip << (base + n * (size * 0.3)).toPoint() << (base - n * (size * 0.3)).toPoint();
    s.Polygon(triangle);
}

// Subminiature leads count from the end marked on the envelope: a solid
// arrow head pointing at lead 1 from the left.
void DrawLeadMark(TSheet& s, QPoint tip, int size)
{
    QPolygon triangle;
    triangle << tip << QPoint(tip.x() - size, tip.y() - size / 2) << QPoint(tip.x() - size, tip.y() + size / 2);
    s.Polygon(triangle);
}

// ---- labels -----------------------------------------------------------------

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One letter per word, digits kept whole: "Heater centre tap" hct, "Grid 4" g4.
std::string Initials(const std::string& words)
{
    std::string out;
    std::size_t i = 0;
    while (i < words.size()) {
        while (i < words.size() && !std::isalnum(static_cast<unsigned char>(words[i])))
            ++i;
        const std::size_t start = i;
        while (i < words.size() && std::isalnum(static_cast<unsigned char>(words[i])))
            ++i;
        if (start == i) break;
        const std::string word = words.substr(start, i - start);
        if (std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); }))
            out += word;
        else
            out += datapack::LowerAscii(word[0]);
    }
    return out;
}

std::string Label(const std::string& function, const std::map<std::string, std::string>& abbreviations)
{
    const auto found = abbreviations.find(function);
    if (found != abbreviations.end() && !Trim(found->second).empty())
        return Trim(found->second);
    return FallbackAbbreviation(function, abbreviations);
}

} // namespace

std::string FallbackAbbreviation(const std::string& function, const std::map<std::string, std::string>& abbreviations)
{
    constexpr std::size_t MaxLength = 6;
    const std::string name = Trim(function);
    std::string label;
    const auto open = name.rfind(" (");
    if (open != std::string::npos && name.size() > open + 3 && name.back() == ')') {
        // A named section: the whole electrode's label, then the section as
        // the tables write it: primes for a number, an initial for a word.
        const std::string whole = Trim(name.substr(0, open));
        const std::string section = Trim(name.substr(open + 2, name.size() - open - 3));
        const auto known = abbreviations.find(whole);
        label = known != abbreviations.end() && !Trim(known->second).empty() ? Trim(known->second) : Initials(whole);
        if (label == "g1")
            label = "g"; // the tables write a sectioned grid 1 as plain g
        const bool number = !section.empty() && std::all_of(section.begin(), section.end(),
                                                            [](unsigned char c) { return std::isdigit(c); });
        if (number && section.size() == 1 && section[0] >= '1' && section[0] <= '4')
            label += std::string(std::size_t(section[0] - '0'), '\'');
        else if (number)
            label += section;
        else
            label += Initials(section);
    } else {
        label = Initials(name);
    }
    if (label.empty())
        label = "?";
    if (label.size() > MaxLength)
        label.resize(MaxLength);
    return datapack::LowerAscii(label);
}

// ---- the base picture -------------------------------------------------------

datapack::TMonoPicture DrawBasePicture(const TBaseInfo& base)
{
    return ToMonoPicture(DrawBaseImage(base, 1));
}

QImage DrawBaseImage(const TBaseInfo& base, qreal ratio)
{
    TSheet s(BasePictureSide, BasePictureSide, ratio);
    const TPinPlan plan = PlanPins(base, base.Pins);
    const QPoint c(BasePictureSide / 2, BasePictureSide / 2);
    const QFont numbers = PictureFont(plan.Count > 9 ? 9 : 10);

    if (plan.Layout == TLayout::Inline) {
        // Subminiature leads in a row, numbered from the lead beside the dot.
        const int n = std::max(plan.Count, 1);
        const int step = std::min(20, 88 / n);
        const int pinR = std::clamp(step / 5, 1, 4);
        const int first = c.x() - (n - 1) * step / 2 + 4;
        const int left = first - 20, right = first + (n - 1) * step + 12;
        const QRect envelope(left, c.y() - 17, right - left, 34);
        s.Painter.drawRoundedRect(envelope, 16, 16);
        DrawLeadMark(s, QPoint(first - pinR - 3, c.y() - 6), 6);
        for (int i = 0; i < plan.Count; ++i) {
            const QPoint pin(first + i * step, c.y() - 6);
            s.Disc(pin, pinR);
            if (step >= 12 || i == 0)
                s.TextCentred(numbers, Number(i + 1), QPointF(pin.x(), c.y() + 8));
        }
        return s.Finish();
    }

    const int outline = 56;
    s.Circle(c, outline);
    if (plan.Count == 0)
        return s.Finish();

    int pinCircle = 30, pinR = 4, numberRadius = 45;
    switch (plan.Layout) {
    case TLayout::Key:
        pinCircle = 33;
        pinR = plan.Loctal ? 3 : 5;
        if (plan.Loctal)
            DrawSpigot(s, c, 10, 5, 6, true);
        else
            DrawSpigot(s, c, 14, 7, 5, false);
        break;
    case TLayout::Gap:
        pinR = 3;
        break;
    case TLayout::Ux:
        pinCircle = 31;
        break;
    case TLayout::Circle:
        pinR = 3;
        DrawIndexMark(s, plan, c, pinCircle - 6, 12);
        break;
    default:
        break;
    }
    pinR = FitPinRadius(pinCircle, plan.Step(), pinR);
    const bool allNumbers = FitPinRadius(numberRadius, plan.Step(), 99) >= 6;
    for (int i = 0; i < plan.Count; ++i) {
        const int r = plan.Large[std::size_t(i)] ? pinR + 2 : pinR;
        s.Disc(plan.At(c, pinCircle, i), r);
        if (allNumbers || i == 0)
            s.TextCentred(numbers, Number(i + 1), plan.At(c, numberRadius, i));
    }
    return s.Finish();
}

// ---- the basing diagram -----------------------------------------------------

namespace {

struct TDiagramLayout {
    QPoint Centre{DiagramWidth / 2, 146};
    int Outline = 82;     // the base's rim
    int PinCircle = 60;   // where the pin centres lie
    int PinRadius = 11;   // a pin ring, with its number inside
    int LabelGap = 5;     // from the rim to a label's ink
    int CapsTop = 6;      // the top cap row
    int CaptionCentre = 266;
};

void DrawTopCaps(TSheet& s, const TDiagramLayout& g, const TBasingInfo& basing,
                 const std::map<std::string, std::string>& abbreviations)
{
    const QFont capFont = PictureFont(11);
    const QFont labelFont = PictureFont(LabelPixels);
    struct TCap { QString Name; QString Label; int LabelWidth = 0; };
    std::vector<TCap> caps;
    for (int slot = 0; slot < 2; ++slot)
        if (!Trim(basing.Pins[std::size_t(slot)]).empty()) {
            TCap cap{QString("TC%1").arg(slot + 1),
                     QString::fromStdString(Label(basing.Pins[std::size_t(slot)], abbreviations)), 0};
            cap.LabelWidth = s.TextSize(labelFont, cap.Label).width();
            caps.push_back(cap);
        }
    if (caps.empty())
        return;
    // Each cap is a small terminal with its name inside and its function
    // beside it; the row is centred over the base, whose top it points at.
    constexpr int CapWidth = 30, CapHeight = 18, LabelSpace = 5, CapSpace = 24;
    int total = 0;
    for (const auto& cap : caps)
        total += CapWidth + LabelSpace + cap.LabelWidth;
    total += CapSpace * int(caps.size() - 1);
    int x = g.Centre.x() - total / 2;
    const int mid = g.CapsTop + CapHeight / 2;
    for (const auto& cap : caps) {
        const QRect box(x, g.CapsTop, CapWidth, CapHeight);
        s.Painter.drawRoundedRect(box, 4, 4);
        s.TextCentred(capFont, cap.Name, QPointF(x + CapWidth / 2.0, mid));
        s.TextCentred(labelFont, cap.Label, QPointF(x + CapWidth + LabelSpace + cap.LabelWidth / 2.0, mid));
        // A lead from the cap down toward the base.
        s.Painter.drawLine(x + CapWidth / 2, g.CapsTop + CapHeight, x + CapWidth / 2, g.CapsTop + CapHeight + 8);
        x += CapWidth + LabelSpace + cap.LabelWidth + CapSpace;
    }
}

void DrawCaption(TSheet& s, const TDiagramLayout& g, const TBasingInfo& basing, const TBaseInfo& base)
{
    const QString text = QString::fromStdString(basing.Name) + " on " +
                         QString::fromStdString(base.Name.empty() ? basing.Base : base.Name) + ", bottom view";
    for (int size = 12; size >= 9; --size) {
        const QFont font = PictureFont(size);
        if (s.TextSize(font, text).width() <= DiagramWidth - 8 || size == 9) {
            s.Painter.setFont(font);
            const QString fitted = s.Painter.fontMetrics().elidedText(text, Qt::ElideRight, DiagramWidth - 8);
            s.TextCentred(font, fitted, QPointF(g.Centre.x(), g.CaptionCentre));
            return;
        }
    }
}

void DrawInlineDiagram(TSheet& s, const TDiagramLayout& g, const TPinPlan& plan,
                       const std::vector<QString>& labels)
{
    const QFont numberFont = PictureFont(11);
    const QFont labelFont = PictureFont(LabelPixels);
    const int n = std::max(plan.Count, 1);
    const int step = std::min(46, 240 / n);
    const int pinR = std::clamp(step * 2 / 5, 2, g.PinRadius);
    const int first = g.Centre.x() - (n - 1) * step / 2;
    const int y = g.Centre.y();
    const int left = first - pinR - 20, right = first + (n - 1) * step + pinR + 10;
    const QRect envelope(left, y - pinR - 9, right - left, 2 * pinR + 18);
    s.Painter.drawRoundedRect(envelope, pinR + 9, pinR + 9);
    DrawLeadMark(s, QPoint(first - pinR - 3, y), 9);
    bool crowded = false;
    for (const auto& label : labels)
        crowded = crowded || s.TextSize(labelFont, label).width() > step - 6;
    for (int i = 0; i < plan.Count; ++i) {
        const QPoint pin(first + i * step, y);
        s.Circle(pin, pinR);
        if (pinR >= 7)
            s.TextCentred(numberFont, Number(i + 1), pin);
        if (std::size_t(i) < labels.size() && !labels[std::size_t(i)].isEmpty()) {
            // Crowded labels take turns below and above the row.
            const bool above = crowded && i % 2 == 1;
            const QPoint edge(pin.x(), above ? envelope.top() - g.LabelGap : envelope.bottom() + g.LabelGap);
            s.TextBeside(labelFont, labels[std::size_t(i)], edge, QPointF(0, above ? -1 : 1));
        }
    }
}

void DrawRoundDiagram(TSheet& s, const TDiagramLayout& g, const TPinPlan& plan,
                      const std::vector<QString>& labels)
{
    const QFont numberFont = PictureFont(11);
    const QFont labelFont = PictureFont(LabelPixels);
    const QPoint c = g.Centre;
    s.Circle(c, g.Outline);
    if (plan.Count == 0)
        return;
    switch (plan.Layout) {
    case TLayout::Key:
        if (plan.Loctal)
            DrawSpigot(s, c, 15, 7, 8, true);
        else
            DrawSpigot(s, c, 22, 9, 7, false);
        break;
    case TLayout::Circle:
        DrawIndexMark(s, plan, c, g.PinCircle - g.PinRadius - 3, 16);
        break;
    default:
        break;
    }
    const int pinR = FitPinRadius(g.PinCircle, plan.Step(), g.PinRadius);
    for (int i = 0; i < plan.Count; ++i) {
        const QPoint pin = plan.At(c, g.PinCircle, i);
        const int r = plan.Large[std::size_t(i)] ? pinR + 3 : pinR;
        s.Blank(pin, r);
        s.Circle(pin, r);
        if (pinR >= 7)
            s.TextCentred(numberFont, Number(i + 1), pin);
        if (std::size_t(i) < labels.size() && !labels[std::size_t(i)].isEmpty()) {
            const double a = plan.Angles[std::size_t(i)];
            s.TextBeside(labelFont, labels[std::size_t(i)], TPinPlan::Polar(c, g.Outline + g.LabelGap, a),
                         TPinPlan::Direction(a));
        }
    }
}

} // namespace

datapack::TMonoPicture DrawBasingDiagram(const TBasingInfo& basing, const TBaseInfo& base,
                                         const std::map<std::string, std::string>& abbreviations)
{
    return ToMonoPicture(DrawBasingImage(basing, base, abbreviations, 1));
}

QImage DrawBasingImage(const TBasingInfo& basing, const TBaseInfo& base,
                       const std::map<std::string, std::string>& abbreviations, qreal ratio)
{
    TSheet s(DiagramWidth, DiagramHeight, ratio);
    const TDiagramLayout g;

    int highest = 0;
    for (int pin = 1; pin <= 12; ++pin)
        if (!Trim(basing.Pins[std::size_t(pin + 1)]).empty())
            highest = pin;
    const TPinPlan plan = PlanPins(base, std::max(base.Pins, highest));
    std::vector<QString> labels;
    for (int pin = 1; pin <= 12; ++pin) {
        const std::string& function = basing.Pins[std::size_t(pin + 1)];
        labels.push_back(Trim(function).empty() ? QString() : QString::fromStdString(Label(function, abbreviations)));
    }

    DrawTopCaps(s, g, basing, abbreviations);
    if (plan.Layout == TLayout::Inline)
        DrawInlineDiagram(s, g, plan, labels);
    else
        DrawRoundDiagram(s, g, plan, labels);
    DrawCaption(s, g, basing, base);
    return s.Finish();
}

// ---- hand-made pictures -----------------------------------------------------

datapack::TMonoPicture LoadPictureFile(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    const QImage read = reader.read();
    if (read.isNull())
        throw std::runtime_error(path + ": the picture cannot be read: " + reader.errorString().toStdString());
    return ToMonoPicture(read);
}

} // namespace packwriter
