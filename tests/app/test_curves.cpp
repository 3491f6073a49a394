// SPDX-License-Identifier: GPL-3.0-or-later
// The "Curves and load line" window, offscreen, on a small pack with three
// models (a triode, a pentode, an approximate one) and a type without one:
// the operating point a cathode resistor sets, a drag along the load line,
// the dissipation warning, a bad typed value, what it remembers, the
// exports, and how the shell opens it (Ctrl+G, the Short data tab's link)
// and keeps it on the tube shown. Also run at scale 2.
#include "AppTestSupport.h"

#include "tests/WidgetLookup.h"

#include "app/Program.h"
#include "app/fRuzeDo.h"
#include "platform/Files.h"
#include "tubeview/CurvePlot.h"
#include "tubeview/fCurves.h"
#include "tubeview/fTubedata.h"
#include "tubeview/tabs/ValueListTab.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using widgettest::Child;
using tubeview::TBiasKind;
using tubeview::TLoadKind;

namespace {

datapack::TTubeModel Koren(const char* designator, bool pentode, double worst)
{
    datapack::TTubeModel m;
    m.Designator = designator;
    m.Family = pentode ? datapack::TModelFamily::KorenPentode : datapack::TModelFamily::KorenTriode;
    m.Pentode = pentode;
    m.WorstErrorPct = worst;
    m.Points = 1;
    m.OriginText = "test parameters";
    if (pentode) {
        m.Mu = 11.52, m.Ex = 1.35, m.Kg1 = 608.9, m.Kg2 = 4500, m.Kp = 41.16, m.Kvb = 30.1;
    } else {
        m.Mu = 100, m.Ex = 1.4, m.Kg1 = 1060, m.Kp = 600, m.Kvb = 300;
    }
    return m;
}

// 12AX7 (a triode with its ratings and a published point), EL34 (a
// pentode), 6J7 (a model that misses its point by 34 %), EZ80 (no model).
std::vector<std::uint8_t> CurvesPack()
{
    packwriter::TPackSource s;
    for (const char* d : {"12AX7", "EL34", "6J7", "EZ80"})
        s.Designators.push_back({d, -1});
    s.RatingHeadings = {"VaMax", "PaMax"};
    s.Ratings = {{"12AX7", {"330", "1"}}, {"EL34", {"800", "25"}}, {"6J7", {"300", "0.75"}}};
    s.ShortHeadings = {"Va", "Vg1", "Vg2", "Ia", "Ra", "S"}; // the frame computes Mu from Ra and S
    s.ShortData = {{"12AX7", {"250", "-2", "", "1.2"}}, {"EL34", {"250", "-13.5", "250", "100"}},
                   {"6J7", {"250", "-3", "100", "2"}}};
    s.Models = {Koren("12AX7", false, 8), Koren("EL34", true, 1)};
    datapack::TTubeModel rough;
    rough.Designator = "6J7";
    rough.Family = datapack::TModelFamily::Power32;
    rough.Origin = datapack::TModelOrigin::OnePoint;
    rough.Pentode = true;
    rough.Mu = 20, rough.Kvb = 20, rough.K = 0.000707;
    rough.WorstErrorPct = 34;
    rough.Points = 1;
    s.Models.push_back(rough);
    return packwriter::WritePack(s);
}

tubeview::TStageSetup Stage(TLoadKind kind, double bplus, double load, TBiasKind bias, double biasValue)
{
    tubeview::TStageSetup setup;
    setup.Kind = kind;
    setup.BPlus = bplus;
    setup.LoadOhm = load;
    setup.Bias = bias;
    if (bias == TBiasKind::Cathode)
        setup.RkOhm = biasValue;
    else
        setup.FixedVg1 = biasValue;
    return setup;
}

} // namespace

class TestCurves : public QObject {
    Q_OBJECT

    std::vector<std::uint8_t> Pack;
    std::unique_ptr<datapack::TDatabase> Db;

    // A window on the tube, shown at a fixed size.
    std::unique_ptr<TfrmCurves> Open(const char* tube)
    {
        auto w = std::make_unique<TfrmCurves>(*Db);
        w->resize(1000, 680);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qWarning("the window did not show");
        w->ShowDesignator(QString::fromLatin1(tube));
        return w;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Pack = CurvesPack();
        Db = fixtures::Load(Pack);
    }
    void cleanup() { ruzedo::SetSaveFileHook(nullptr); }

