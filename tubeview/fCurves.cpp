// SPDX-License-Identifier: GPL-3.0-or-later
#include "fCurves.h"

#include "CurvePlot.h"
#include "platform/Files.h"
#include "platform/HelpContext.h"
#include "platform/Messages.h"
#include "platform/SettingKeys.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int CurvesHelpContext = 74;
// ShowNoModel appends the reason, when there is one, after ": "; the same text becomes the plot's
// empty text.
const char* const NoModelText = "No model of this tube's curves is known";
// Shown under the figures when the point or the model is marked approximate.
const char* const ApproximateText = "Approximate: the model misses its published points by more than 20 %";

using tubeview::TBiasKind;
using tubeview::TLoadKind;

// What each kind of load starts with, before the user types another: a
// small-signal stage, a single-ended output stage, a push-pull pair.
struct TKindDefaults {
    // BPlus in volts and LoadOhm in ohms, as Load holds them.
    double BPlus, LoadOhm;
};
// Indexed by KindIndex: 0 resistive (300 V, 100k), 1 transformer (300 V, 5k), 2 push-pull (450 V,
// 6.6k). The order must match KindIndex and the slots of KindValues.
constexpr TKindDefaults KindDefaults[] = {{300, 100e3}, {300, 5e3}, {450, 6.6e3}};

int KindIndex(TLoadKind kind)
{
    // Any kind other than Resistive and Transformer takes slot 2, the push-pull one.
    return kind == TLoadKind::Resistive ? 0 : kind == TLoadKind::Transformer ? 1 : 2;
}

QString Fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// Three significant figures at most, without a trailing zero: 186 V,
// 1.19 mA, -1.8 V.
QString Figure(double v)
{
    // Decimals go by magnitude, so 1234.5 gives "1235", four figures. 1.190 gives "1.19"; -1.80
    // gives "-1.80", then "-1.8"; -0.0004 gives "-0.000", stripped to "-0" and returned as "0".
    const double a = std::abs(v);
    const int decimals = a >= 100 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : 3;
    QString t = QString::number(v, 'f', decimals);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

// Ohms as the user types them back: 100k, 3.4k, 1.5k, 470.
QString Ohms(double ohm)
{
    // 3400 gives 3.4 and "3.4k"; 1e6 gives "1M"; 470 stays "470". ParseValue reads each of these
    // forms back.
    if (ohm >= 1e6)
        return Figure(ohm / 1e6) + QLatin1Char('M');
    if (ohm >= 1e3)
        return Figure(ohm / 1e3) + QLatin1Char('k');
    return Figure(ohm);
}

// Ia on a drawn line at va, by its segments; nothing outside the line.
std::optional<double> LineIaAt(const tubeview::TLine& line, double va)
{
    // The shorter of the two arrays bounds the walk; with fewer than two points no segment exists
    // and nullopt comes back.
    const std::size_t n = std::min(line.Va.size(), line.IaMa.size());
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double a = line.Va[k], b = line.Va[k + 1];
        // The product is zero or negative when va lies between a and b in either order, so lines
        // drawn left to right or right to left both work; the first such segment wins.
        if ((va - a) * (va - b) <= 0) {
            if (a == b)
                return line.IaMa[k];
            // Linear between the segment's ends: Va 100 to 200 with Ia 10 to 5 mA gives t = 0.5
            // and 7.5 mA at va = 150.
            const double t = (va - a) / (b - a);
            return line.IaMa[k] + t * (line.IaMa[k + 1] - line.IaMa[k]);
        }
    }
    return std::nullopt;
}

// The cathode resistor's bias line, one point per anode voltage: the
// current at which the resistor's drop and the curves agree. Walked along
// Va, so that a pentode's nearly flat curves give a line across the plot
// (walked along Ia, as the core does, it stops at the knee).
tubeview::TLine BiasLineAlongVa(const datapack::TTubeModel& model, const tubeview::TStageSetup& setup, double vaEnd,
                                double iaEnd)
{
    tubeview::TLine line;
    // Rk in kilohms so that mA times kΩ gives volts; a pair's shared resistor carries both tubes'
    // current, so its drop counts double. 1000 Ω gives 1, or 2 for push-pull.
    const double rk = (setup.Kind == TLoadKind::PushPull ? 2 : 1) * setup.RkOhm / 1000;
    // A zero, negative or NaN resistor gives an empty line.
    if (!(rk > 0))
        return line;
    const int steps = 120;
    // From k = 1, so no point sits at 0 V; 120 points span the plot's width.
    for (int k = 1; k <= steps; ++k) {
        const double va = vaEnd * k / steps;
        // The current at Vg1 = 0 bounds the solution, since the cathode drop only makes the grid
        // more negative; where the tube carries nothing, the step is skipped.
        double lo = 0, hi = tubeview::PlateCurrentMa(model, va, 0, setup.Vg2);
        if (!(hi > 0))
            continue;
        // Bisection on Ia = f(va, -Ia·Rk): if the tube would carry more than m at the bias m
        // gives, the crossing lies above m. Forty halvings leave an error far below what the plot
        // shows.
        for (int i = 0; i < 40; ++i) {
            const double m = (lo + hi) / 2;
            (tubeview::PlateCurrentMa(model, va, -m * rk, setup.Vg2) > m ? lo : hi) = m;
        }
        // Points more than 5 % above the plot's top are dropped, so the line ends near the top
        // edge.
        if (lo > iaEnd * 1.05)
            continue;
        line.Va.push_back(va);
        line.IaMa.push_back(lo);
    }
    return line;
}

} // namespace

