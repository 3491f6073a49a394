// SPDX-License-Identifier: GPL-3.0-or-later
// The generated base pictures and basing diagrams, and hand-made pictures.
//
// The geometry checks read the drawn pixels, not the drawing code: a pin's
// label is found as the pixels that change when only that pin's function
// is removed, and the positions of those labels must run clockwise from
// just left of the bottom, as a bottom view in a data book does.

#include "packwriter/qtpictures/Pictures.h"

#include "PackFixtures.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using datapack::TMonoPicture;
using packwriter::TBaseInfo;
using packwriter::TBasingInfo;

// Function-to-label table passed to every drawing below. Tests that need a function missing from
// it use "Beam plates".
const std::map<std::string, std::string> Abbreviations = {
    {"Anode", "a"}, {"Grid 1", "g1"}, {"Grid 2", "g2"}, {"Cathode", "k"}, {"Heater", "h"},
    {"Anode (1)", "a'"}, {"Anode (2)", "a''"}, {"Grid 1 (1)", "g'"}, {"Grid 1 (2)", "g''"},
    {"Cathode (1)", "k'"}, {"Cathode (2)", "k''"}, {"Heater centre tap", "hct"},
};

// Pixel coordinates with y growing downward, as in the pictures. They are fractional because label
// centres are averages.
struct TPoint {
    double X = 0, Y = 0;
};

// Counts every black pixel. The size test needs some ink, but less than a third of the area.
int BlackCount(const TMonoPicture& p)
{
    int n = 0;
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            n += p.Black(x, y);
    return n;
}

// The centre of the pixels that differ between two pictures of one size.
std::optional<TPoint> DiffCentre(const TMonoPicture& a, const TMonoPicture& b)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x)
            if (a.Black(x, y) != b.Black(x, y)) {
                sx += x;
                sy += y;
                ++n;
            }
    // No differing pixel gives no centre. Callers read nullopt as "that change drew nothing", and
    // a test of the optional as a bool as "it drew something".
    if (n == 0)
        return std::nullopt;
    return TPoint{sx / n, sy / n};
}

// Slots start at index 2: Pins[0] and Pins[1] are the two top-cap slots (TC1 and TC2 in the cap
// test), and pin n lives at Pins[n + 1]. For 9 pins, slots 2 to 10 are filled. A count of zero or
// less fills none.
TBasingInfo AllPins(const std::string& base, int pins, const std::string& function)
{
    TBasingInfo basing;
    basing.Name = "T1";
    basing.Base = base;
    for (int i = 0; i < pins; ++i)
        basing.Pins[std::size_t(i + 2)] = function;
    return basing;
}

// Where the label of each pin is drawn: the change when only that pin loses
// its function.
std::vector<TPoint> LabelCentres(const TBaseInfo& base)
{
    // Every pin starts labelled, so clearing one pin at a time shows where each label lies. A base
    // of zero pins gives an empty result.
    const TBasingInfo full = AllPins(base.Name, base.Pins, "Anode");
    const TMonoPicture all = packwriter::DrawBasingDiagram(full, base, Abbreviations);
    std::vector<TPoint> centres;
    for (int pin = 1; pin <= base.Pins; ++pin) {
        TBasingInfo less = full;
        // Pin n sits in slot n + 1, so this clears exactly that pin. The pixels that change are
        // the ones drawn for its function.
        less.Pins[std::size_t(pin + 1)].clear();
        const auto centre = DiffCentre(all, packwriter::DrawBasingDiagram(less, base, Abbreviations));
        // A pin whose removal changes nothing has no visible label. Returning an empty vector also
        // makes the caller's size assertion fail.
        if (!centre) {
            ADD_FAILURE() << base.Name << ": pin " << pin << " has no label";
            return {};
        }
        centres.push_back(*centre);
    }
    return centres;
}

// Degrees clockwise from straight up, on the screen.
double Bearing(TPoint from, TPoint to)
{
    // Screen y grows downward, so "up" is from.Y - to.Y. Directly right gives atan2(1, 0) = 90 and
    // directly below gives atan2(0, -1) = 180. Directly left gives -90, which the next line maps
    // to 270.
    const double a = std::atan2(to.X - from.X, from.Y - to.Y) * 180.0 / std::numbers::pi;
    return a < 0 ? a + 360.0 : a;
}

// ---- sizes and determinism --------------------------------------------------

struct TSizeCase {
    const char* Name;
    const char* Layout;
    int Pins;
};

// Lets googletest print a failing parameter by name, layout and pin count instead of its raw
// bytes.
void PrintTo(const TSizeCase& c, std::ostream* out) { *out << c.Name << " (" << c.Layout << ", " << c.Pins << " pins)"; }

class PictureSizes : public testing::TestWithParam<TSizeCase> {};

