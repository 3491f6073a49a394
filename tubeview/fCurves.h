// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Curves and load line" window: the plate curves of the tube the main
// window shows, drawn from its model (tubeview/core/Curves computes them),
// with the published points beside the model, a load line chosen by the
// user (a resistor, an output transformer, a push-pull pair) and a bias (a
// cathode resistor or fixed), and the operating point where they meet. The
// point can also be typed or dragged along the load line; its figures
// (dissipation, gain, swing, output, second harmonic) follow.
//
// The window knows no other window: the shell hands it the designator to
// follow (ShowDesignator) and opens it (ShowWindow).
//
// Exports: the model as a SPICE subcircuit and the curves as CSV (texts of
// the core), the plot as PNG (at the screen's ratio) and SVG.

#include "datapack/Database.h"
#include "tubeview/core/Curves.h"

#include <QDialog>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSettings;
class QWidget;
class TCurvePlot;

class TfrmCurves : public QDialog {
    Q_OBJECT
public:
    // db holds the process-wide tables; it outlives the window.
    explicit TfrmCurves(const datapack::TDatabase& db, QWidget* parent = nullptr);
    ~TfrmCurves() override;

    // Follows the tube shown in the main window. Never throws: a type
    // without a model, or one the pack cannot give, says so in the window.
    // While the window is hidden the curves wait for its showing.
    void ShowDesignator(const QString& designator);
    void ShowWindow();

    const QString& Designator() const { return Shown; }
    // The model drawn; nullptr when the type has none.
    const datapack::TTubeModel* Model() const { return CurrentModel; }
    const tubeview::TStageSetup& StageSetup() const { return Load; }
    const tubeview::TOperatingPoint& OperatingPoint() const { return Point; }
    TCurvePlot* Plot() const { return pnlPlot; }

    // Sets the load as if typed into the fields (and re-solves the point).
    void SetStageSetup(const tubeview::TStageSetup& setup);
    // What a drag does: single-ended, the point at Va on the load line;
    // push-pull, the pair's point at rest where the cursor is (Va and Ia).
    void DragPoint(double va, double iaMa);
    void MoveAlongLoadLine(double va);
    // The point typed: Va and Vg1, the load line through it.
    void SetPoint(double va, double vg1);

    // Exports; a save dialog, then the file whole (a failure says why).
    void ExportSpice();
    void ExportCsv();
    void ExportPng();
    void ExportSvg();

    // A typed value: a number with an optional k or M ("100k", "3.4k",
    // "3k4", "1M"); nothing when it is not one.
    static std::optional<double> ParseValue(const QString& text);

    void SaveSettings(QSettings& settings) const;
    void LoadSettings(const QSettings& settings);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void ShowModel(int index);
    void Recompute();          // curves and point from the fields
    void SolvePoint();         // the point from the load and bias
    // The point at va, vg1; the bias (and with moveSupply the supply) set
    // to what gives it.
    void PlacePoint(double va, double vg1, bool moveSupply);
    void ShowPoint();          // figures, lines, plot
    void ReadFields();         // fields into Load; a bad one says so and keeps the last good value
    void ShowFields();         // Load into fields
    void UpdateKindControls();
    void ShowNoModel(const QString& why);
    double PlotVaEnd() const;
    double PlotIaEnd() const;
    double Vg2() const;
    QString FileStem() const;
    void ExportFile(const QString& caption, const QString& suffix, const QString& filter, const QByteArray& bytes);

    const datapack::TDatabase& Db;
    QString Shown;
    std::vector<const datapack::TTubeModel*> Models;
    const datapack::TTubeModel* CurrentModel = nullptr;
    tubeview::TCurveLimits Limits;
    tubeview::TCurveFamily Family;
    tubeview::TStageSetup Load;
    // Each kind of load keeps its own supply and load (B+, ohms).
    std::array<std::pair<double, double>, 3> KindValues{};
    tubeview::TOperatingPoint Point;
    // The load line the drag follows, as it was when the drag began.
    std::vector<tubeview::TLine> Lines;
    bool Filling = false;
    bool Pending = false; // a tube noted while hidden

public:
    // The controls, by name for the tests.
    QLabel* labTube = nullptr;
    QComboBox* comModel = nullptr;
    QLabel* labQuality = nullptr;
    QLabel* labNoModel = nullptr;
    TCurvePlot* pnlPlot = nullptr;
    QLabel* labPublished = nullptr;
    QRadioButton* rbResistive = nullptr;
    QRadioButton* rbTransformer = nullptr;
    QRadioButton* rbPushPull = nullptr;
    QCheckBox* cbClassAB = nullptr;
    QLabel* labBPlus = nullptr;
    QLineEdit* edtBPlus = nullptr;
    QLabel* labLoad = nullptr;
    QLineEdit* edtLoad = nullptr;
    QRadioButton* rbCathode = nullptr;
    QRadioButton* rbFixed = nullptr;
    QLineEdit* edtRk = nullptr;
    QLineEdit* edtFixedVg1 = nullptr;
    QLabel* labVg2 = nullptr;
    QLineEdit* edtVg2 = nullptr;
    QLineEdit* edtPointVa = nullptr;
    QLineEdit* edtPointVg1 = nullptr;
    QPushButton* btnSetPoint = nullptr;
    QPushButton* btnSolve = nullptr;
    QLabel* labInputError = nullptr;
    QLabel* labPoint = nullptr;
    QLabel* labDissipation = nullptr;
    QLabel* labWarning = nullptr;
    QLabel* labGain = nullptr;
    QLabel* labSwing = nullptr;
    QLabel* labPower = nullptr;
    QLabel* labDistortion = nullptr;
    QLabel* labApproximate = nullptr;
    QWidget* pnlFigures = nullptr;
    QPushButton* btnSpice = nullptr;
    QPushButton* btnCsv = nullptr;
    QPushButton* btnPng = nullptr;
    QPushButton* btnSvg = nullptr;
    QPushButton* btnClose = nullptr;
};
