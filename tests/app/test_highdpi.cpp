// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a screen of device pixel ratio 2 (this program runs
// with QT_SCALE_FACTOR=2): the advertisement strip and the window icon are
// drawn for it, not blown up from the pictures of ratio 1.
#include "AppTestSupport.h"

#include "app/Program.h"
#include "app/fAbout.h"
#include "app/fRuzeDo.h"
#include "app/fStartup.h"
#include "tubeview/fTubedata.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QStandardPaths>
#include <QtTest>

class TestHighDpi : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void advertIsDrawnForTheScreen();
    void windowIconHasTwiceTheDesignedPixels();
    void splashAndAboutShowTheProgramPictureDrawnForTheScreen();
    void aPackWithoutPictureSourcesShowsItsPackedPictures();

private:
    std::vector<std::uint8_t> Pack;
    std::unique_ptr<TRuzeDoProgram> Program;
    TfrmRuzeDo* Main = nullptr;
    int Activations = 0;
};

void TestHighDpi::init()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(qApp->devicePixelRatio() == 2, "run with QT_SCALE_FACTOR=2");
    Pack = packwriter::WritePack(fixtures::SmallSource());
    apptest::CountStep("painted", Activations);
    Program = std::make_unique<TRuzeDoProgram>(Pack);
    Main = Program->frmRuzeDo.get();
    apptest::ShowMainWindow(Main, Activations);
}

void TestHighDpi::cleanup()
{
    TfrmRuzeDo::ActivationTrace = nullptr;
    Main = nullptr;
    Program.reset();
}

// Twice the pixels in the designed 370 x 40, and finer than the strip of
// ratio 1 scaled up, whose 2 x 2 blocks would be one colour each.
void TestHighDpi::advertIsDrawnForTheScreen()
{
    const QPixmap shown = Main->imgAdvert->pixmap();
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    QCOMPARE(shown.size(), QSize(740, 80));
    QCOMPARE(Main->imgAdvert->size(), QSize(370, 40));

    const QImage fine = shown.toImage();
    int unlikeNeighbours = 0;
    for (int y = 0; y < 80; y += 2)
        for (int x = 0; x < 740; x += 2)
            unlikeNeighbours += fine.pixel(x, y) != fine.pixel(x + 1, y) || fine.pixel(x, y) != fine.pixel(x, y + 1);
    QVERIFY2(unlikeNeighbours > 500, qPrintable(QString::number(unlikeNeighbours)));
}

void TestHighDpi::windowIconHasTwiceTheDesignedPixels()
{
    SetUpApplication();
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
    // The picture drawn at 256 pixels, not the 128-pixel one scaled up.
    const QImage shown = icon.pixmap(QSize(128, 128), 2.0).toImage();
    QCOMPARE(shown.size(), QSize(256, 256));
    const QImage drawn = QImage(QStringLiteral(":/art/ruzedo@2x.png")).convertToFormat(shown.format());
    QCOMPARE(shown, drawn);
}

// The splash and the About box: the picture of 260 x 195 designed pixels
// drawn at twice the pixels, the very file drawn for ratio 2.
void TestHighDpi::splashAndAboutShowTheProgramPictureDrawnForTheScreen()
{
    const QImage drawn = QImage(QStringLiteral(":/art/program@2x.png"));
    QCOMPARE(drawn.size(), QSize(520, 390));
    TfrmRuzeDoAbout about(Program->frmRuzeDoStartup->Picture());
    for (QWidget* window : {static_cast<QWidget*>(Program->frmRuzeDoStartup.get()), static_cast<QWidget*>(&about)}) {
        auto* image = window->findChild<QLabel*>(QStringLiteral("Image1"));
        QVERIFY(image != nullptr);
        const QPixmap shown = image->pixmap();
        QCOMPARE(shown.devicePixelRatio(), 2.0);
        QCOMPARE(shown.toImage().convertToFormat(drawn.format()), drawn);
        QCOMPARE(image->size(), QSize(260, 195));
    }
}

// The small pack carries no picture sources: the Pinout tab shows what the
// pack holds, as it always did (the drawn pictures: tubeview's tests).
void TestHighDpi::aPackWithoutPictureSourcesShowsItsPackedPictures()
{
    Main->TubeFrame->ShowDesignator(QStringLiteral("ECC83"));
    const QImage base = Main->TubeFrame->PinoutPicture;
    QCOMPARE(base.size(), QSize(6, 5));
    QCOMPARE(base.devicePixelRatio(), 1.0);
    QCOMPARE(Main->TubeFrame->SchematicPicture.devicePixelRatio(), 1.0);
}

QTEST_MAIN(TestHighDpi)
#include "test_highdpi.moc"