TEST_P(PictureSizes, FitTheirBoxesAndHoldInk)
{
    const TSizeCase c = GetParam();
    const TBaseInfo base{c.Name, c.Layout, c.Pins};
    const TMonoPicture picture = packwriter::DrawBasePicture(base);
    EXPECT_EQ(picture.Width, packwriter::BasePictureSide);
    EXPECT_EQ(picture.Height, packwriter::BasePictureSide);
    // Bits must hold exactly Stride() bytes per row for Height rows. This holds even for the zero,
    // negative and very large pin counts, where the side stays fixed.
    ASSERT_EQ(picture.Bits.size(), std::size_t(picture.Stride() * picture.Height));
    EXPECT_GT(BlackCount(picture), 0);
    // Less than a third black catches a picture flooded with ink.
    EXPECT_LT(BlackCount(picture), picture.Width * picture.Height / 3);

    // At most 12 pins are filled, so the huge count still builds a small basing and a negative one
    // fills none. Both cap slots are set too.
    TBasingInfo basing = AllPins(c.Name, std::min(c.Pins, 12), "Grid 1");
    basing.Pins[0] = "Anode";
    basing.Pins[1] = "Grid 2";
    const TMonoPicture diagram = packwriter::DrawBasingDiagram(basing, base, Abbreviations);
    EXPECT_EQ(diagram.Width, packwriter::DiagramWidth);
    EXPECT_EQ(diagram.Height, packwriter::DiagramHeight);
    // Both sides must fit the pack's bitmap limit.
    EXPECT_LE(diagram.Width, datapack::MaxBitmapSide);
    EXPECT_LE(diagram.Height, datapack::MaxBitmapSide);
    ASSERT_EQ(diagram.Bits.size(), std::size_t(diagram.Stride() * diagram.Height));
    EXPECT_LT(BlackCount(diagram), diagram.Width * diagram.Height / 3);
}

// Besides the known layouts, this feeds "INLINE" in capitals, "other", "hexagonal", and pin counts
// of zero, one, negative and huge. Each must still give pictures of the fixed sizes. The lambda
// names each instance after its Name field.
INSTANTIATE_TEST_SUITE_P(EveryLayout, PictureSizes,
                         testing::Values(TSizeCase{"B9A", "gap", 9}, TSizeCase{"Duodecar", "gap", 12},
                                         TSizeCase{"Octal", "key", 8}, TSizeCase{"Loctal", "key", 8},
                                         TSizeCase{"UX4", "ux", 4}, TSizeCase{"UX7", "ux", 7},
                                         TSizeCase{"Rimlock", "circle", 8}, TSizeCase{"SM5", "inline", 5},
                                         TSizeCase{"B3G", "INLINE", 3}, TSizeCase{"Acorn", "other", 5},
                                         TSizeCase{"Hex", "hexagonal", 6}, TSizeCase{"None", "gap", 0},
                                         TSizeCase{"One", "key", 1}, TSizeCase{"Negative", "other", -3},
                                         TSizeCase{"Many", "circle", 30}, TSizeCase{"Absurd", "gap", 100000},
                                         TSizeCase{"ManyLeads", "inline", 30}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Pictures, SameInputGivesSamePixelsWhateverTheApplicationFont)
{
    const TBaseInfo base{"B9A", "gap", 9};
    TBasingInfo basing = AllPins("B9A", 9, "Heater");
    basing.Pins[0] = "Anode";
    const TMonoPicture picture = packwriter::DrawBasePicture(base);
    const TMonoPicture diagram = packwriter::DrawBasingDiagram(basing, base, Abbreviations);

    // A program that sets its own default font must not change the pack.
    const QFont before = QGuiApplication::font();
    // A bold serif at an odd pixel size is unlike any default. If either drawing took the
    // application font, its pixels would change.
    QFont odd("DejaVu Serif");
    odd.setPixelSize(23);
    odd.setBold(true);
    QGuiApplication::setFont(odd);
    const TMonoPicture picture2 = packwriter::DrawBasePicture(base);
    const TMonoPicture diagram2 = packwriter::DrawBasingDiagram(basing, base, Abbreviations);
    // The usual font is restored before the comparisons, so later tests in this process draw with
    // it.
    QGuiApplication::setFont(before);

    // The packed rows must match bit for bit, not just hold similar ink.
    EXPECT_EQ(picture.Bits, picture2.Bits);
    EXPECT_EQ(diagram.Bits, diagram2.Bits);
}

// The child process of the test below (see main): draws into the file
// named by PICTURES_CHILD_OUT, in a process whose fontconfig setup the
// parent chose. False when a picture comes out empty or the file cannot be
// written.
bool DrawIntoFile(const char* out)
{
    TBasingInfo basing = AllPins("Octal", 8, "Grid 1 (2)");
    basing.Pins[0] = "Anode";
    const TBaseInfo base{"Octal", "key", 8};
    const TMonoPicture a = packwriter::DrawBasePicture(base);
    const TMonoPicture b = packwriter::DrawBasingDiagram(basing, base, Abbreviations);
    if (a.Bits.empty() || b.Bits.empty())
        return false;
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(a.Bits.data()), std::streamsize(a.Bits.size()));
    file.write(reinterpret_cast<const char*>(b.Bits.data()), std::streamsize(b.Bits.size()));
    file.close();
    // The stream keeps its fail state through close. A failed open or write therefore makes this
    // false.
    return bool(file);
}