    void cathodeResistorSetsThePoint_data();
    void cathodeResistorSetsThePoint();
    void dragMovesThePointAlongTheLoadLine();
    void dissipationWarning_data();
    void dissipationWarning();
    void typedPointAndScreenVoltage();
    void noModelSaysSoAndShowsNothing();
    void approximateModelIsMarked();
    void badTypedValueIsRefusedAndKept();
    void parseValue_data();
    void parseValue();
    void remembersTheLoad();
    void exports_data();
    void exports();
    void plotIsDrawnAtTheScreensRatio();
    void shellOpensAndFollows();
};

void TestCurves::cathodeResistorSetsThePoint_data()
{
    QTest::addColumn<QString>("tube");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("bplus");
    QTest::addColumn<double>("load");
    QTest::addColumn<double>("rk");
    QTest::newRow("12AX7, 300 V, 100k, 1.5k") << "12AX7" << int(TLoadKind::Resistive) << 300.0 << 100e3 << 1500.0;
    QTest::newRow("12AX7, 250 V, 220k, 2.7k") << "12AX7" << int(TLoadKind::Resistive) << 250.0 << 220e3 << 2700.0;
    QTest::newRow("EL34 with a transformer") << "EL34" << int(TLoadKind::Transformer) << 300.0 << 3000.0 << 470.0;
    QTest::newRow("EL34 pair, shared resistor") << "EL34" << int(TLoadKind::PushPull) << 450.0 << 3400.0 << 250.0;
}

void TestCurves::cathodeResistorSetsThePoint()
{
    QFETCH(QString, tube);
    QFETCH(int, kind);
    QFETCH(double, bplus);
    QFETCH(double, load);
    QFETCH(double, rk);
    apptest::TBoxRecorder boxes;
    auto w = Open(qPrintable(tube));
    w->SetStageSetup(Stage(TLoadKind(kind), bplus, load, TBiasKind::Cathode, rk));
    const auto& p = w->OperatingPoint();
    QVERIFY(p.Found);
    // The resistor's drop is the bias: Vg1 = -Ia Rk (a pair's current
    // through the resistor they share).
    const double tubes = TLoadKind(kind) == TLoadKind::PushPull ? 2 : 1;
    QVERIFY2(std::abs(p.Vg1 + tubes * p.IaMa * rk / 1000) < 0.01 * std::abs(p.Vg1) + 1e-3,
             qPrintable(QString::number(p.Vg1)));
    // On the load line: a resistor drops Ia R from B+; a transformer's
    // anode rests at B+.
    const double va = TLoadKind(kind) == TLoadKind::Resistive ? bplus - p.IaMa * load / 1000 : bplus;
    QVERIFY2(std::abs(p.Va - va) < 0.005 * bplus, qPrintable(QString::number(p.Va)));
    // The plot's point is the figures' point, on the drawn load line.
    QVERIFY(w->Plot()->Point());
    QCOMPARE(w->Plot()->Point()->x(), p.Va);
    QVERIFY(w->Plot()->HasCurves());
    // The figures say it.
    QVERIFY(w->labPoint->text().startsWith(QStringLiteral("Va ")));
    QVERIFY(w->labPoint->text().contains(QStringLiteral(" mA")));
    QVERIFY(!w->labGain->text().isEmpty());
    QVERIFY(!w->labDistortion->text().isEmpty());
    QVERIFY(boxes.Boxes.empty());
}