// Each kind's slot starts with its defaults; Load takes the first kind's supply and load until
// settings or the user change them.
TfrmCurves::TfrmCurves(const datapack::TDatabase& db, QWidget* parent) : QDialog(parent), Db(db)
{
    setObjectName(QStringLiteral("frmCurves"));
    setWindowTitle(tr("Curves and load line"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    ruzedo::SetHelpContext(this, CurvesHelpContext);
    for (std::size_t k = 0; k < KindValues.size(); ++k)
        KindValues[k] = {KindDefaults[k].BPlus, KindDefaults[k].LoadOhm};
    Load.BPlus = KindDefaults[0].BPlus;
    Load.LoadOhm = KindDefaults[0].LoadOhm;
    BuildControls();
    ShowFields();
    // With no tube shown yet, ShowNoModel hides the notice and disables the point controls and
    // exports.
    ShowNoModel(QString());
    resize(1000, 680);
}

TfrmCurves::~TfrmCurves() = default;

void TfrmCurves::BuildControls()
{
    auto* top = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    labTube = new QLabel(this);
    labTube->setObjectName(QStringLiteral("labTube"));
    QFont bold = labTube->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    labTube->setFont(bold);
    head->addWidget(labTube);
    comModel = new QComboBox(this);
    comModel->setObjectName(QStringLiteral("comModel"));
    comModel->setToolTip(tr("The section of the tube whose curves are drawn"));
    head->addWidget(comModel);
    head->addStretch(1);
    top->addLayout(head);

    labQuality = new QLabel(this);
    labQuality->setObjectName(QStringLiteral("labQuality"));
    labQuality->setWordWrap(true);
    top->addWidget(labQuality);
    labNoModel = new QLabel(tr(NoModelText), this);
    labNoModel->setObjectName(QStringLiteral("labNoModel"));
    labNoModel->setWordWrap(true);
    top->addWidget(labNoModel);

    auto* body = new QHBoxLayout;
    top->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left, 1);
    pnlPlot = new TCurvePlot(this);
    left->addWidget(pnlPlot, 1);
    labPublished = new QLabel(this);
    labPublished->setObjectName(QStringLiteral("labPublished"));
    labPublished->setWordWrap(true);
    labPublished->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left->addWidget(labPublished);

    // The controls keep one width, so the figures wrap the same way for
    // every tube.
    auto* pnlControls = new QWidget(this);
    pnlControls->setObjectName(QStringLiteral("pnlControls"));
    pnlControls->setFixedWidth(340);
    auto* right = new QVBoxLayout(pnlControls);
    right->setContentsMargins(0, 0, 0, 0);
    body->addWidget(pnlControls, 0);
    // editingFinished comes on Return and on losing focus even when nothing was typed. isModified
    // keeps that from recomputing, and clearing it stops a second editingFinished recomputing
    // again. Filling keeps changes made by ShowFields out.
    auto edit = [this](const char* name, const QString& tip) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(tip);
        e->setMaximumWidth(90);
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (!Filling && e->isModified()) {
                e->setModified(false);
                Recompute();
            }
        });
        return e;
    };

    auto* grpLoad = new QGroupBox(tr("Load"), this);
    grpLoad->setObjectName(QStringLiteral("grpLoad"));
    auto* loadForm = new QFormLayout(grpLoad);
    rbResistive = new QRadioButton(tr("Single-ended, anode resistor"), grpLoad);
    rbResistive->setObjectName(QStringLiteral("rbResistive"));
    rbTransformer = new QRadioButton(tr("Single-ended, output transformer"), grpLoad);
    rbTransformer->setObjectName(QStringLiteral("rbTransformer"));
    rbPushPull = new QRadioButton(tr("Push-pull"), grpLoad);
    rbPushPull->setObjectName(QStringLiteral("rbPushPull"));
    cbClassAB = new QCheckBox(tr("Class AB"), grpLoad);
    cbClassAB->setObjectName(QStringLiteral("cbClassAB"));
    cbClassAB->setToolTip(tr("Unchecked: class A, both tubes conduct over the whole cycle"));
    auto* pushPullRow = new QHBoxLayout;
    pushPullRow->addWidget(rbPushPull);
    pushPullRow->addWidget(cbClassAB);
    pushPullRow->addStretch(1);
    loadForm->addRow(rbResistive);
    loadForm->addRow(rbTransformer);
    loadForm->addRow(pushPullRow);
    labBPlus = new QLabel(grpLoad);
    edtBPlus = edit("edtBPlus", tr("Volts"));
    loadForm->addRow(labBPlus, edtBPlus);
    labLoad = new QLabel(grpLoad);
    edtLoad = edit("edtLoad", tr("Ohms; 100k, 3.4k and 3k4 are understood"));
    loadForm->addRow(labLoad, edtLoad);
    right->addWidget(grpLoad);
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(rbResistive);
    kinds->addButton(rbTransformer);
    kinds->addButton(rbPushPull);
    // buttonToggled fires for the button turned off as well; only the one turned on goes on.
    // ReadFields runs while Load.Kind is still the old kind, so the values typed for it go into
    // that kind's slot before the new kind's are taken out.
    connect(kinds, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
        if (Filling || !on)
            return;
        ReadFields();
        // Each kind keeps its own supply and load.
        Filling = true;
        const TKindDefaults d = KindDefaults[KindIndex(rbResistive->isChecked()     ? TLoadKind::Resistive
                                                        : rbTransformer->isChecked() ? TLoadKind::Transformer
                                                                                     : TLoadKind::PushPull)];
        Load.Kind = rbResistive->isChecked() ? TLoadKind::Resistive
                    : rbTransformer->isChecked() ? TLoadKind::Transformer
                                                 : TLoadKind::PushPull;
        const auto& kept = KindValues[std::size_t(KindIndex(Load.Kind))];
        // A slot holding zero or less falls back to the kind's default.
        Load.BPlus = kept.first > 0 ? kept.first : d.BPlus;
        Load.LoadOhm = kept.second > 0 ? kept.second : d.LoadOhm;
        // Filling is cleared before ShowFields, which sets and restores it itself.
        Filling = false;
        ShowFields();
        Recompute();
    });
    // The box is enabled only for push-pull, in UpdateKindControls; ReadFields copies its state
    // into Load.ClassAB.
    connect(cbClassAB, &QCheckBox::toggled, this, [this] {
        if (!Filling)
            Recompute();
    });

    auto* grpBias = new QGroupBox(tr("Bias"), this);
    grpBias->setObjectName(QStringLiteral("grpBias"));
    auto* biasForm = new QFormLayout(grpBias);
    rbCathode = new QRadioButton(tr("Cathode resistor (Ω)"), grpBias);
    rbCathode->setObjectName(QStringLiteral("rbCathode"));
    rbFixed = new QRadioButton(tr("Fixed, Vg1 (V)"), grpBias);
    rbFixed->setObjectName(QStringLiteral("rbFixed"));
    edtRk = edit("edtRk", tr("Ohms; for a push-pull pair, the resistor both cathodes share"));
    edtFixedVg1 = edit("edtFixedVg1", tr("Volts, below zero"));
    biasForm->addRow(rbCathode, edtRk);
    biasForm->addRow(rbFixed, edtFixedVg1);
    labVg2 = new QLabel(tr("Screen Vg2 (V)"), grpBias);
    edtVg2 = edit("edtVg2", tr("The screen grid's voltage; the data sheet's at first"));
    biasForm->addRow(labVg2, edtVg2);
    right->addWidget(grpBias);
    auto* biases = new QButtonGroup(this);
    biases->addButton(rbCathode);
    biases->addButton(rbFixed);
    // Recompute's ReadFields reads the newly checked button into Load.Bias.
    connect(biases, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
        if (!Filling && on)
            Recompute();
    });

    auto* grpPoint = new QGroupBox(tr("Operating point"), this);
    grpPoint->setObjectName(QStringLiteral("grpPoint"));
    auto* pointGrid = new QGridLayout(grpPoint);
    edtPointVa = new QLineEdit(grpPoint);
    edtPointVa->setObjectName(QStringLiteral("edtPointVa"));
    edtPointVa->setMaximumWidth(70);
    edtPointVg1 = new QLineEdit(grpPoint);
    edtPointVg1->setObjectName(QStringLiteral("edtPointVg1"));
    edtPointVg1->setMaximumWidth(70);
    pointGrid->addWidget(new QLabel(tr("Va (V)"), grpPoint), 0, 0);
    pointGrid->addWidget(edtPointVa, 0, 1);
    pointGrid->addWidget(new QLabel(tr("Vg1 (V)"), grpPoint), 0, 2);
    pointGrid->addWidget(edtPointVg1, 0, 3);
    btnSetPoint = new QPushButton(tr("Set point"), grpPoint);
    btnSetPoint->setObjectName(QStringLiteral("btnSetPoint"));
    btnSetPoint->setToolTip(tr("Puts the operating point at the Va and Vg1 typed; or drag the point on the plot"));
    btnSolve = new QPushButton(tr("From the bias"), grpPoint);
    btnSolve->setObjectName(QStringLiteral("btnSolve"));
    btnSolve->setToolTip(tr("The point where the load line meets the bias"));
    pointGrid->addWidget(btnSetPoint, 1, 0, 1, 2);
    pointGrid->addWidget(btnSolve, 1, 2, 1, 2);
    right->addWidget(grpPoint);
    // Va must be above 0 V; Vg1 may be any number. A typed point moves the supply (SetPoint), as a
    // drag of a push-pull point does.
    auto typedPoint = [this] {
        ruzedo::Guarded(
            [this] {
                const auto va = ParseValue(edtPointVa->text());
                const auto vg1 = ParseValue(edtPointVg1->text());
                if (!va || *va <= 0 || !vg1) {
                    labInputError->setText(
                        tr("The operating point needs Va above 0 V and Vg1 as numbers, e.g. 180 and -1.5"));
                    labInputError->show();
                    return;
                }
                labInputError->hide();
                SetPoint(*va, *vg1);
            },
            this);
    };
    connect(btnSetPoint, &QPushButton::clicked, this, typedPoint);
    connect(edtPointVa, &QLineEdit::returnPressed, this, typedPoint);
    connect(edtPointVg1, &QLineEdit::returnPressed, this, typedPoint);
    // Recompute solves the point from the load and bias again, replacing a typed or dragged point.
    connect(btnSolve, &QPushButton::clicked, this, [this] { Recompute(); });

    labInputError = new QLabel(this);
    labInputError->setObjectName(QStringLiteral("labInputError"));
    labInputError->setWordWrap(true);
    QPalette red = labInputError->palette();
    red.setColor(QPalette::WindowText, QColor(190, 0, 0));
    labInputError->setPalette(red);
    labInputError->hide();
    right->addWidget(labInputError);

    auto* grpFigures = new QGroupBox(tr("At the operating point"), this);
    pnlFigures = grpFigures;
    grpFigures->setObjectName(QStringLiteral("pnlFigures"));
    auto* figures = new QVBoxLayout(grpFigures);
    figures->setSpacing(3);
    // One line each, short enough for the panel: a wrapped label in a
    // layout of fixed height is cut rather than grown.
    auto figure = [&](const char* name, const QString&) {
        auto* l = new QLabel(grpFigures);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        figures->addWidget(l);
        return l;
    };
    labPoint = figure("labPoint", QString());
    labDissipation = figure("labDissipation", tr("Anode"));
    labWarning = figure("labWarning", QString());
    labWarning->setWordWrap(true);
    labWarning->setPalette(red);
    QFont warningFont = labWarning->font();
    warningFont.setBold(true);
    labWarning->setFont(warningFont);
    labGain = figure("labGain", tr("Gain"));
    labSwing = figure("labSwing", tr("Swing"));
    labPower = figure("labPower", tr("Output"));
    labDistortion = figure("labDistortion", tr("2nd harmonic"));
    labApproximate = figure("labApproximate", QString());
    QPalette amber = labApproximate->palette();
    amber.setColor(QPalette::WindowText, QColor(170, 90, 0));
    labApproximate->setPalette(amber);
    labApproximate->setWordWrap(true);
    // Two lines of height are reserved so the wrapped note is not cut off.
    labApproximate->setMinimumHeight(2 * labApproximate->fontMetrics().height() + 2);
    right->addWidget(grpFigures);
    right->addStretch(1);

    auto* exports = new QGridLayout;
    auto button = [this](const char* name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        // Without autoDefault, Return in an edit field does not press one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    btnSpice = button("btnSpice", tr("SPICE model..."), tr("The model as a SPICE subcircuit"));
    btnCsv = button("btnCsv", tr("Curves as CSV..."), tr("The curves drawn, as va,vg1,ia_ma rows"));
    btnPng = button("btnPng", tr("Plot as PNG..."), tr("The plot as a picture, at the screen's pixel ratio"));
    btnSvg = button("btnSvg", tr("Plot as SVG..."), tr("The plot as a drawing that scales"));
    exports->addWidget(btnSpice, 0, 0);
    exports->addWidget(btnCsv, 0, 1);
    exports->addWidget(btnPng, 1, 0);
    exports->addWidget(btnSvg, 1, 1);
    right->addLayout(exports);
    connect(btnSpice, &QPushButton::clicked, this, [this] { ruzedo::Guarded([this] { ExportSpice(); }, this); });
    connect(btnCsv, &QPushButton::clicked, this, [this] { ruzedo::Guarded([this] { ExportCsv(); }, this); });
    connect(btnPng, &QPushButton::clicked, this, [this] { ruzedo::Guarded([this] { ExportPng(); }, this); });
    connect(btnSvg, &QPushButton::clicked, this, [this] { ruzedo::Guarded([this] { ExportSvg(); }, this); });

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnClose = button("btnClose", tr("Close"), QString());
    bottom->addWidget(btnClose);
    top->addLayout(bottom);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    btnSetPoint->setAutoDefault(false);
    btnSolve->setAutoDefault(false);

    // While ShowDesignator refills the combo, Filling keeps its index changes from calling
    // ShowModel.
    connect(comModel, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!Filling)
            ShowModel(index);
    });
    // The plot reports the cursor's Va and Ia; DragPoint decides how the point follows it.
    connect(pnlPlot, &TCurvePlot::Dragged, this, &TfrmCurves::DragPoint);
}