// A machine or a user may switch on fontconfig's autohinter, which redraws
// every glyph; the pack must come out the same anyway.
TEST(Pictures, FontconfigSettingsDoNotChangeThePixels)
{
    const auto dir = std::filesystem::temp_directory_path() / "pictures-test-fontconfig";
    std::filesystem::create_directories(dir);
    const auto config = dir / "autohint.conf";
    // Turns on fontconfig's autohinter and slight hinting for every font. Only the child started
    // with FONTCONFIG_FILE naming this file reads it, so this process's own font setup is never
    // touched.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                             "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                             "<match target=\"font\"><edit name=\"autohint\" mode=\"assign\"><bool>true</bool></edit></match>\n"
                             "<match target=\"font\"><edit name=\"hintstyle\" mode=\"assign\"><const>hintslight</const></edit></match>\n"
                             "</fontconfig>\n";
    auto draw = [&](const char* name, bool autohint) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PICTURES_CHILD_OUT", QString::fromStdString((dir / name).string()));
        if (autohint)
            env.insert("FONTCONFIG_FILE", QString::fromStdString(config.string()));
        else
            env.remove("FONTCONFIG_FILE");
        child.setProcessEnvironment(env);
        // Starts this same test program again. With PICTURES_CHILD_OUT set, main draws and exits
        // instead of running tests.
        child.start("/proc/self/exe", {});
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        std::ifstream file(dir / name, std::ios::binary);
        // A missing output file gives an empty string, which the assertion below catches for the
        // plain run.
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string plain = draw("plain.bits", false);
    const std::string autohinted = draw("autohint.bits", true);
    // Removed before the checks, so a failing check still leaves no folder behind.
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(plain.empty());
    // A plain equality test, so a failure does not print two binary strings.
    EXPECT_TRUE(plain == autohinted);
}

TEST(Pictures, DrawingNeedsAndMakesAGuiApplication)
{
    packwriter::DrawBasePicture({"B7G", "gap", 7});
    // main makes no application object, so the one found here must have come from the drawing call
    // or an earlier one.
    EXPECT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
}

// ---- geometry ---------------------------------------------------------------

// A run of ink along the ray from the centre of a base picture.
bool InkOnRay(const TMonoPicture& p, double degrees, int from, int to)
{
    const double a = degrees * std::numbers::pi / 180.0;
    for (int r = from; r <= to; ++r) {
        const int x = int(std::lround(p.Width / 2.0 + r * std::sin(a)));
        const int y = int(std::lround(p.Height / 2.0 - r * std::cos(a)));
        if (p.Black(x, y))
            return true;
    }
    return false;
}

struct TGapCase {
    const char* Name;
    const char* Layout;
    int Pins;
    double Pin1; // degrees clockwise from the top, seen from below
};

void PrintTo(const TGapCase& c, std::ostream* out) { *out << c.Name << " (" << c.Layout << ", " << c.Pins << " pins)"; }

class BaseGeometry : public testing::TestWithParam<TGapCase> {};

// The octal key, the noval gap, the UX heater pair: the bottom of the
// picture holds no pin, and pin 1 sits just clockwise of it.
TEST_P(BaseGeometry, PinOneIsJustClockwiseOfAnEmptyBottom)
{
    const TGapCase c = GetParam();
    const TMonoPicture p = packwriter::DrawBasePicture({c.Name, c.Layout, c.Pins});
    // These tests take radius 22 to 38 as the pin ring. Nothing may be drawn there straight below
    // the centre.
    EXPECT_FALSE(InkOnRay(p, 180.0, 22, 38)) << "a pin at the bottom";
    EXPECT_TRUE(InkOnRay(p, c.Pin1, 22, 38)) << "no pin 1 at " << c.Pin1 << " degrees";
    // The last pin mirrors pin 1 across the vertical. For B9A, pin 1 at 216 degrees puts the last
    // pin at 144.
    EXPECT_TRUE(InkOnRay(p, 360.0 - c.Pin1, 22, 38)) << "no last pin opposite pin 1";
}

INSTANTIATE_TEST_SUITE_P(Families, BaseGeometry,
                         testing::Values(TGapCase{"B9A", "gap", 9, 216.0}, TGapCase{"B7G", "gap", 7, 225.0},
                                         TGapCase{"Octal", "key", 8, 202.5}, TGapCase{"Loctal", "key", 8, 202.5},
                                         TGapCase{"UX4", "ux", 4, 225.0}, TGapCase{"UX6", "ux", 6, 210.0},
                                         TGapCase{"Rimlock", "circle", 8, 202.5}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BaseGeometry, OctalKeyHangsBelowTheSpigot)
{
    const TMonoPicture p = packwriter::DrawBasePicture({"Octal", "key", 8});
    // Radius 14 to 18 below the centre holds the key. The same band above it must be empty.
    EXPECT_TRUE(InkOnRay(p, 180.0, 14, 18));
    EXPECT_FALSE(InkOnRay(p, 0.0, 16, 22)) << "the key belongs at the bottom only";
}

TEST(BaseGeometry, UxHeaterPinsAreTheLargeOnes)
{
    // Pins of the same size give the same ink run along their rays.
    const TMonoPicture p = packwriter::DrawBasePicture({"UX4", "ux", 4});
    // Counts black pixels along a ray from radius 15 to 40, taken from the fixed point (60, 60).
    auto run = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180.0;
        int n = 0;
        for (int r = 15; r <= 40; ++r)
            n += p.Black(int(std::lround(60 + r * std::sin(a))), int(std::lround(60 - r * std::cos(a))));
        return n;
    };
    // 225 degrees is lower left and 315 upper left, using the same bearings as InkOnRay.
    EXPECT_GT(run(225.0), run(315.0)); // pin 1 against pin 2
    EXPECT_GT(run(135.0), run(45.0));  // pin 4 against pin 3
}