void TestCurves::dragMovesThePointAlongTheLoadLine()
{
    auto w = Open("12AX7");
    w->SetStageSetup(Stage(TLoadKind::Resistive, 300, 100e3, TBiasKind::Cathode, 1500));
    TCurvePlot* plot = w->Plot();
    const auto before = w->OperatingPoint();
    const QPoint at = plot->ToPixel(before.Va, before.IaMa).toPoint();

    // A press away from the point takes nothing.
    QTest::mousePress(plot, Qt::LeftButton, {}, at + QPoint(60, -60));
    QTest::mouseMove(plot, at + QPoint(120, -60));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, at + QPoint(120, -60));
    QCOMPARE(w->OperatingPoint().Va, before.Va);

    // Taken, the point follows the cursor's Va along the line, whatever its
    // height, and the figures follow while the button is down.
    const QString textBefore = w->labPoint->text();
    QTest::mousePress(plot, Qt::LeftButton, {}, at + QPoint(2, 1));
    QVERIFY(plot->Dragging());
    const QPoint to = plot->ToPixel(before.Va + 40, 0).toPoint() + QPoint(0, -100);
    QTest::mouseMove(plot, to);
    const auto moved = w->OperatingPoint();
    QVERIFY(moved.Found);
    QVERIFY2(std::abs(moved.Va - (before.Va + 40)) < 2, qPrintable(QString::number(moved.Va)));
    QVERIFY2(std::abs(moved.IaMa - (300 - moved.Va) / 100) < 0.01, qPrintable(QString::number(moved.IaMa)));
    QVERIFY(moved.Vg1 < before.Vg1); // further right: more negative bias
    QVERIFY(w->labPoint->text() != textBefore);
    // The bias fields say what gives this point, and the bias line meets it.
    const double rk = -moved.Vg1 / moved.IaMa * 1000;
    QCOMPARE(w->StageSetup().RkOhm, rk);
    QCOMPARE(w->StageSetup().BPlus, 300.0); // the resistor's line stays
    QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    QVERIFY(!plot->Dragging());

    // Dragged past the line's end at cut-off, the point stays on the line.
    QTest::mousePress(plot, Qt::LeftButton, {}, plot->ToPixel(moved.Va, moved.IaMa).toPoint());
    QTest::mouseMove(plot, plot->ToPixel(plot->VaEnd(), 0).toPoint());
    QTest::mouseRelease(plot, Qt::LeftButton, {}, plot->ToPixel(plot->VaEnd(), 0).toPoint());
    QVERIFY(w->OperatingPoint().Va <= 300.001);
    QVERIFY(w->OperatingPoint().Found);

    // A transformer's line runs through its point at rest: dragged along
    // it, the rest voltage follows and the line stays where it was.
    w->SetStageSetup(Stage(TLoadKind::Transformer, 250, 20e3, TBiasKind::Fixed, -1));
    const auto rest = w->OperatingPoint();
    QVERIFY(rest.Found);
    QTest::mousePress(plot, Qt::LeftButton, {}, plot->ToPixel(rest.Va, rest.IaMa).toPoint());
    QTest::mouseMove(plot, plot->ToPixel(rest.Va - 30, 0).toPoint());
    QTest::mouseRelease(plot, Qt::LeftButton, {}, plot->ToPixel(rest.Va - 30, 0).toPoint());
    const auto along = w->OperatingPoint();
    QVERIFY2(std::abs(along.Va - (rest.Va - 30)) < 2, qPrintable(QString::number(along.Va)));
    const double onLine = rest.IaMa + (rest.Va - along.Va) / 20;
    QVERIFY2(std::abs(along.IaMa - onLine) < 0.01 * onLine, qPrintable(QString::number(along.IaMa)));
    QCOMPARE(w->StageSetup().BPlus, along.Va);
    QCOMPARE(w->StageSetup().FixedVg1, along.Vg1);
}

void TestCurves::dissipationWarning_data()
{
    QTest::addColumn<QString>("tube");
    QTest::addColumn<double>("bplus");
    QTest::addColumn<double>("fixedVg1");
    QTest::addColumn<bool>("over");
    QTest::newRow("EL34 at 350 V, -20 V: within") << "EL34" << 350.0 << -20.0 << false;
    QTest::newRow("EL34 at 450 V, -5 V: over") << "EL34" << 450.0 << -5.0 << true;
    QTest::newRow("12AX7 at 300 V, 0 V: over") << "12AX7" << 300.0 << 0.0 << true;
}

void TestCurves::dissipationWarning()
{
    QFETCH(QString, tube);
    QFETCH(double, bplus);
    QFETCH(double, fixedVg1);
    QFETCH(bool, over);
    auto w = Open(qPrintable(tube));
    w->SetStageSetup(Stage(TLoadKind::Transformer, bplus, 3000, TBiasKind::Fixed, fixedVg1));
    const auto& p = w->OperatingPoint();
    QVERIFY(p.Found);
    QCOMPARE(p.PaPercent > 100, over);
    QCOMPARE(w->labWarning->isVisible(), over);
    QVERIFY(w->labDissipation->text().contains(QStringLiteral("% of Pa max")));
    if (over)
        QVERIFY(w->labWarning->text().contains(QString::number(std::lround(p.PaPercent)) + QStringLiteral(" %")));
}