std::optional<double> TfrmCurves::ParseValue(const QString& text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.replace(QChar(0x2212), QLatin1Char('-')); // the minus sign
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.endsWith(QChar(0x3A9)) || t.endsWith(QLatin1Char('V'), Qt::CaseInsensitive))
        t.chop(1);
    if (t.isEmpty())
        return std::nullopt;
    // "3k4" is 3.4k; "100k", "1.5k", "1M" (m and M both mega: there is no
    // milliohm here).
    static const QRegularExpression form(QStringLiteral("^([-+]?\\d*\\.?\\d*)([kKmM]?)(\\d*)$"));
    const auto match = form.match(t);
    if (!match.hasMatch())
        return std::nullopt;
    QString number = match.captured(1);
    const QString unit = match.captured(2);
    const QString after = match.captured(3);
    if (!after.isEmpty()) {
        if (unit.isEmpty() || number.contains(QLatin1Char('.')))
            return std::nullopt;
        number += QLatin1Char('.') + after;
    }
    bool ok = false;
    double v = number.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    if (unit.compare(QLatin1String("k"), Qt::CaseInsensitive) == 0)
        v *= 1e3;
    else if (!unit.isEmpty())
        v *= 1e6;
    return v;
}

// ---- The tube and its model ---------------------------------------------------