struct TOrderCase {
    const char* Name;
    const char* Layout;
    int Pins;
};

void PrintTo(const TOrderCase& c, std::ostream* out) { *out << c.Name << " (" << c.Layout << ", " << c.Pins << " pins)"; }

class DiagramGeometry : public testing::TestWithParam<TOrderCase> {};

TEST_P(DiagramGeometry, LabelsRunClockwiseFromJustLeftOfTheBottom)
{
    const TOrderCase c = GetParam();
    const std::vector<TPoint> labels = LabelCentres({c.Name, c.Layout, c.Pins});
    ASSERT_EQ(labels.size(), std::size_t(c.Pins));
    // The mean of the label centres serves as the ring's centre, so the check needs no knowledge
    // of where the diagram places its ring.
    TPoint mid;
    for (const auto& l : labels) {
        mid.X += l.X / c.Pins;
        mid.Y += l.Y / c.Pins;
    }
    double previous = -1;
    for (int i = 0; i < c.Pins; ++i) {
        // Bearings from below, starting at the bottom: they grow pin by pin.
        const double b = std::fmod(Bearing(mid, labels[std::size_t(i)]) + 180.0, 360.0);
        EXPECT_GT(b, previous) << c.Name << " pin " << i + 1;
        previous = b;
    }
    // Screen y grows downward, so a larger Y means below the centre.
    EXPECT_LT(labels.front().X, mid.X) << "pin 1 is left of the bottom";
    EXPECT_GT(labels.front().Y, mid.Y);
    EXPECT_GT(labels.back().X, mid.X) << "the last pin is right of the bottom";
    EXPECT_GT(labels.back().Y, mid.Y);
    // Labels stay clear of each other: no two within a few pixels.
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_GT(std::hypot(labels[i].X - labels[i - 1].X, labels[i].Y - labels[i - 1].Y), 12.0);
}