void TestCurves::typedPointAndScreenVoltage()
{
    auto w = Open("EL34");
    w->SetStageSetup(Stage(TLoadKind::Transformer, 350, 3000, TBiasKind::Fixed, -25));
    // The data sheet's screen voltage at first; another one redraws the curves.
    QCOMPARE(w->edtVg2->text(), QStringLiteral("250"));
    QVERIFY(w->edtVg2->isVisible());
    const double iaAt250 = w->OperatingPoint().IaMa;
    w->edtVg2->setText(QStringLiteral("200"));
    w->edtVg2->setModified(true);
    emit w->edtVg2->editingFinished();
    QCOMPARE(w->StageSetup().Vg2, 200.0);
    QVERIFY(w->OperatingPoint().IaMa < iaAt250);

    // A typed point: the bias that gives it comes into the fields.
    w->edtPointVa->setText(QStringLiteral("300"));
    w->edtPointVg1->setText(QStringLiteral("-20"));
    w->btnSetPoint->click();
    QCOMPARE(w->OperatingPoint().Va, 300.0);
    QCOMPARE(w->OperatingPoint().Vg1, -20.0);
    QCOMPARE(w->edtFixedVg1->text(), QStringLiteral("-20"));
    // A triode has no screen field.
    w->ShowDesignator(QStringLiteral("12AX7"));
    QVERIFY(!w->edtVg2->isVisible());
}

void TestCurves::noModelSaysSoAndShowsNothing()
{
    auto w = Open("12AX7");
    w->ShowDesignator(QStringLiteral("EZ80"));
    QCOMPARE(w->labNoModel->text(), QStringLiteral("No model of this tube's curves is known"));
    QVERIFY(w->labNoModel->isVisible());
    QVERIFY(!w->Model());
    QVERIFY(!w->Plot()->HasCurves());
    QVERIFY(!w->Plot()->Point());
    QVERIFY(w->labPoint->text().isEmpty());
    QVERIFY(w->edtPointVa->text().isEmpty());
    QVERIFY(!w->labQuality->isVisible());
    for (QWidget* b : std::initializer_list<QWidget*>{w->btnSpice, w->btnCsv, w->btnPng, w->btnSvg, w->btnSetPoint})
        QVERIFY(!b->isEnabled());
    // A name the pack lacks is the same.
    w->ShowDesignator(QStringLiteral("NOSUCH"));
    QVERIFY(w->labNoModel->isVisible());
    // And back to a model: all of it again.
    w->ShowDesignator(QStringLiteral("12AX7"));
    QVERIFY(!w->labNoModel->isVisible());
    QVERIFY(w->Plot()->HasCurves());
    QVERIFY(w->btnSpice->isEnabled());
}

void TestCurves::approximateModelIsMarked()
{
    auto w = Open("6J7");
    QVERIFY(w->Model());
    QVERIFY(w->labQuality->text().contains(QStringLiteral("approximate")));
    QVERIFY(w->labApproximate->isVisible());
    QVERIFY(w->labApproximate->text().contains(QStringLiteral("more than 20 %")));
    w->ShowDesignator(QStringLiteral("12AX7"));
    QVERIFY(!w->labQuality->text().contains(QStringLiteral("approximate")));
    QVERIFY(!w->labApproximate->isVisible());
    // The published point, with the model's error, under the plot.
    QVERIFY(w->labPublished->text().contains(QStringLiteral("the data sheet at 250 V, -2 V")));
}

void TestCurves::badTypedValueIsRefusedAndKept()
{
    apptest::TBoxRecorder boxes;
    auto w = Open("12AX7");
    w->SetStageSetup(Stage(TLoadKind::Resistive, 300, 100e3, TBiasKind::Cathode, 1500));
    const double va = w->OperatingPoint().Va;
    for (const char* bad : {"abc", "-47k", "0"}) {
        w->edtLoad->setText(QString::fromLatin1(bad));
        w->edtLoad->setModified(true);
        emit w->edtLoad->editingFinished();
        QVERIFY(w->labInputError->isVisible());
        QVERIFY2(w->labInputError->text().contains(QStringLiteral("\"%1\"").arg(QLatin1String(bad))),
                 qPrintable(w->labInputError->text()));
        QCOMPARE(w->StageSetup().LoadOhm, 100e3);
        QCOMPARE(w->edtLoad->text(), QStringLiteral("100k"));
        QCOMPARE(w->OperatingPoint().Va, va);
    }
    // A good value clears the message.
    w->edtLoad->setText(QStringLiteral("220k"));
    w->edtLoad->setModified(true);
    emit w->edtLoad->editingFinished();
    QVERIFY(!w->labInputError->isVisible());
    QCOMPARE(w->StageSetup().LoadOhm, 220e3);
    QVERIFY(boxes.Boxes.empty());
}