void TfrmCurves::ShowDesignator(const QString& designator)
{
    // Shown and the label change even while hidden, so showEvent can work the noted tube out
    // later.
    Shown = designator;
    labTube->setText(designator);
    // Hidden, the window only notes the tube: a walk through the filter
    // list works out no curves nobody sees.
    Pending = !isVisible();
    if (Pending)
        return;
    // Clearing the combo changes its index; Filling keeps that from calling ShowModel with the old
    // Models.
    Filling = true;
    comModel->clear();
    Models.clear();
    Filling = false;
    try {
        // A failure to read the models is shown as the reason beside the no-model text.
        Models = tubeview::ModelsOf(Db, designator.toStdString());
    } catch (const std::exception& e) {
        Models.clear();
        ShowNoModel(QString::fromUtf8(e.what()));
        return;
    }
    if (Models.empty()) {
        ShowNoModel(QString());
        return;
    }
    Filling = true;
    for (const auto* m : Models)
        comModel->addItem(m->Section.empty() ? tr("Whole tube")
                                             : tr("%1 section").arg(QString::fromStdString(m->Section)));
    comModel->setCurrentIndex(0);
    // The section chooser shows only when the tube has more than one model.
    comModel->setVisible(Models.size() > 1);
    Filling = false;
    ShowModel(0);
}

void TfrmCurves::ShowNoModel(const QString& why)
{
    // CurrentModel null is what the point, drag and export methods test before using the model.
    CurrentModel = nullptr;
    Family = {};
    Point = {};
    Lines.clear();
    comModel->setVisible(false);
    labQuality->clear();
    labQuality->hide();
    labNoModel->setText(why.isEmpty() ? tr(NoModelText) : tr(NoModelText) + QStringLiteral(": ") + why);
    // The notice shows only once a tube has been named.
    labNoModel->setVisible(!Shown.isEmpty());
    labPublished->clear();
    pnlPlot->SetCurves({}, {}, {});
    pnlPlot->SetLoad({}, std::nullopt, std::nullopt);
    pnlPlot->SetEmptyText(Shown.isEmpty() ? QString() : labNoModel->text());
    edtPointVa->clear();
    edtPointVg1->clear();
    for (QLabel* l : {labPoint, labDissipation, labWarning, labGain, labSwing, labPower, labDistortion,
                      labApproximate})
        l->clear();
    labWarning->hide();
    labApproximate->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{btnSpice, btnCsv, btnPng, btnSvg, btnSetPoint, btnSolve,
                                                      edtPointVa, edtPointVg1})
        w->setEnabled(false);
    pnlFigures->setEnabled(false);
}

void TfrmCurves::ShowModel(int index)
{
    // An emptied combo reports -1, which lands here too.
    if (index < 0 || std::size_t(index) >= Models.size()) {
        ShowNoModel(QString());
        return;
    }
    try {
        CurrentModel = Models[std::size_t(index)];
        Limits = tubeview::LimitsOf(Db, Shown.toStdString(), *CurrentModel);
        // A new type: its own screen voltage.
        Load.Vg2 = CurrentModel->Pentode ? Limits.Vg2 : 0;
        labNoModel->hide();
        QString quality = QString::fromStdString(tubeview::ModelQualityText(*CurrentModel));
        // The match is case-sensitive, so a quality text with "Approximate" capitalised still gets
        // the suffix.
        if (CurrentModel->Approximate() && !quality.contains(QLatin1String("approximate")))
            quality += QStringLiteral(": approximate");
        labQuality->setText(quality);
        // The palette starts from the window's each time, so a previous model's amber does not
        // stay.
        QPalette p = palette();
        if (CurrentModel->Approximate())
            p.setColor(QPalette::WindowText, QColor(170, 90, 0));
        labQuality->setPalette(p);
        labQuality->show();
        for (QWidget* w : std::initializer_list<QWidget*>{btnSpice, btnCsv, btnPng, btnSvg, btnSetPoint, btnSolve,
                                                          edtPointVa, edtPointVg1})
            w->setEnabled(true);
        pnlFigures->setEnabled(true);
        // ShowFields puts the new Vg2 into its field first; otherwise Recompute's ReadFields would
        // read the previous tube's screen voltage back into Load.
        ShowFields();
        Recompute();
    } catch (const std::exception& e) {
        ShowNoModel(QString::fromUtf8(e.what()));
    }
}