INSTANTIATE_TEST_SUITE_P(Families, DiagramGeometry,
                         testing::Values(TOrderCase{"B9A", "gap", 9}, TOrderCase{"B7G", "gap", 7},
                                         TOrderCase{"Duodecar", "gap", 12}, TOrderCase{"Octal", "key", 8},
                                         TOrderCase{"UX4", "ux", 4}, TOrderCase{"UX7", "ux", 7},
                                         TOrderCase{"Rimlock", "circle", 8}, TOrderCase{"Nuvistor", "other", 12}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DiagramGeometry, InlineLeadsAreLabelledLeftToRight)
{
    // Each lead's label must lie more than 12 pixels right of the one before.
    const std::vector<TPoint> labels = LabelCentres({"SM5", "inline", 5});
    ASSERT_EQ(labels.size(), 5u);
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_GT(labels[i].X, labels[i - 1].X + 12);
}

TEST(DiagramGeometry, TopCapsAreDrawnAboveThePinCircle)
{
    const TBaseInfo base{"B9A", "gap", 9};
    const std::vector<TPoint> labels = LabelCentres(base);
    ASSERT_FALSE(labels.empty());
    // The smallest Y is the highest label on screen.
    double top = labels.front().Y;
    for (const auto& l : labels)
        top = std::min(top, l.Y);

    TBasingInfo plain = AllPins("B9A", 9, "Anode");
    // Slots 0 and 1 are the cap slots, reported as TC1 and TC2.
    for (std::size_t slot : {0u, 1u}) {
        TBasingInfo capped = plain;
        capped.Pins[slot] = "Grid 1";
        const TMonoPicture a = packwriter::DrawBasingDiagram(plain, base, Abbreviations);
        const TMonoPicture b = packwriter::DrawBasingDiagram(capped, base, Abbreviations);
        // From 12 pixels above the highest label down, a cap must change no pixel, so all of its
        // drawing lies higher up. The assertion stops at the first stray pixel instead of
        // reporting thousands.
        for (int y = int(top) - 12; y < a.Height; ++y)
            for (int x = 0; x < a.Width; ++x)
                ASSERT_EQ(a.Black(x, y), b.Black(x, y)) << "TC" << slot + 1 << " drew at " << x << "," << y;
        EXPECT_TRUE(DiffCentre(a, b)) << "TC" << slot + 1 << " is not drawn";
    }
    // Two caps side by side, neither drawn over the other: together they
    // spread well beyond either one alone.
    TBasingInfo one = plain, two = plain, both = plain;
    one.Pins[0] = both.Pins[0] = "Grid 1";
    two.Pins[1] = both.Pins[1] = "Grid 2";
    // Measures the width of ink above the line, from the leftmost to the rightmost black pixel. A
    // band with no ink gives -1 - Width, which cannot pass the comparisons below.
    auto spread = [&](const TBasingInfo& basing) {
        const TMonoPicture p = packwriter::DrawBasingDiagram(basing, base, Abbreviations);
        int left = p.Width, right = -1;
        for (int y = 0; y < int(top) - 12; ++y)
            for (int x = 0; x < p.Width; ++x)
                if (p.Black(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left;
    };
    // More than 40 pixels wider than either cap alone means the caps stand side by side, not on
    // top of each other.
    EXPECT_GT(spread(both), spread(one) + 40);
    EXPECT_GT(spread(both), spread(two) + 40);
}

TEST(DiagramGeometry, APinBeyondTheBaseCountIsStillLabelled)
{
    const TBaseInfo base{"B7G", "gap", 7};
    TBasingInfo basing = AllPins("B7G", 7, "Heater");
    const TMonoPicture seven = packwriter::DrawBasingDiagram(basing, base, Abbreviations);
    // Slot 10 is pin 9, beyond the 7 pins of B7G.
    basing.Pins[10] = "Anode"; // pin 9
    EXPECT_TRUE(DiffCentre(seven, packwriter::DrawBasingDiagram(basing, base, Abbreviations)));
}

TEST(DiagramGeometry, AnUnknownFunctionStillGetsALabel)
{
    const TBaseInfo base{"B9A", "gap", 9};
    // Filling 8 pins leaves slot 10, pin 9, empty until it is set below.
    TBasingInfo basing = AllPins("B9A", 8, "Heater");
    const TMonoPicture without = packwriter::DrawBasingDiagram(basing, base, Abbreviations);
    basing.Pins[10] = "Beam plates"; // pin 9, not among the abbreviations
    EXPECT_TRUE(DiffCentre(without, packwriter::DrawBasingDiagram(basing, base, Abbreviations)));
}

TEST(DiagramGeometry, CaptionNamesTheBasing)
{
    const TBaseInfo base{"B9A", "gap", 9};
    TBasingInfo a = AllPins("B9A", 9, "Anode"), b = a;
    // The name is far too long for the width, yet the change must still be drawn.
    b.Name = "Very-long-basing-name-that-does-not-fit-the-width-of-the-diagram";
    const auto centre =
        DiffCentre(packwriter::DrawBasingDiagram(a, base, Abbreviations), packwriter::DrawBasingDiagram(b, base, Abbreviations));
    ASSERT_TRUE(centre);
    // The changed pixels centre within 30 pixels of the bottom edge, so the caption is drawn under
    // the diagram.
    EXPECT_GT(centre->Y, packwriter::DiagramHeight - 30);
}

// ---- through the pack ---------------------------------------------------------

TEST(Pictures, EveryKindSurvivesThePackWriterAndReader)
{
    packwriter::TPackSource source = fixtures::SmallSource();
    // Clears the fixture's own pictures, so the pack holds only the pictures made here.
    source.Pictures.clear();
    const std::vector<TBaseInfo> bases = {{"B9A", "gap", 9},      {"Duodecar", "gap", 12}, {"Octal", "key", 8},
                                          {"Loctal", "key", 8},   {"UX7", "ux", 7},        {"Rimlock", "circle", 8},
                                          {"SM5", "inline", 5},   {"Nuvistor", "other", 12}};
    for (const auto& base : bases) {
        // Every pin gets a long label, and the cap slots get primed ones. This puts
        // multi-character labels into every kind of diagram.
        TBasingInfo basing = AllPins(base.Name, base.Pins, "Heater centre tap");
        basing.Name = base.Name + "-basing";
        basing.Pins[0] = "Anode (2)";
        basing.Pins[1] = "Grid 1 (1)";
        source.Pictures.push_back({base.Name, packwriter::DrawBasePicture(base)});
        source.Pictures.push_back({basing.Name, packwriter::DrawBasingDiagram(basing, base, Abbreviations)});
    }
    // Each picture goes through the writer and back through the reader, and must keep its size and
    // its exact bits.
    const auto db = fixtures::Load(packwriter::WritePack(source));
    for (const auto& picture : source.Pictures) {
        const auto decoded = db->DecodeBitmap(picture.Name);
        ASSERT_TRUE(decoded) << picture.Name;
        EXPECT_EQ(decoded->Width, picture.Picture.Width) << picture.Name;
        EXPECT_EQ(decoded->Height, picture.Picture.Height) << picture.Name;
        EXPECT_TRUE(decoded->Bits == picture.Picture.Bits) << picture.Name;
    }
}

// ---- drawn for the screen ------------------------------------------------------

// The pictures of the fixture's pack drawn again at a device pixel ratio:
// at 1 they are the packed pictures pixel for pixel, at 2 twice the size
// and finer than the packed picture blown up.
class ScreenPictures : public testing::Test {
protected:
    // Runs once for the whole suite. It reads the sources in TEST_DATA_DIR, lets AddPictures draw
    // the missing pictures with the Qt maker, then writes the pack and loads it back. Sources and
    // Db live in static pointers across the tests and are deleted in TearDownTestSuite.
    static void SetUpTestSuite()
    {
        Sources = new packwriter::TDatabaseSources(packwriter::ReadDatabaseSources(TEST_DATA_DIR));
        ASSERT_FALSE(Sources->HasErrors());
        std::vector<packwriter::TProblem> problems;
        packwriter::TQtPictureMaker maker;
        packwriter::AddPictures(*Sources, problems, maker);
        ASSERT_TRUE(problems.empty());
        // Db takes over the loaded database from the pointer Load returns.
        Db = fixtures::Load(packwriter::WritePack(Sources->Pack)).release();
    }
    static void TearDownTestSuite()
    {
        delete Db;
        delete Sources;
    }

    struct TCase {
        std::string Name; // the picture's name in the pack
        std::function<QImage(qreal)> Draw;
    };

    // Every drawn picture of the fixture: its bases and basings, less the
    // hand-made ones (they have nothing to draw from).
    static std::vector<TCase> Cases()
    {
        // A std::map keeps the bases in name order, and basings follow in the pack's order. That
        // fixes the order the first test below expects.
        std::map<std::string, TBaseInfo> bases;
        for (const auto& b : Sources->Bases)
            bases[b.Name] = TBaseInfo{b.Name, b.Layout, b.Pins};
        std::vector<TCase> cases;
        for (const auto& [name, base] : bases)
            if (!Sources->HandMadePictures.count(name))
                cases.push_back({name, [base](qreal r) { return packwriter::DrawBaseImage(base, r); }});
        for (const auto& b : Sources->Pack.Basings) {
            if (Sources->HandMadePictures.count(b.Name))
                continue;
            const TBasingInfo basing{b.Name, b.Base, b.Pins};
            // A basing whose base is not among the sources is drawn with the "other" layout and
            // zero pins.
            const TBaseInfo base = bases.count(b.Base) ? bases[b.Base] : TBaseInfo{b.Base, "other", 0};
            // basing and base are captured by value. Sources is a static member, so the lambda
            // reaches it without a capture.
            cases.push_back({b.Name, [basing, base](qreal r) {
                                 return packwriter::DrawBasingImage(basing, base, Sources->Abbreviations, r);
                             }});
        }
        return cases;
    }

    // A grey value below 128 counts as ink, the same threshold DifferingPixels uses.
    static bool Ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

    static inline packwriter::TDatabaseSources* Sources = nullptr;
    static inline datapack::TDatabase* Db = nullptr;
};

TEST_F(ScreenPictures, TheFixtureHasDrawnAndHandMadePictures)
{
    // Octal is hand-made in the fixture, so Cases leaves it out.
    EXPECT_TRUE(Sources->HandMadePictures.count("Octal"));
    std::vector<std::string> names;
    for (const auto& c : Cases())
        names.push_back(c.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"B9A", "9A", "7AC", "6F, capped"}));
}

TEST_F(ScreenPictures, AtRatioOneTheDrawingIsThePackedPicture)
{
    for (const auto& c : Cases()) {
        const auto packed = Db->DecodeBitmap(c.Name);
        ASSERT_TRUE(packed) << c.Name;
        const QImage drawn = c.Draw(1);
        // At ratio 1 the image must have the packed picture's size and, under the same ink
        // threshold, every one of its pixels.
        ASSERT_EQ(drawn.size(), QSize(packed->Width, packed->Height)) << c.Name;
        EXPECT_EQ(drawn.devicePixelRatio(), 1.0) << c.Name;
        int differing = 0;
        for (int y = 0; y < packed->Height; ++y)
            for (int x = 0; x < packed->Width; ++x)
                differing += Ink(drawn, x, y) != packed->Black(x, y);
        EXPECT_EQ(differing, 0) << c.Name;
    }
}

TEST_F(ScreenPictures, AtRatioTwoTheDrawingIsFinerThanTheBlownUpPicture)
{
    for (const auto& c : Cases()) {
        const auto packed = Db->DecodeBitmap(c.Name);
        ASSERT_TRUE(packed) << c.Name;
        const QImage drawn = c.Draw(2);
        ASSERT_EQ(drawn.size(), QSize(2 * packed->Width, 2 * packed->Height)) << c.Name;
        EXPECT_EQ(drawn.devicePixelRatio(), 2.0) << c.Name;
        // Each 2 x 2 block of the nearest-neighbour copy is one colour; a
        // finer drawing splits some blocks.
        auto blockInk = [&](int x, int y) {
            // Counts the ink pixels, 0 to 4, in the 2 × 2 block that covers packed pixel (x, y).
            return Ink(drawn, 2 * x, 2 * y) + Ink(drawn, 2 * x + 1, 2 * y) + Ink(drawn, 2 * x, 2 * y + 1) +
                   Ink(drawn, 2 * x + 1, 2 * y + 1);
        };
        // Yet it is the same picture: ink of either lies within a pixel of
        // ink of the other (glyphs hinted at the finer size may move by one).
        auto near = [&](int x, int y, auto&& inked) {
            // True when `inked` holds at (x, y) or at any of its eight neighbours inside the
            // packed grid.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < packed->Width && y + dy < packed->Height &&
                        inked(x + dx, y + dy))
                        return true;
            return false;
        };
        int split = 0, packedInk = 0, packedNear = 0, drawnInk = 0, drawnNear = 0;
        for (int y = 0; y < packed->Height; ++y)
            for (int x = 0; x < packed->Width; ++x) {
                const int ink = blockInk(x, y);
                // Only blocks with 1 to 3 ink pixels count as split. A nearest-neighbour copy has
                // none of them, so one split block shows a finer drawing.
                split += ink != 0 && ink != 4;
                if (packed->Black(x, y)) {
                    ++packedInk;
                    packedNear += near(x, y, [&](int u, int v) { return blockInk(u, v) > 0; });
                }
                if (ink > 0) {
                    ++drawnInk;
                    drawnNear += near(x, y, [&](int u, int v) { return packed->Black(u, v); });
                }
            }
        EXPECT_GT(split, 0) << c.Name;
        ASSERT_GT(packedInk, 0) << c.Name;
        // At least 98 in 100 pass each way. With 500 packed ink pixels, at least 490 must have
        // drawn ink within one pixel.
        EXPECT_GE(packedNear * 100, packedInk * 98) << c.Name << ": " << packedNear << " of " << packedInk;
        EXPECT_GE(drawnNear * 100, drawnInk * 98) << c.Name << ": " << drawnNear << " of " << drawnInk;
    }
}