void TestCurves::parseValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // NaN: refused
    const double no = std::nan("");
    QTest::newRow("plain") << "300" << 300.0;
    QTest::newRow("kilo") << "100k" << 100e3;
    QTest::newRow("decimal kilo") << "1.5k" << 1500.0;
    QTest::newRow("kilo as the point") << "3k4" << 3400.0;
    QTest::newRow("mega") << "1M" << 1e6;
    QTest::newRow("negative with a unit") << "-1.5 V" << -1.5;
    QTest::newRow("decimal comma") << "2,2k" << 2200.0;
    QTest::newRow("word") << "abc" << no;
    QTest::newRow("two points") << "1.2.3" << no;
    QTest::newRow("unit alone") << "k" << no;
    QTest::newRow("empty") << "" << no;
    QTest::newRow("point and digits after the unit") << "1.5k4" << no;
}

void TestCurves::parseValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const auto parsed = TfrmCurves::ParseValue(text);
    if (std::isnan(value))
        QVERIFY2(!parsed, qPrintable(QString::number(parsed.value_or(0))));
    else {
        QVERIFY(parsed);
        QCOMPARE(*parsed, value);
    }
}

void TestCurves::remembersTheLoad()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    {
        auto w = Open("12AX7");
        w->SetStageSetup(Stage(TLoadKind::Transformer, 320, 2500, TBiasKind::Fixed, -30));
        QSettings settings(file, QSettings::IniFormat);
        w->SaveSettings(settings);
    }
    {
        QSettings settings(file, QSettings::IniFormat);
        TfrmCurves w(*Db);
        w.LoadSettings(settings);
        QCOMPARE(int(w.StageSetup().Kind), int(TLoadKind::Transformer));
        QCOMPARE(w.StageSetup().BPlus, 320.0);
        QCOMPARE(w.StageSetup().LoadOhm, 2500.0);
        QCOMPARE(int(w.StageSetup().Bias), int(TBiasKind::Fixed));
        QCOMPARE(w.StageSetup().FixedVg1, -30.0);
        QVERIFY(w.rbTransformer->isChecked());
        QCOMPARE(w.edtLoad->text(), QStringLiteral("2.5k"));
        // Back to a resistor: its own supply and load, not the transformer's.
        w.rbResistive->setChecked(true);
        QCOMPARE(w.StageSetup().LoadOhm, 100e3);
    }
    {
        // Damaged values: the defaults.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Curves/Rk"), QStringLiteral("x"));
        settings.setValue(QStringLiteral("Curves/Loads"), QVariantList{-1, QStringLiteral("y")});
        settings.setValue(QStringLiteral("Curves/Kind"), 9);
        TfrmCurves w(*Db);
        w.LoadSettings(settings);
        QCOMPARE(int(w.StageSetup().Kind), int(TLoadKind::Resistive));
        QCOMPARE(w.StageSetup().RkOhm, tubeview::TStageSetup{}.RkOhm);
        QVERIFY(w.StageSetup().BPlus > 0);
        QVERIFY(w.StageSetup().LoadOhm > 0);
    }
}

void TestCurves::exports_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QByteArray>("begins");
    QTest::newRow("SPICE") << "btnSpice" << "12AX7.inc" << QByteArray("* 12AX7");
    QTest::newRow("CSV") << "btnCsv" << "12AX7-curves.csv" << QByteArray("va,vg1,ia_ma\n");
    QTest::newRow("PNG") << "btnPng" << "12AX7-curves.png" << QByteArray("\x89PNG");
    QTest::newRow("SVG") << "btnSvg" << "12AX7-curves.svg" << QByteArray("<?xml");
}