double TfrmCurves::Vg2() const
{
    // Zero without a model or for a triode; else the typed screen voltage when positive, the
    // limits' otherwise.
    return CurrentModel && CurrentModel->Pentode ? (Load.Vg2 > 0 ? Load.Vg2 : Limits.Vg2) : 0;
}

double TfrmCurves::PlotIaEnd() const
{
    // The highest current any drawn curve reaches, with 5 % headroom.
    double top = 0;
    for (const auto& curve : Family.Curves)
        for (double ia : curve.IaMa)
            top = std::max(top, ia);
    double want = top * 1.05;
    // A triode's curves climb on past anything it may carry: the top is
    // where the Pa max hyperbola leaves the plot a third of the way along,
    // with room for the point and the load line's start.
    if (!CurrentModel->Pentode && Family.VaEnd > 0) {
        // Ia = Pa/Va reaches this many mA a third of the way along: PaMax 1 W over a 500 V plot
        // gives 1000 / 150 = 6.7 mA. Without a Pa max, the current at Vg1 = 0 halfway along is
        // used.
        double room = Limits.PaMax > 0 ? Limits.PaMax * 1000 / (Family.VaEnd * 0.3)
                                       : tubeview::PlateCurrentMa(*CurrentModel, Family.VaEnd / 2, 0);
        if (Point.Found)
            room = std::max(room, Point.IaMa * 2.5);
        // A resistor's line meets Va = 0 at B+/R: 300 V into 100k is 3 mA, 3.3 mA with the margin.
        if (Load.Kind == TLoadKind::Resistive && Load.LoadOhm > 0)
            room = std::max(room, Load.BPlus / Load.LoadOhm * 1000 * 1.1);
        // These limits can only lower the top, never raise it past the curves.
        want = std::min(want, room);
    }
    // No curves, or no current, leaves the top CurveFamily chose.
    if (!(want > 0))
        return Family.IaEnd;
    // About eight divisions on a 1, 2, 5 scale: want 47 gives 5.875 a division, step 10, top 50;
    // want 23 gives step 5, top 25.
    const double power = std::pow(10.0, std::floor(std::log10(want / 8)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (want / 8 <= m * power) {
            step = m * power;
            break;
        }
    return std::ceil(want / step) * step;
}

double TfrmCurves::PlotVaEnd() const
{
    double end = 0;
    // 1.2 times Va max, so the rated limit sits inside the plot: 300 V gives 360 V.
    if (Limits.VaMax > 0)
        end = Limits.VaMax * 1.2;
    else {
        // Without Va max, twice the highest published anode voltage; with no published point, 500
        // V.
        for (const auto& p : tubeview::PublishedPoints(Db, Shown.toStdString(), *CurrentModel))
            end = std::max(end, 2 * p.Va);
        if (end <= 0)
            end = 500;
    }
    // Room for the whole load line: the supply of a resistor stage, twice
    // the quiescent voltage where a transformer swings the anode above it.
    end = std::max(end, Load.Kind == TLoadKind::Resistive ? Load.BPlus * 1.1 : Load.BPlus * 2);
    // Rounded up to 10 V up to 100 V, 50 V up to 1000 V, 100 V above: 360 becomes 400, 1150
    // becomes 1200.
    const double step = end <= 100 ? 10 : end <= 1000 ? 50 : 100;
    return std::ceil(end / step) * step;
}

// ---- The load, the bias and the point ------------------------------------------

void TfrmCurves::ReadFields()
{
    QStringList bad;
    // A value that fails to parse or to fit leaves its Load field as it was and adds a line to the
    // error list.
    auto take = [&](QLineEdit* e, const QString& what, double& into, bool positive, bool negativeOk) {
        const auto v = ParseValue(e->text());
        const bool fits = v && (!positive || *v > 0) && (negativeOk || *v >= 0);
        if (!fits) {
            bad << tr("%1: \"%2\" is not a value it can take").arg(what, e->text());
            return;
        }
        into = *v;
    };
    take(edtBPlus, labBPlus->text(), Load.BPlus, true, false);
    take(edtLoad, labLoad->text(), Load.LoadOhm, true, false);
    take(edtRk, tr("Cathode resistor"), Load.RkOhm, true, false);
    // Fixed bias takes 0 V or below and is read whichever bias is chosen.
    if (const auto v = ParseValue(edtFixedVg1->text()); v && *v <= 0)
        Load.FixedVg1 = *v;
    else
        bad << tr("Fixed bias: \"%1\" is not a grid voltage (0 V or below)").arg(edtFixedVg1->text());
    // The screen field is read only for pentodes; it is hidden for other models.
    if (CurrentModel && CurrentModel->Pentode)
        take(edtVg2, tr("Screen"), Load.Vg2, true, false);
    // The kind changes only through its buttons' handler, which reads the
    // fields for the kind they were typed for first.
    Load.Bias = rbFixed->isChecked() ? TBiasKind::Fixed : TBiasKind::Cathode;
    Load.ClassAB = cbClassAB->isChecked();
    // The kind's slot follows Load, so switching kinds and back restores these values.
    KindValues[std::size_t(KindIndex(Load.Kind))] = {Load.BPlus, Load.LoadOhm};
    if (bad.isEmpty()) {
        labInputError->hide();
    } else {
        // The last good values stay in use and come back into the fields.
        labInputError->setText(bad.join(QLatin1Char('\n')) + tr("\nThe last good value is kept."));
        labInputError->show();
    }
}

void TfrmCurves::ShowFields()
{
    // Filling is restored rather than cleared, so a call made while it is already set keeps it
    // set.
    const bool was = Filling;
    Filling = true;
    rbResistive->setChecked(Load.Kind == TLoadKind::Resistive);
    rbTransformer->setChecked(Load.Kind == TLoadKind::Transformer);
    rbPushPull->setChecked(Load.Kind == TLoadKind::PushPull);
    cbClassAB->setChecked(Load.ClassAB);
    rbCathode->setChecked(Load.Bias == TBiasKind::Cathode);
    rbFixed->setChecked(Load.Bias == TBiasKind::Fixed);
    edtBPlus->setText(Figure(Load.BPlus));
    edtLoad->setText(Ohms(Load.LoadOhm));
    edtRk->setText(Ohms(Load.RkOhm));
    edtFixedVg1->setText(Figure(Load.FixedVg1));
    edtVg2->setText(Figure(Vg2()));
    // Cleared so that the next editingFinished does not treat the text put here as typed.
    for (QLineEdit* e : {edtBPlus, edtLoad, edtRk, edtFixedVg1, edtVg2})
        e->setModified(false);
    UpdateKindControls();
    Filling = was;
}

// For the transformer and push-pull kinds the supply field holds the anode voltage at rest, as
// PlacePoint writes it.
void TfrmCurves::UpdateKindControls()
{
    switch (Load.Kind) {
    case TLoadKind::Resistive:
        labBPlus->setText(tr("B+ (V)"));
        labLoad->setText(tr("Anode resistor (Ω)"));
        break;
    case TLoadKind::Transformer:
        labBPlus->setText(tr("Va at rest (V)"));
        labLoad->setText(tr("Primary (Ω)"));
        break;
    case TLoadKind::PushPull:
        labBPlus->setText(tr("Va at rest (V)"));
        labLoad->setText(tr("Plate to plate (Ω)"));
        break;
    }
    cbClassAB->setEnabled(Load.Kind == TLoadKind::PushPull);
    edtRk->setEnabled(Load.Bias == TBiasKind::Cathode);
    edtFixedVg1->setEnabled(Load.Bias == TBiasKind::Fixed);
    const bool pentode = CurrentModel && CurrentModel->Pentode;
    labVg2->setVisible(pentode);
    edtVg2->setVisible(pentode);
}

// The whole setup replaces Load; its supply and load also go into its kind's slot, and Recompute
// reads back the fields ShowFields has just filled.
void TfrmCurves::SetStageSetup(const tubeview::TStageSetup& setup)
{
    Load = setup;
    KindValues[std::size_t(KindIndex(Load.Kind))] = {Load.BPlus, Load.LoadOhm};
    ShowFields();
    Recompute();
}

void TfrmCurves::Recompute()
{
    // ReadFields then ShowFields puts the last good values back over any text that was refused.
    ReadFields();
    ShowFields();
    if (!CurrentModel)
        return;
    ruzedo::Guarded(
        [this] {
            // PlotVaEnd needs Load's supply, read just above, to fit the load line in.
            Family = tubeview::CurveFamily(*CurrentModel, PlotVaEnd(), Vg2());
            tubeview::TStageSetup setup = Load;
            setup.Vg2 = Vg2();
            // The point is solved before PlotIaEnd, which gives it room at the top.
            Point = tubeview::SolveOperatingPoint(*CurrentModel, setup, Limits);
            // The family's own top is replaced by the rounded one the plot draws to.
            Family.IaEnd = PlotIaEnd();
            const auto points = tubeview::PublishedPoints(Db, Shown.toStdString(), *CurrentModel);
            pnlPlot->SetCurves(Family, Limits, points);
            QStringList texts;
            for (const auto& p : points)
                texts << QString::fromStdString(p.Text);
            labPublished->setText(texts.isEmpty() ? tr("No published point to check the model against.")
                                                  : tr("Published points (rings): ") + texts.join(QStringLiteral("; ")));
            SolvePoint();
        },
        this);
}

void TfrmCurves::SolvePoint()
{
    tubeview::TStageSetup setup = Load;
    setup.Vg2 = Vg2();
    Point = tubeview::SolveOperatingPoint(*CurrentModel, setup, Limits);
    ShowPoint();
}

void TfrmCurves::SetPoint(double va, double vg1)
{
    // A typed point moves the supply so that the load line passes through it.
    PlacePoint(va, vg1, true);
}

void TfrmCurves::PlacePoint(double va, double vg1, bool moveSupply)
{
    if (!CurrentModel)
        return;
    tubeview::TStageSetup setup = Load;
    setup.Vg2 = Vg2();
    // EvaluateAt gives the point and its figures at the given Va and Vg1, or Found false with a
    // Problem.
    Point = tubeview::EvaluateAt(*CurrentModel, setup, Limits, va, vg1);
    if (Point.Found) {
        // The load and bias that give this point, so that the lines drawn
        // pass through it.
        if (moveSupply)
            Load.BPlus = Load.Kind == TLoadKind::Resistive ? Point.Va + Point.IaMa * Load.LoadOhm / 1000 : Point.Va;
        const double tubes = Load.Kind == TLoadKind::PushPull ? 2 : 1;
        // Rk = -Vg1 / (tubes·Ia), times 1000 for ohms: -1.5 V at 1.2 mA gives 1250 Ω; a pair at
        // -15 V and 40 mA each gives 187.5 Ω. A grid at 0 V or above, or no current, leaves the
        // resistor as it was.
        if (Load.Bias == TBiasKind::Cathode && Point.IaMa > 0 && Point.Vg1 < 0)
            Load.RkOhm = -Point.Vg1 / (tubes * Point.IaMa) * 1000;
        else if (Load.Bias == TBiasKind::Fixed)
            Load.FixedVg1 = Point.Vg1;
        KindValues[std::size_t(KindIndex(Load.Kind))] = {Load.BPlus, Load.LoadOhm};
        // Fields change only for a point that was found; otherwise they keep the values typed.
        ShowFields();
    }
    ShowPoint();
}

// The grid voltage at which the model carries iaMa at va (0 V at most).
static double GridFor(const datapack::TTubeModel& model, double va, double iaMa, double vg2)
{
    // A floor of 1e-4 mA keeps a zero target finite. lo doubles from -1 V until the current there
    // is at or below the target, stopping at -2048 V.
    const double target = std::max(iaMa, 1e-4);
    double lo = -1, hi = 0;
    while (tubeview::PlateCurrentMa(model, va, lo, vg2) > target && lo > -2000)
        lo *= 2;
    // Fifty halvings between lo and 0 V; a target above the current at 0 V drives the result
    // towards 0 V, never above it.
    for (int k = 0; k < 50; ++k) {
        const double m = (lo + hi) / 2;
        (tubeview::PlateCurrentMa(model, va, m, vg2) > target ? hi : lo) = m;
    }
    return (lo + hi) / 2;
}

void TfrmCurves::DragPoint(double va, double iaMa)
{
    if (!CurrentModel)
        return;
    // For the other kinds only the drag's Va is used; the point slides along the load line.
    if (Load.Kind != TLoadKind::PushPull) {
        MoveAlongLoadLine(va);
        return;
    }
    // A pair's lines are drawn from its point at rest, so that point goes
    // where the cursor is, below the Vg1 = 0 curve.
    va = std::max(va, 1.0);
    iaMa = std::min(iaMa, tubeview::PlateCurrentMa(*CurrentModel, va, 0, Vg2()));
    PlacePoint(va, GridFor(*CurrentModel, va, iaMa, Vg2()), true);
}

void TfrmCurves::MoveAlongLoadLine(double va)
{
    // Without a drawn line there is nothing to slide along.
    if (!CurrentModel || Lines.empty())
        return;
    const tubeview::TLine& line = Lines.front();
    const double vg2 = Vg2();
    auto lineIa = [&](double v) { return LineIaAt(line, v); };
    // Beyond the line's ends the point stays at the nearer end.
    double lo = *std::min_element(line.Va.begin(), line.Va.end());
    double hi = *std::max_element(line.Va.begin(), line.Va.end());
    va = std::clamp(va, lo, hi);
    auto ia = lineIa(va);
    if (!ia)
        return;
    // Left of where the line meets the Vg1 = 0 curve the grid would draw
    // current: the point stops there.
    auto above = [&](double v) { return tubeview::PlateCurrentMa(*CurrentModel, v, 0, vg2) < lineIa(v).value_or(0); };
    if (above(va)) {
        double a = va, b = hi;
        for (int k = 0; k < 50; ++k) {
            const double m = (a + b) / 2;
            (above(m) ? a : b) = m;
        }
        va = b;
        ia = lineIa(va);
    }
    // A resistor's line stays where it is; a transformer's moves with its
    // quiescent point, along itself.
    PlacePoint(va, GridFor(*CurrentModel, va, *ia, vg2), Load.Kind != TLoadKind::Resistive);
}

void TfrmCurves::ShowPoint()
{
    tubeview::TStageSetup setup = Load;
    setup.Vg2 = Vg2();
    // Before CurveFamily has run the plot's width is worked out afresh.
    const double vaEnd = Family.VaEnd > 0 ? Family.VaEnd : PlotVaEnd();
    const double iaEnd = Family.IaEnd;
    std::optional<tubeview::TLine> bias;
    // The cathode bias line depends only on the resistor and the curves, not on the point.
    if (Load.Bias == TBiasKind::Cathode)
        bias = BiasLineAlongVa(*CurrentModel, setup, vaEnd, iaEnd);
    if (Point.Found) {
        // Lines is kept: MoveAlongLoadLine slides the point along its first line.
        Lines = tubeview::LoadLines(*CurrentModel, setup, Point, vaEnd, iaEnd);
    } else {
        Lines.clear();
        // A resistor's line stands without a point.
        if (Load.Kind == TLoadKind::Resistive)
            Lines = tubeview::LoadLines(*CurrentModel, setup, Point, vaEnd, iaEnd);
    }
    pnlPlot->SetLoad(Lines, bias, Point.Found ? std::optional<QPointF>(QPointF(Point.Va, Point.IaMa)) : std::nullopt);

    const bool was = Filling;
    Filling = true;
    // The point's fields change under Filling, so they start no recompute; a point not found
    // leaves them as typed.
    if (Point.Found) {
        edtPointVa->setText(Figure(Point.Va));
        edtPointVg1->setText(Figure(Point.Vg1));
    }
    Filling = was;

    if (!Point.Found) {
        labPoint->setText(Point.Problem.empty() ? tr("No operating point: the bias line misses the curves")
                                                : QString::fromStdString(Point.Problem));
        for (QLabel* l : {labDissipation, labGain, labSwing, labPower, labDistortion})
            l->clear();
        labWarning->hide();
        // Without a point the note follows the model alone.
        labApproximate->setVisible(CurrentModel->Approximate());
        labApproximate->setText(tr(ApproximateText));
        return;
    }
    labPoint->setText(tr("Va %1 V, Ia %2 mA, Vg1 %3 V").arg(Figure(Point.Va), Figure(Point.IaMa), Figure(Point.Vg1)));
    if (Limits.PaMax > 0)
        labDissipation->setText(tr("Anode %1 W: %2 % of Pa max (%3 W)")
                                    .arg(Figure(Point.PaW), Fixed(Point.PaPercent, 0), Figure(Limits.PaMax)));
    else
        labDissipation->setText(tr("Anode %1 W (Pa max not known)").arg(Figure(Point.PaW)));
    // The warning shows only when a Pa max is known and the point exceeds it.
    const bool over = Limits.PaMax > 0 && Point.PaPercent > 100;
    labWarning->setText(over ? tr("Above Pa max: %1 % of the rated dissipation").arg(Fixed(Point.PaPercent, 0))
                             : QString());
    labWarning->setVisible(over);
    labGain->setText(tr("Gain %1 bypassed, %2 unbypassed").arg(Figure(Point.Gain), Figure(Point.GainUnbypassed)));
    labGain->setToolTip(tr("The stage's voltage gain with the cathode resistor bypassed by a capacitor, and without"));
    labSwing->setText(tr("Swing %1 V peak to cut-off or grid current").arg(Figure(Point.SwingV)));
    labPower->setText(tr("Output %1 W into the load").arg(Figure(Point.PoutW)));
    labDistortion->setText(tr("2nd harmonic about %1 %").arg(Fixed(Point.Thd2Pct, 1)));
    // Either the point's own estimate or the model is enough to show the note.
    const bool approximate = Point.Approximate || CurrentModel->Approximate();
    labApproximate->setText(tr(ApproximateText));
    labApproximate->setVisible(approximate);
}

// ---- Exports ------------------------------------------------------------------------

QString TfrmCurves::FileStem() const
{
    // The designator, "-" and the section if there is one; anything but letters, digits, '.', '_'
    // and '-' becomes '_'. "ECC83/12AX7" gives "ECC83_12AX7"; an empty result gives "tube".
    QString stem = Shown;
    if (CurrentModel && !CurrentModel->Section.empty())
        stem += QLatin1Char('-') + QString::fromStdString(CurrentModel->Section);
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    stem.replace(unsafe, QStringLiteral("_"));
    return stem.isEmpty() ? QStringLiteral("tube") : stem;
}

void TfrmCurves::ExportFile(const QString& caption, const QString& suffix, const QString& filter,
                            const QByteArray& bytes)
{
    const QString path = ruzedo::AskSaveFileName(this, caption, FileStem() + suffix, filter);
    // An empty path is a cancelled dialog and writes nothing.
    if (path.isEmpty())
        return;
    ruzedo::WriteWholeFile(path, bytes);
}

void TfrmCurves::ExportSpice()
{
    if (!CurrentModel)
        return;
    ExportFile(tr("Save the SPICE model"), QStringLiteral(".inc"), tr("SPICE subcircuits (*.inc *.lib *.cir)"),
               QByteArray::fromStdString(tubeview::SpiceSubcircuit(*CurrentModel)));
}

void TfrmCurves::ExportCsv()
{
    if (!CurrentModel)
        return;
    ExportFile(tr("Save the curves"), QStringLiteral("-curves.csv"), tr("CSV files (*.csv)"),
               QByteArray::fromStdString(tubeview::CurvesCsv(Family)));
}

void TfrmCurves::ExportPng()
{
    if (!CurrentModel)
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The picture is encoded into memory first, so ExportFile writes it like the other exports'
    // bytes.
    buffer.open(QIODevice::WriteOnly);
    // Drawn at the widget's size and the screen's pixel ratio, so a high-density screen gives more
    // pixels.
    pnlPlot->Image(pnlPlot->size(), pnlPlot->devicePixelRatioF()).save(&buffer, "PNG");
    ExportFile(tr("Save the plot"), QStringLiteral("-curves.png"), tr("PNG pictures (*.png)"), bytes);
}

void TfrmCurves::ExportSvg()
{
    if (!CurrentModel)
        return;
    ExportFile(tr("Save the plot"), QStringLiteral("-curves.svg"), tr("SVG drawings (*.svg)"),
               pnlPlot->Svg(pnlPlot->size(), tr("%1: plate curves and load line").arg(Shown)));
}

// ---- The window and what it remembers -------------------------------------------

void TfrmCurves::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A tube noted while the window was hidden is worked out now that it shows.
    if (Pending)
        ShowDesignator(Shown);
}

void TfrmCurves::ShowWindow()
{
    // raise and activateWindow bring a window already open to the front with focus.
    show();
    raise();
    activateWindow();
}

void TfrmCurves::SaveSettings(QSettings& settings) const
{
    using namespace ruzedo::settingkeys;
    settings.setValue(Key(CurvesGeometry), saveGeometry());
    // The kind as its KindIndex slot and the bias as 0 for cathode, 1 for fixed; LoadSettings
    // reads both back in these forms.
    settings.setValue(Key(CurvesKind), KindIndex(Load.Kind));
    settings.setValue(Key(CurvesBias), Load.Bias == TBiasKind::Fixed ? 1 : 0);
    settings.setValue(Key(CurvesRk), Load.RkOhm);
    settings.setValue(Key(CurvesFixedVg1), Load.FixedVg1);
    settings.setValue(Key(CurvesClassAB), Load.ClassAB);
    QList<QVariant> values;
    // Flattened as supply, load for each kind in slot order: six numbers.
    for (const auto& [bplus, load] : KindValues)
        values << bplus << load;
    settings.setValue(Key(CurvesLoads), values);
}

void TfrmCurves::LoadSettings(const QSettings& settings)
{
    using namespace ruzedo::settingkeys;
    restoreGeometry(settings.value(Key(CurvesGeometry)).toByteArray());
    // A value that cannot be read, or that no stage could have, leaves the
    // default.
    auto number = [&](const char* key, double fallback, bool positive) {
        bool ok = false;
        const double v = settings.value(Key(key)).toDouble(&ok);
        return ok && std::isfinite(v) && (positive ? v > 0 : v <= 0) ? v : fallback;
    };
    const QList<QVariant> values = settings.value(Key(CurvesLoads)).toList();
    for (std::size_t k = 0; k < KindValues.size(); ++k) {
        bool okB = false, okL = false;
        // A kind's pair is read only when the list reaches both its entries: a list of four
        // numbers restores the first two kinds, and push-pull keeps its defaults. Each number
        // falls back on its own.
        const double b = values.size() > int(2 * k + 1) ? values[int(2 * k)].toDouble(&okB) : 0;
        const double l = values.size() > int(2 * k + 1) ? values[int(2 * k + 1)].toDouble(&okL) : 0;
        KindValues[k] = {okB && b > 0 && std::isfinite(b) ? b : KindDefaults[k].BPlus,
                         okL && l > 0 && std::isfinite(l) ? l : KindDefaults[k].LoadOhm};
    }
    const int kind = settings.value(Key(CurvesKind), 0).toInt();
    // Any number other than 1 or 2 gives the resistive kind.
    Load.Kind = kind == 1 ? TLoadKind::Transformer : kind == 2 ? TLoadKind::PushPull : TLoadKind::Resistive;
    Load.BPlus = KindValues[std::size_t(KindIndex(Load.Kind))].first;
    Load.LoadOhm = KindValues[std::size_t(KindIndex(Load.Kind))].second;
    Load.Bias = settings.value(Key(CurvesBias), 0).toInt() == 1 ? TBiasKind::Fixed : TBiasKind::Cathode;
    // The fallbacks are a default-built TStageSetup's values.
    Load.RkOhm = number(CurvesRk, tubeview::TStageSetup{}.RkOhm, true);
    Load.FixedVg1 = number(CurvesFixedVg1, tubeview::TStageSetup{}.FixedVg1, false);
    Load.ClassAB = settings.value(Key(CurvesClassAB), false).toBool();
    ShowFields();
    // Without a model the fields show the settings and nothing is computed.
    if (CurrentModel)
        Recompute();
}