// ---- drawn from the sources the pack carries -------------------------------------

// Black pixels of a drawing at ratio 1 that differ from a packed picture;
// -1 when the sizes differ.
int DifferingPixels(const QImage& drawn, const TMonoPicture& packed)
{
    // A size mismatch returns -1, which never equals the 0 the tests expect.
    if (drawn.size() != QSize(packed.Width, packed.Height))
        return -1;
    int differing = 0;
    for (int y = 0; y < packed.Height; ++y)
        for (int x = 0; x < packed.Width; ++x)
            differing += (qGray(drawn.pixel(x, y)) < 128) != packed.Black(x, y);
    return differing;
}

// Every picture drawn from the sources a pack carries, by name.
std::map<std::string, QImage> DrawFromPack(const datapack::TPictureSources& sources, qreal ratio)
{
    // The map keeps names sorted, so the names collected from it below come out sorted.
    std::map<std::string, QImage> drawn;
    // DrawnBase and BaseOf are dereferenced unchecked, so the pack must supply a base for every
    // listed drawn base and every basing.
    for (const auto& name : sources.DrawnBases)
        drawn[name] = packwriter::DrawBaseImage(*sources.DrawnBase(name), ratio);
    for (const auto& [name, basing] : sources.Basings)
        drawn[name] = packwriter::DrawBasingImage(basing, *sources.BaseOf(basing), sources.Abbreviations, ratio);
    return drawn;
}