void TestCurves::exports()
{
    QFETCH(QString, button);
    QFETCH(QString, suggested);
    QFETCH(QByteArray, begins);
    apptest::TBoxRecorder boxes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    QString asked;
    ruzedo::SetSaveFileHook([&](const QString&, const QString& s) {
        asked = s;
        return path;
    });
    auto w = Open("12AX7");
    Child<QPushButton>(w.get(), qPrintable(button))->click();
    QCOMPARE(asked, suggested);
    const QByteArray bytes = ruzedo::ReadWholeFile(path);
    QVERIFY2(bytes.startsWith(begins), bytes.left(40).constData());
    if (button == QLatin1String("btnSpice"))
        QVERIFY(bytes.contains(".SUBCKT"));
    if (button == QLatin1String("btnSvg"))
        QVERIFY(bytes.contains("Va (V)") && bytes.contains("Ia (mA)"));
    if (button == QLatin1String("btnPng")) {
        // At the screen's ratio: twice the pixels at scale 2.
        const QImage image = QImage::fromData(bytes, "PNG");
        QCOMPARE(image.size(), w->Plot()->size() * w->Plot()->devicePixelRatioF());
    }
    QVERIFY(boxes.Boxes.empty());

    // A folder that cannot be written: a message, no file.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out"));
    ruzedo::SetSaveFileHook([&](const QString&, const QString&) { return missing; });
    Child<QPushButton>(w.get(), qPrintable(button))->click();
    QCOMPARE(boxes.Boxes.size(), std::size_t(1));
    QVERIFY(boxes.Boxes[0].Text.contains(QStringLiteral("Cannot write")));
    QVERIFY(!QFile::exists(missing));
}

void TestCurves::plotIsDrawnAtTheScreensRatio()
{
    auto w = Open("EL34");
    TCurvePlot* plot = w->Plot();
    const qreal ratio = plot->devicePixelRatioF();
    const QImage shot = plot->grab().toImage();
    QCOMPARE(shot.size(), plot->size() * ratio);
    // The drawn plot and an image of it agree where the point is drawn:
    // the mapping is in logical pixels at every ratio.
    const QPointF at = plot->ToPixel(w->OperatingPoint().Va, w->OperatingPoint().IaMa);
    const QColor grabbed = shot.pixelColor((at * ratio).toPoint());
    const QImage image = plot->Image(plot->size(), ratio);
    QCOMPARE(image.pixelColor((at * ratio).toPoint()), grabbed);
    QCOMPARE(grabbed, QColor(240, 130, 0)); // the point's colour
    const auto [va, ia] = plot->FromPixel(at, plot->size());
    QVERIFY(std::abs(va - w->OperatingPoint().Va) < 1e-9);
    QVERIFY(std::abs(ia - w->OperatingPoint().IaMa) < 1e-9);
}

void TestCurves::shellOpensAndFollows()
{
    apptest::TBoxRecorder boxes;
    QTemporaryDir dir;
    TRuzeDoProgram::StockPath = dir.filePath(QStringLiteral("stock.sqlite"));
    int shown = 0;
    apptest::CountStep("filtered", shown);
    TRuzeDoProgram program(Pack);
    TfrmRuzeDo* main = program.frmRuzeDo.get();
    apptest::ShowMainWindow(main, shown);
    if (QTest::currentTestFailed())
        return;
    TfrmCurves* curves = program.frmCurves.get();

    // Tubes > Curves and load line, below a separator, with a key of its own.
    const auto actions = main->Tubes1->actions();
    const qsizetype at = actions.indexOf(main->CurvesAndLoadLine);
    QCOMPARE(at, actions.size() - 1);
    QVERIFY(actions[at - 1]->isSeparator());
    QCOMPARE(main->CurvesAndLoadLine->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    for (QAction* other : main->findChildren<QAction*>())
        if (other != main->CurvesAndLoadLine)
            QVERIFY2(other->shortcut() != main->CurvesAndLoadLine->shortcut(), qPrintable(other->objectName()));

    main->TubeFrame->ShowDesignator(QStringLiteral("EL34"));
    QVERIFY(!curves->isVisible());
    QTest::keyClick(main, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(curves->isVisible());
    QCOMPARE(curves->Designator(), QStringLiteral("EL34"));
    // It follows the tube shown.
    main->TubeFrame->ShowDesignator(QStringLiteral("12AX7"));
    QCOMPARE(curves->Designator(), QStringLiteral("12AX7"));
    QVERIFY(curves->Plot()->HasCurves());
    curves->hide();

    // The Short data tab's link, under its list, opens it on the tube shown.
    main->TubeFrame->ShowDesignator(QStringLiteral("6J7"));
    auto* tabs = Child<QTabWidget>(main->TubeFrame, "pgeData");
    QCOMPARE(tabs->count(), 5); // the five tabs stay
    auto* link = Child<QLabel>(main->TubeFrame, "labCurves");
    QCOMPARE(link->text(), QStringLiteral("Plate curves and load line..."));
    tabs->setCurrentIndex(3);
    QVERIFY(link->isVisible());
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(curves->isVisible());
    QCOMPARE(curves->Designator(), QStringLiteral("6J7"));
    QVERIFY(boxes.Boxes.empty());
}

QTEST_MAIN(TestCurves)
#include "test_curves.moc"
