// SPDX-License-Identifier: GPL-3.0-or-later
#include "fInfo.h"
#include "ui_fInfo.h"

#include "UiFont.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int ValueLeft = 168;
constexpr int ShareLeft = 216;

} // namespace

TfrmRuzeDoInfo::TfrmRuzeDoInfo(const datapack::TDatabase& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TfrmRuzeDoInfo>()), Db(db)
{
    ui->setupUi(this);
    FormCreate();

    struct TRow {
        QLabel* Caption;
        QLabel* Value;
        QLabel* Share;
    };
    const TRow rows[] = {
        {ui->Label1, ui->labCreated, nullptr},
        {ui->Label2, ui->labDesignators, nullptr},
        {ui->Label3, ui->labDesPinout, ui->labDesPinoutP},
        {ui->Label4, ui->labDesSubs, ui->labDesSubsP},
        {ui->Label5, ui->labDesRating, ui->labDesRatingP},
        {ui->Label6, ui->labDesShort, ui->labDesShortP},
        {ui->Label7, ui->labDesSheets, ui->labDesSheetsP},
        {ui->Label8, ui->labPinouts, nullptr},
        {ui->Label9, ui->labSubs, nullptr},
        {ui->Label10, ui->labRatings, nullptr},
        {ui->Label11, ui->labShort, nullptr},
        {ui->Label12, ui->labSheets, nullptr},
    };
    // Linux faces run wider than the designed one: the value column moves
    // right when a caption would reach it.
    int valueLeft = ValueLeft;
    for (const TRow& row : rows) {
        row.Caption->adjustSize();
        valueLeft = std::max(valueLeft, row.Caption->x() + row.Caption->width() + 6);
    }
    const int shareLeft = ShareLeft + (valueLeft - ValueLeft);
    for (const TRow& row : rows) {
        row.Value->move(valueLeft, row.Value->y());
        if (row.Share)
            row.Share->move(shareLeft, row.Share->y());
    }

    const int width = 393 + (valueLeft - ValueLeft);
    ui->btnClose->move((width - ui->btnClose->width()) / 2, ui->btnClose->y());
    setFixedSize(width, 264);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmRuzeDoInfo::~TfrmRuzeDoInfo() = default;

void TfrmRuzeDoInfo::FormCreate()
{
    ruzedo::CopyMessageFace(this);
}

QString TfrmRuzeDoInfo::CreatedText(double created, const QLocale& locale)
{
    const datapack::TDateTimeParts p = datapack::DecodeCreated(created);
    const QDateTime when(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second));
    return locale.toString(when, QStringLiteral("dddd d MMMM yyyy HH:mm:ss"));
}

void TfrmRuzeDoInfo::FormActivate()
{
    ruzedo::THourglass hourglass;
    const datapack::TStatistics s = datapack::ComputeStatistics(Db);
    const QLocale locale;
    const QString point = locale.decimalPoint();
    const char separator = point.size() == 1 && point[0].unicode() < 0x80 ? char(point[0].unicode()) : '.';

    auto show = [](QLabel* label, const QString& text) {
        label->setText(text);
        label->adjustSize();
    };
    auto number = [](auto value) { return QString::number(value); };
    show(ui->labCreated, CreatedText(s.Created, locale));
    show(ui->labDesignators, number(s.Designators));
    const std::pair<std::int32_t, std::pair<QLabel*, QLabel*>> shares[] = {
        {s.WithPinout, {ui->labDesPinout, ui->labDesPinoutP}},
        {s.WithSubs, {ui->labDesSubs, ui->labDesSubsP}},
        {s.WithRatings, {ui->labDesRating, ui->labDesRatingP}},
        {s.WithShort, {ui->labDesShort, ui->labDesShortP}},
        {s.WithSheets, {ui->labDesSheets, ui->labDesSheetsP}},
    };
    for (const auto& [count, labels] : shares) {
        show(labels.first, number(count));
        show(labels.second, QString::fromStdString(datapack::ShareText(count, s.Designators, separator)));
    }
    show(ui->labPinouts, number(s.Pinouts));
    show(ui->labSubs, number(s.SubstituteRecords));
    show(ui->labRatings, number(s.RatingRecords));
    show(ui->labShort, number(s.ShortRecords));
    show(ui->labSheets, number(s.SheetRecords));

    // Day and month names of some languages run long: the window grows to
    // hold the date rather than cut it.
    const int needed = ui->labCreated->geometry().right() + 16;
    if (needed > width()) {
        setFixedWidth(needed);
        ui->btnClose->move((needed - ui->btnClose->width()) / 2, ui->btnClose->y());
    }
}

void TfrmRuzeDoInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (Shown)
        return;
    Shown = true;
    ruzedo::Guarded([this] { FormActivate(); }, this);
}
