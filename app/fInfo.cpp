#include "fInfo.h"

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

constexpr char Unfilled[] = ".   .";
constexpr int ValueLeft = 168;
constexpr int ShareLeft = 216;

} // namespace

TfrmRuzeDoInfo::TfrmRuzeDoInfo(const datapack::TDatabase& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Db(db)
{
    setObjectName(QStringLiteral("frmRuzeDoInfo"));
    setWindowTitle(QStringLiteral("Database information"));
    setWindowModality(Qt::WindowModal);
    FormCreate();

    struct TRow {
        int Top, Left;
        const char* Caption;
        QLabel** Value;
        QLabel** Share;
    };
    const TRow rows[] = {
        {16, 16, "Database created:", &labCreated, nullptr},
        {40, 16, "Number of tube types:", &labDesignators, nullptr},
        {56, 32, "With pinout info", &labDesPinout, &labDesPinoutP},
        {72, 32, "With sub info", &labDesSubs, &labDesSubsP},
        {88, 32, "With rating info", &labDesRating, &labDesRatingP},
        {104, 32, "With short data", &labDesShort, &labDesShortP},
        {120, 32, "With data sheet URLs", &labDesSheets, &labDesSheetsP},
        {144, 16, "Number of pinout types:", &labPinouts, nullptr},
        {160, 16, "Number of substitute records:", &labSubs, nullptr},
        {176, 16, "Number of rating records:", &labRatings, nullptr},
        {192, 16, "Number of short data records:", &labShort, nullptr},
        {208, 16, "Number of data sheet URLs:", &labSheets, nullptr},
    };
    // Linux faces run wider than the designed one: the value column moves
    // right when a caption would reach it.
    int valueLeft = ValueLeft;
    for (const TRow& row : rows) {
        auto* caption = new QLabel(QString::fromLatin1(row.Caption), this);
        caption->adjustSize();
        caption->move(row.Left, row.Top);
        valueLeft = std::max(valueLeft, row.Left + caption->width() + 6);
    }
    const int shareLeft = ShareLeft + (valueLeft - ValueLeft);
    for (const TRow& row : rows) {
        *row.Value = new QLabel(QString::fromLatin1(Unfilled), this);
        (*row.Value)->move(valueLeft, row.Top);
        if (row.Share) {
            *row.Share = new QLabel(QString::fromLatin1(Unfilled), this);
            (*row.Share)->move(shareLeft, row.Top);
        }
    }
    const char* const names[] = {"labCreated", "labDesignators", "labDesPinout", "labDesSubs",
                                 "labDesRating", "labDesShort", "labDesSheets", "labPinouts",
                                 "labSubs", "labRatings", "labShort", "labSheets"};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        (*rows[i].Value)->setObjectName(QLatin1String(names[i]));
        if (rows[i].Share)
            (*rows[i].Share)->setObjectName(QLatin1String(names[i]) + QLatin1Char('P'));
    }

    const int width = 393 + (valueLeft - ValueLeft);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry((width - 75) / 2, 231, 75, 25);
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(width, 264);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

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
    show(labCreated, CreatedText(s.Created, locale));
    show(labDesignators, number(s.Designators));
    const std::pair<std::int32_t, std::pair<QLabel*, QLabel*>> shares[] = {
        {s.WithPinout, {labDesPinout, labDesPinoutP}},
        {s.WithSubs, {labDesSubs, labDesSubsP}},
        {s.WithRatings, {labDesRating, labDesRatingP}},
        {s.WithShort, {labDesShort, labDesShortP}},
        {s.WithSheets, {labDesSheets, labDesSheetsP}},
    };
    for (const auto& [count, labels] : shares) {
        show(labels.first, number(count));
        show(labels.second, QString::fromStdString(datapack::ShareText(count, s.Designators, separator)));
    }
    show(labPinouts, number(s.Pinouts));
    show(labSubs, number(s.SubstituteRecords));
    show(labRatings, number(s.RatingRecords));
    show(labShort, number(s.ShortRecords));
    show(labSheets, number(s.SheetRecords));

    // Day and month names of some languages run long: the window grows to
    // hold the date rather than cut it.
    const int needed = labCreated->geometry().right() + 16;
    if (needed > width()) {
        setFixedWidth(needed);
        btnClose->move((needed - btnClose->width()) / 2, btnClose->y());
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