// The pack carries what its drawn pictures were drawn from, and nothing for
// a hand-made one: drawn again from the pack alone, each is its packed picture.
TEST_F(ScreenPictures, ThePackCarriesTheSourcesOfItsDrawnPictures)
{
    const auto& sources = Db->Extension.PictureSources;
    std::vector<std::string> expected, carried;
    for (const auto& c : Cases())
        expected.push_back(c.Name);
    const auto drawn = DrawFromPack(sources, 1);
    for (const auto& [name, image] : drawn) {
        carried.push_back(name);
        const auto packed = Db->DecodeBitmap(name);
        ASSERT_TRUE(packed) << name;
        EXPECT_EQ(DifferingPixels(image, *packed), 0) << name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(carried, expected);
    // Octal is hand-made, so the pack carries nothing to draw it from. Its base entry is still
    // there for the 6F diagram.
    EXPECT_EQ(sources.DrawnBase("Octal"), nullptr); // hand-made
    EXPECT_NE(sources.Bases.count("Octal"), 0u);    // yet the 6F diagram's pins stand where Octal puts them
    EXPECT_EQ(sources.Abbreviations, Sources->Abbreviations);
}

// The program's own pack: every base and basing picture, drawn at ratio 1
// from the sources in the pack, is the packed picture pixel for pixel.
TEST(RealPack, EveryPictureDrawnFromThePackIsThePackedPicture)
{
    std::ifstream in(REAL_PACK_FILE, std::ios::binary);
    ASSERT_TRUE(in) << REAL_PACK_FILE;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto db = fixtures::Load(bytes);
    const auto& sources = db->Extension.PictureSources;
    // More than 500 basings makes sure this is the program's own pack and not the small fixture.
    ASSERT_GT(sources.Basings.size(), 500u);
    const auto drawn = DrawFromPack(sources, 1);
    // data/ has no hand-made pictures: every base a basing uses and every
    // basing is drawn.
    EXPECT_EQ(drawn.size(), sources.Basings.size() + sources.DrawnBases.size());
    EXPECT_EQ(sources.DrawnBases.size(), sources.Bases.size());
    int wrong = 0;
    for (const auto& [name, image] : drawn) {
        const auto packed = db->DecodeBitmap(name);
        ASSERT_TRUE(packed) << name;
        const int differing = DifferingPixels(image, *packed);
        EXPECT_EQ(differing, 0) << name;
        // Counts whole pictures, not pixels, for a one-line summary at the end.
        wrong += differing != 0;
    }
    EXPECT_EQ(wrong, 0);
}

// ---- labels of functions the table lacks --------------------------------------

TEST(Pictures, FallbackAbbreviations)
{
    // Only three functions are known, so every case below needs a fallback label.
    const std::map<std::string, std::string> known = {{"Anode", "a"}, {"Grid 1", "g1"}, {"Grid 2", "g2"}};
    // The cases cover a number in the name, several words, a bracketed count, a bracketed word,
    // surrounding spaces, and an empty name, whose label is "?".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Grid 4", "g4"},           {"Beam plates", "bp"},   {"Heater centre tap", "hct"},
        {"Anode (3)", "a'''"},      {"Grid 1 (2)", "g''"},   {"Grid 2 (tetrode)", "g2t"},
        {"Deflector (12)", "d12"},  {"", "?"},               {"  Shell  ", "s"},
        {"Focusing electrode A", "fea"},
    };
    for (const auto& [function, label] : cases)
        EXPECT_EQ(packwriter::FallbackAbbreviation(function, known), label) << function;
}

