// SPDX-License-Identifier: GPL-3.0-or-later
// The Pinout tab's pictures on the program's own pack: drawn for the screen
// from the picture sources the pack carries, at the window's device pixel
// ratio and the diagram at the size of its panel; the packed pictures where
// the pack has no sources. Runs twice: at scale 1 and at QT_SCALE_FACTOR=2.
#include "PackFixtures.h"

#include "packwriter/qtpictures/Pictures.h"
#include "tubeview/fTubedata.h"
#include "tubeview/tabs/PinoutTab.h"
#include "tests/WidgetLookup.h"
#include "platform/Messages.h"
#include "platform/UserSettings.h"

#include <QFrame>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

using tubeview::TPinoutTab;

namespace {

constexpr char Tube[] = "6L6GC"; // 7AC on the octal base

QImage Packed(const datapack::TDatabase& db, const std::string& name)
{
    const auto picture = db.DecodeBitmap(name);
    QImage image(picture->Width, picture->Height, QImage::Format_RGB32);
    for (int y = 0; y < picture->Height; ++y)
        for (int x = 0; x < picture->Width; ++x)
            image.setPixel(x, y, picture->Black(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

bool SamePixels(const QImage& a, const QImage& b)
{
    return a.size() == b.size() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestPinoutPictures : public QObject {
    Q_OBJECT

    std::unique_ptr<datapack::TDatabase> Db, Plain;
    std::unique_ptr<TframeTubedata> Frame;
    QStringList Boxes;

    TPinoutTab* Tab() const { return widgettest::Child<TPinoutTab>(Frame.get(), "tabPinout"); }
    QFrame* Panel() const { return widgettest::Child<QFrame>(Frame.get(), "pnlPinoutRight"); }
    QLabel* Schematic() const { return widgettest::Child<QLabel>(Frame.get(), "imgSchematic"); }
    qreal Ratio() const { return Frame->devicePixelRatioF(); }

    void Show(datapack::TDatabase& db, QSize size)
    {
        Frame = std::make_unique<TframeTubedata>(db);
        Frame->AddListColumns();
        Frame->resize(size);
        Frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
        Frame->ShowDesignator(QString::fromLatin1(Tube));
        QVERIFY(Boxes.isEmpty());
    }

    // The scale the diagram's panel has room for, in quarter steps, at least 1.
    qreal PanelScale() const
    {
        const QRect room = Panel()->contentsRect();
        const qreal fit = std::min(room.width() / 300.0, room.height() / 280.0);
        return std::max(1.0, std::floor(fit * 4) / 4);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(ruzedo::usersettings::Reset());
        ruzedo::SetMessageHook([this](ruzedo::TBoxKind, const QString&, const QString& text) { Boxes << text; });
        std::ifstream in(REAL_PACK_FILE, std::ios::binary);
        QVERIFY(in.good());
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Db = fixtures::Load(bytes);
        QVERIFY(Db->Extension.PictureSources.DrawnBasing("7AC") != nullptr);
        // What a reader sees of a pack without the section.
        Plain = fixtures::Load(bytes);
        Plain->Extension.PictureSources = {};
    }

    void cleanup() { Frame.reset(); }

    // At the designed size the diagram keeps its designed 300 x 280; the
    // pixels are the screen's, and at ratio 1 those of the pack.
    void atTheDesignedSizeThePicturesHaveTheScreensPixels()
    {
        Show(*Db, QSize(616, 414));
        QCOMPARE(PanelScale(), 1.0);
        const QImage base = Tab()->PinoutPicture(), diagram = Tab()->SchematicPicture();
        QCOMPARE(base.devicePixelRatio(), Ratio());
        QCOMPARE(base.size(), QSize(120, 120) * Ratio());
        QCOMPARE(diagram.devicePixelRatio(), Ratio());
        QCOMPARE(diagram.size(), QSize(300, 280) * Ratio());
        QCOMPARE(Schematic()->pixmap().devicePixelRatio(), Ratio());
        QCOMPARE(Schematic()->pixmap().size(), QSize(300, 280) * Ratio());
        QCOMPARE(Schematic()->size(), QSize(300, 280));
        if (Ratio() == 1) {
            QVERIFY(SamePixels(base, Packed(*Db, "Octal")));
            QVERIFY(SamePixels(diagram, Packed(*Db, "7AC")));
        } else { // drawn, not blown up
            const auto& sources = Db->Extension.PictureSources;
            QVERIFY(SamePixels(base, packwriter::DrawBaseImage(*sources.DrawnBase("Octal"), Ratio())));
        }
    }

    // A larger window draws a larger diagram, its aspect kept, centred on
    // its panel; the base picture keeps its box.
    void aLargerWindowDrawsALargerDiagram()
    {
        Show(*Db, QSize(1500, 950));
        const qreal scale = PanelScale();
        QVERIFY2(scale >= 1.75, qPrintable(QString::number(scale)));
        const QImage diagram = Tab()->SchematicPicture();
        QCOMPARE(diagram.devicePixelRatio(), Ratio());
        const auto& sources = Db->Extension.PictureSources;
        const auto& basing = *sources.DrawnBasing("7AC");
        const QImage drawn = packwriter::DrawBasingImage(basing, *sources.BaseOf(basing), sources.Abbreviations,
                                                         Ratio() * scale);
        QVERIFY(SamePixels(diagram, drawn));
        const QSize shown = Schematic()->size();
        QCOMPARE(shown, QSize(int(std::ceil(300 * scale)), int(std::ceil(280 * scale))));
        QVERIFY(Panel()->rect().contains(Schematic()->geometry()));
        QVERIFY(std::abs(Schematic()->geometry().center().x() - Panel()->rect().center().x()) <= 1);
        QCOMPARE(Tab()->PinoutPicture().size(), QSize(120, 120) * Ratio());

        // Back to the designed size: the designed diagram again.
        Frame->resize(616, 414);
        QTest::qWait(20);
        QCOMPARE(Tab()->SchematicPicture().size(), QSize(300, 280) * Ratio());
        QCOMPARE(Schematic()->size(), QSize(300, 280));
    }

    // Without picture sources: the packed pictures, whatever the ratio and
    // the room.
    void withoutSourcesThePackedPicturesAreShown()
    {
        Show(*Plain, QSize(1500, 950));
        QVERIFY(SamePixels(Tab()->PinoutPicture(), Packed(*Plain, "Octal")));
        QVERIFY(SamePixels(Tab()->SchematicPicture(), Packed(*Plain, "7AC")));
        QCOMPARE(Schematic()->size(), QSize(300, 280));
    }
};

QTEST_MAIN(TestPinoutPictures)
#include "test_pinout_pictures.moc"
