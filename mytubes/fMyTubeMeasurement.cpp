// SPDX-License-Identifier: GPL-3.0-or-later
#include "fMyTubeMeasurement.h"
#include "ui_fMyTubeMeasurement.h"

#include "platform/HelpContext.h"
#include "platform/Messages.h"

#include <QDate>
#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace {

// The same help context number as the other My tubes windows use.
constexpr int MyTubesHelpContext = 73;

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

QString Number(double v)
{
    // Six significant digits: 250 gives "250", and 1.35 gives "1.35".
    return QString::number(v, 'g', 6);
}

QString Number(const std::optional<double>& v)
{
    // Nothing gives an empty field, which Figure reads back as nothing.
    return v ? Number(*v) : QString();
}

} // namespace

TfrmMyTubeMeasurement::TfrmMyTubeMeasurement(TCommit commit, QWidget* parent)
    : QDialog(parent), Commit(std::move(commit))
{
    ui = std::make_unique<Ui::TfrmMyTubeMeasurement>();
    ui->setupUi(this);
    ruzedo::SetHelpContext(this, MyTubesHelpContext);
    // A new measurement is dated today in ISO form unless SetMeasurement brings a date.
    ui->edtDate->setText(QDate::currentDate().toString(Qt::ISODate));
    // Hidden until SetReference fills it.
    ui->labReference->hide();
    connect(ui->btnsMeasurement, &QDialogButtonBox::accepted, this, &TfrmMyTubeMeasurement::accept);
    connect(ui->btnsMeasurement, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfrmMyTubeMeasurement::~TfrmMyTubeMeasurement() = default;

QString TfrmMyTubeMeasurement::PointText(const stock::TTestPoint& point)
{
    QStringList parts{QStringLiteral("Va %1 V").arg(Number(point.Va))};
    // Vg2 appears only when the point has one, so a triode point names just Va and Vg1. These
    // words are not translated.
    if (point.Vg2)
        parts << QStringLiteral("Vg2 %1 V").arg(Number(*point.Vg2));
    parts << QStringLiteral("Vg1 %1 V").arg(Number(point.Vg1));
    return parts.join(QStringLiteral(", "));
}

std::optional<double> TfrmMyTubeMeasurement::Figure(const QString& text, const QString& field)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Commas become points and the C locale reads the result, so "1,35" is 1.35 whatever the
    // user's locale, and "1,000" is 1.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Infinite and NaN results are refused like text that does not parse. The message quotes the
    // trimmed text as typed, comma included.
    if (!ok || !std::isfinite(v))
        throw std::runtime_error(tr("%1: \"%2\" is not a number").arg(field, text.trimmed()).toStdString());
    return v;
}

void TfrmMyTubeMeasurement::SetReference(const std::optional<stock::TReference>& reference, const QString& type)
{
    // Without a reference the label says why; an empty type means the tube was not linked to the
    // database at all.
    if (!reference) {
        ui->labReference->setText(type.isEmpty()
                                      ? tr("This tube is not in the database: the measurement is kept without a comparison.")
                                      : tr("The database has no test point for %1: the measurement is kept without a comparison.").arg(type));
        ui->labReference->show();
        return;
    }
    QStringList figures;
    if (reference->Ia)
        figures << QStringLiteral("Ia %1 mA").arg(Number(*reference->Ia));
    if (reference->S)
        figures << QStringLiteral("S %1 mA/V").arg(Number(*reference->S));
    ui->labReference->setText(tr("Compared with the %1's test point of %2: %3; %4.")
                                  .arg(Text(reference->Origin), type, PointText(reference->Point),
                                       figures.join(QStringLiteral(", "))));
    ui->labReference->show();
    // Id 0 marks a new measurement. SetMeasurement must therefore run before this, so that an
    // edited measurement keeps its own test point.
    if (Edited.Id == 0) {
        ui->edtVa->setText(Number(reference->Point.Va));
        // A triode reference has no Vg2, so that field is left blank.
        ui->edtVg2->setText(Number(reference->Point.Vg2));
        ui->edtVg1->setText(Number(reference->Point.Vg1));
        // A reference from a tester also presets the method.
        if (reference->Origin == "tester")
            ui->comMethod->setCurrentText(QStringLiteral("tester"));
    }
}

void TfrmMyTubeMeasurement::SetMeasurement(const stock::TMeasurement& m)
{
    Edited = m;
    ui->edtTube->setText(Text(m.Tube));
    // Date and method replace the defaults only when the measurement has them.
    if (!m.Date.empty())
        ui->edtDate->setText(Text(m.Date));
    if (!m.Method.empty())
        ui->comMethod->setCurrentText(Text(m.Method));
    // A new measurement leaves the test point empty for SetReference to fill.
    if (m.Id != 0) {
        ui->edtVa->setText(Number(m.Point.Va));
        ui->edtVg2->setText(Number(m.Point.Vg2));
        ui->edtVg1->setText(Number(m.Point.Vg1));
    }
    ui->edtIa->setText(Number(m.Ia));
    ui->edtS->setText(Number(m.S));
    ui->edtNotes->setText(Text(m.Notes));
}

stock::TMeasurement TfrmMyTubeMeasurement::Measurement() const
{
    // Starting from Edited keeps Id and ItemId.
    stock::TMeasurement m = Edited;
    m.Tube = ui->edtTube->text().trimmed().toStdString();
    m.Date = ui->edtDate->text().trimmed().toStdString();
    m.Method = ui->comMethod->currentText().trimmed().toStdString();
    // Figures are read in field order, so the first bad one throws and the rest go unchecked. Va
    // alone is required.
    const auto va = Figure(ui->edtVa->text(), QStringLiteral("Va"));
    if (!va)
        throw std::runtime_error(tr("Va: a measurement needs the anode voltage of its test point").toStdString());
    m.Point.Va = *va;
    m.Point.Vg2 = Figure(ui->edtVg2->text(), QStringLiteral("Vg2"));
    // A blank Vg1 is stored as 0 V, while a blank Vg2 stays absent.
    m.Point.Vg1 = Figure(ui->edtVg1->text(), QStringLiteral("Vg1")).value_or(0.0);
    m.Ia = Figure(ui->edtIa->text(), QStringLiteral("Ia"));
    m.S = Figure(ui->edtS->text(), QStringLiteral("S"));
    m.Notes = ui->edtNotes->text().trimmed().toStdString();
    return m;
}

void TfrmMyTubeMeasurement::accept()
{
    try {
        // The fields are read inside the try, so a figure that is no number and a refusal by the
        // commit both show a message and keep the dialog open.
        const stock::TMeasurement m = Measurement();
        if (Commit)
            Commit(m);
    } catch (const std::exception& e) {
        ruzedo::ShowError(e, this);
        return;
    }
    QDialog::accept();
}