// ---- hand-made pictures ---------------------------------------------------------

class HandMade : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own folder, named after the test and removed in TearDown.
        Dir = std::filesystem::temp_directory_path() /
              ("pictures-test-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (Dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path Dir;
};

TEST_F(HandMade, PbmGivesItsBitsExactly)
{
    // A plain-text P1 file with a comment line. Ten pixels per row do not fill whole bytes.
    const TMonoPicture p = packwriter::LoadPictureFile(Write("9A.pbm", "P1\n# a comment\n10 2\n1 0 0 0 0 0 0 0 0 1\n0 1 1 0 0 0 0 0 1 0\n"));
    ASSERT_EQ(p.Width, 10);
    ASSERT_EQ(p.Height, 2);
    const std::vector<std::uint8_t> expected = {0x80, 0x40, 0x60, 0x80};
    EXPECT_EQ(p.Bits, expected);
}

TEST_F(HandMade, BinaryPbmWithAnyExtension)
{
    // A binary P4 file with an unusual extension, so the loader must go by the content.
    const std::string p4 = std::string("P4\n9 1\n") + char(0xAA) + char(0x80);
    const TMonoPicture p = packwriter::LoadPictureFile(Write("B9A.picture", p4));
    ASSERT_EQ(p.Width, 9);
    EXPECT_EQ(p.Bits, (std::vector<std::uint8_t>{0xAA, 0x80}));
}

TEST_F(HandMade, PngGreysAndTransparencyAreSeenOverWhitePaper)
{
    // ARGB keeps transparency in the saved PNG.
    QImage image(6, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 255));       // black
    image.setPixel(1, 0, qRgba(100, 100, 100, 255)); // dark grey: ink
    image.setPixel(2, 0, qRgba(200, 200, 200, 255)); // light grey: paper
    image.setPixel(3, 0, qRgba(0, 0, 0, 0));         // transparent: paper
    image.setPixel(4, 0, qRgba(255, 0, 0, 255));     // red reads dark
    image.setPixel(5, 0, qRgba(0, 0, 0, 60));        // faint: paper
    const std::string path = (Dir / "8BD.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    const TMonoPicture p = packwriter::LoadPictureFile(path);
    ASSERT_EQ(p.Width, 6);
    // Only the black, dark grey and red pixels count as ink, and the single row fits in one byte.
    EXPECT_EQ(p.Bits, (std::vector<std::uint8_t>{0xC8}));
}

TEST_F(HandMade, AnUnreadableFileNamesItselfAndTheReason)
{
    // An empty file, plain text, a PNG cut off inside its header, and a PBM with a negative width.
    // A missing file is added below.
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"empty.png", ""},
        {"text.png", "not a picture at all\n"},
        {"truncated.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10", 20)},
        {"badsize.pbm", "P1\n-4 2\n1 0\n"},
    };
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : broken)
        paths.push_back(Write(name, bytes));
    paths.push_back((Dir / "missing.png").string());
    for (const auto& path : paths) {
        try {
            packwriter::LoadPictureFile(path);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << path << " was read";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // rfind with position 0 returns 0 only when the message begins with the path followed
            // by ": ".
            EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
            // More than 30 characters past the path, so the message states an actual reason.
            EXPECT_GT(message.size(), path.size() + 30) << "no reason given: " << message;
        }
    }
}

} // namespace

// Started with PICTURES_CHILD_OUT set, the program is the drawing child of
// FontconfigSettingsDoNotChangeThePixels and runs no tests.
int main(int argc, char** argv)
{
    // Checked before InitGoogleTest, so the child neither reads test flags nor runs any test. Its
    // exit code is 0 on success and 1 otherwise.
    if (const char* out = std::getenv("PICTURES_CHILD_OUT"))
        return DrawIntoFile(out) ? 0 : 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
