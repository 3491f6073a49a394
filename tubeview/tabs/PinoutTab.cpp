// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinoutTab.h"

#include "TabSupport.h"
#include "packwriter/qtpictures/Pictures.h"
#include "platform/HelpContext.h"
#include "tubeview/core/Designation.h"
#include "tubeview/core/TubedataCore.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace tubeview {

namespace {

using tabs::Text;

const char* const MoreBasingText = "Click here to see a list of tubes with this pinout type";
constexpr int NameHelp = 61; // the help topic of what the name says

// The packed picture when there is nothing to draw from or the drawing would
// be its own pixels; otherwise drawn at ratio x scale and shown at ratio.
// A drawing that fails (the picture font is missing) leaves the packed one.
QImage ForScreen(const QImage& packed, qreal ratio, qreal scale, const std::function<QImage(qreal)>& draw)
{
    if (!draw || (ratio == 1 && scale == 1))
        return packed;
    try {
        QImage image = draw(ratio * scale);
        image.setDevicePixelRatio(ratio);
        return image;
    } catch (const std::runtime_error&) {
        return packed;
    }
}

} // namespace

TPinoutTab::TPinoutTab(const datapack::TDatabase& db, TTubedataCore& core, QTabWidget* parent)
    : TTubeTab(db, core, parent, {"Pinout", "imgLedPinout", "Pinout"})
{
    setObjectName(QStringLiteral("tabPinout"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    pnlPinoutLeft = new QWidget(this);
    pnlPinoutLeft->setObjectName(QStringLiteral("pnlPinoutLeft"));
    pnlPinoutLeft->setFixedWidth(129);
    pnlPinoutLeft->setMinimumHeight(289);
    pnlPinoutLeft->installEventFilter(this);
    row->addWidget(pnlPinoutLeft);

    imgPinout = new QLabel(pnlPinoutLeft);
    imgPinout->setObjectName(QStringLiteral("imgPinout"));
    imgPinout->setGeometry(0, 0, 120, 120);
    imgPinout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Bevel1 = new QFrame(pnlPinoutLeft);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(0, 0, 120, 120);
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Bevel1->raise();

    labPinout = new QLabel(QStringLiteral("."), pnlPinoutLeft);
    labPinout->setObjectName(QStringLiteral("labPinout"));
    labPinout->setGeometry(0, 128, 125, 13);
    labPinout->setWordWrap(true);
    labDesc = new QLabel(QStringLiteral("."), pnlPinoutLeft);
    labDesc->setObjectName(QStringLiteral("labDesc"));
    labDesc->setGeometry(0, 144, 125, 13);
    labDesc->setWordWrap(true);

    // Where the pins come from, under the basing's description; hidden
    // when the tube has no basing or the pack does not say.
    labPinOrigin = new QLabel(pnlPinoutLeft);
    labPinOrigin->setObjectName(QStringLiteral("labPinOrigin"));
    labPinOrigin->setWordWrap(true);
    labPinOrigin->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labPinOrigin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labPinOrigin->hide();

    labName = new QLabel(pnlPinoutLeft);
    labName->setObjectName(QStringLiteral("labName"));
    labName->setWordWrap(true);
    labName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette namePalette = labName->palette();
    namePalette.setColor(QPalette::WindowText, QColor(64, 64, 64));
    labName->setPalette(namePalette);
    labPinOrigin->setPalette(namePalette);
    labName->setFocusPolicy(Qt::ClickFocus); // for F1
    labName->installEventFilter(this);
    ruzedo::SetHelpContext(labName, NameHelp);

    auto* link = new tabs::TClickLabel(tr(MoreBasingText), pnlPinoutLeft);
    link->OnClick = [this] { labMoreBasingClick(); };
    labMoreBasing = link;
    labMoreBasing->setObjectName(QStringLiteral("labMoreBasing"));
    labMoreBasing->setGeometry(0, 160, 125, 33);
    labMoreBasing->setWordWrap(true);
    labMoreBasing->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labMoreBasing->setCursor(Qt::PointingHandCursor);
    QFont linkFont;
    linkFont.setPixelSize(11);
    linkFont.setUnderline(true);
    labMoreBasing->setFont(linkFont);
    QPalette linkPalette = labMoreBasing->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    labMoreBasing->setPalette(linkPalette);

    memPinout = new QPlainTextEdit(pnlPinoutLeft);
    memPinout->setObjectName(QStringLiteral("memPinout"));
    memPinout->setReadOnly(true);
    memPinout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memPinout->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memPinout->setPlainText(tr("Pinout details"));
    memPinout->setGeometry(0, 192, 125, 97);

    pnlPinoutRight = new QFrame(this);
    pnlPinoutRight->setObjectName(QStringLiteral("pnlPinoutRight"));
    pnlPinoutRight->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlPinoutRight->setAutoFillBackground(true);
    QPalette white = pnlPinoutRight->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlPinoutRight->setPalette(white);
    pnlPinoutRight->installEventFilter(this);
    row->addWidget(pnlPinoutRight, 1);

    imgSchematic = new QLabel(pnlPinoutRight);
    imgSchematic->setObjectName(QStringLiteral("imgSchematic"));
    imgSchematic->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgSchematic->setGeometry(0, 0, 300, 280);

    LayOutPinoutColumn();
}

void TPinoutTab::Fill(TShownTube& tube)
{
    ShowNameFacts(tube.Designator());
    const auto pinout = Core.Pinout(tube.Row());
    if (pinout.HasBasing) {
        SetSchematicPicture(QImage());
        PackedDiagram = QImage();
        const auto& sources = Db.Extension.PictureSources;
        BaseSource = sources.DrawnBase(Text(pinout.BaseName).toStdString());
        BasingSource = sources.DrawnBasing(Text(pinout.BasingName).toStdString());
        if (BasingSource != nullptr && sources.BaseOf(*BasingSource) == nullptr)
            BasingSource = nullptr;
        // The base picture is shown before the diagram is decoded, so a
        // damaged diagram leaves it.
        tabs::DecodePicture(Db, Text(pinout.BaseName), PackedBase);
        SetPinoutPicture(ScreenPicture(false));
        tabs::DecodePicture(Db, Text(pinout.BasingName), PackedDiagram);
        ShowPictures(false);
        imgSchematic->show();
        imgPinout->show();
        labPinout->setText(Text(pinout.BasingName));
        labDesc->setText(Text(pinout.Description));
        QStringList lines;
        for (const auto& line : pinout.PinLines)
            lines << Text(line);
        memPinout->setPlainText(lines.join(QLatin1Char('\n')));
        labPinOrigin->setText(pinout.PinOrigin.empty() ? QString() : Text(PinOriginText(pinout.PinOrigin)));
        labPinOrigin->setVisible(!pinout.PinOrigin.empty());
        labMoreBasing->show();
        LayOutPinoutColumn();
    } else {
        labPinout->setText(tr(NoBasingText));
        imgPinout->hide();
        labDesc->clear();
        memPinout->clear();
        labPinOrigin->clear();
        labPinOrigin->hide();
        labMoreBasing->hide();
        imgSchematic->hide();
        LayOutPinoutColumn();
    }
    SetListed(pinout.HasBasing);
    SetLamp(pinout.HasBasing ? 1 : 0);
}

void TPinoutTab::labMoreBasingClick()
{
    emit PinoutListRequested(labPinout->text());
}

bool TPinoutTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == labName && tabs::OwnTopicKey(watched, event))
        return true;
    if (event->type() == QEvent::Resize) {
        if (watched == pnlPinoutRight) {
            if (DiagramScale() != DrawnScale || devicePixelRatioF() != DrawnRatio)
                ShowPictures(devicePixelRatioF() != DrawnRatio);
            else
                PlaceSchematic();
        }
        else if (watched == pnlPinoutLeft)
            LayOutPinoutColumn();
    }
    return TTubeTab::eventFilter(watched, event);
}

// The designed places, moved down where this system's font needs more
// lines than the design had room for; the pin list takes the rest.
void TPinoutTab::LayOutPinoutColumn()
{
    if (memPinout == nullptr) // still being built
        return;
    constexpr int width = 125;
    int y = 128;
    for (QLabel* label : {labPinout, labDesc}) {
        const int height = std::max(13, label->heightForWidth(width));
        label->setGeometry(0, y, width, height);
        y += height + 3;
    }
    if (!labPinOrigin->isHidden()) {
        const int height = labPinOrigin->heightForWidth(width);
        labPinOrigin->setGeometry(0, y, width, height);
        y += height + 3;
    }
    if (!labName->text().isEmpty()) {
        const int height = labName->heightForWidth(width);
        labName->setGeometry(0, y, width, height);
        y += height + 3;
    }
    y = std::max(y, 160);
    if (!labMoreBasing->isHidden()) {
        const int height = std::max(33, labMoreBasing->heightForWidth(width));
        labMoreBasing->setGeometry(0, y, width, height);
        y += height;
    }
    y = std::max(y, 192);
    memPinout->setGeometry(0, y, width, std::max(97, pnlPinoutLeft->height() - y));
}

void TPinoutTab::SetPinoutPicture(const QImage& picture)
{
    BasePicture = picture;
    imgPinout->setPixmap(QPixmap::fromImage(BasePicture));
}

void TPinoutTab::SetSchematicPicture(const QImage& picture)
{
    DiagramPicture = picture;
    imgSchematic->setPixmap(QPixmap::fromImage(DiagramPicture));
}

// The diagram grows with its panel in quarter steps (a redraw per step, not
// per pixel of a drag), never below its designed size.
qreal TPinoutTab::DiagramScale() const
{
    const QRect room = pnlPinoutRight->contentsRect();
    const qreal fit = std::min(qreal(room.width()) / packwriter::DiagramWidth,
                               qreal(room.height()) / packwriter::DiagramHeight);
    return std::max<qreal>(1, std::floor(fit * 4) / 4);
}

// The base picture (diagram false) or the basing diagram for the screen.
QImage TPinoutTab::ScreenPicture(bool diagram) const
{
    const auto& sources = Db.Extension.PictureSources;
    std::function<QImage(qreal)> draw;
    if (!diagram && BaseSource != nullptr)
        draw = [&](qreal r) { return packwriter::DrawBaseImage(*BaseSource, r); };
    if (diagram && BasingSource != nullptr)
        draw = [&](qreal r) {
            return packwriter::DrawBasingImage(*BasingSource, *sources.BaseOf(*BasingSource), sources.Abbreviations, r);
        };
    return diagram ? ForScreen(PackedDiagram, devicePixelRatioF(), DiagramScale(), draw)
                   : ForScreen(PackedBase, devicePixelRatioF(), 1, draw);
}

// The diagram, and the base picture too unless it is already drawn for
// this screen.
void TPinoutTab::ShowPictures(bool base)
{
    if (base)
        SetPinoutPicture(ScreenPicture(false));
    SetSchematicPicture(ScreenPicture(true));
    DrawnRatio = devicePixelRatioF();
    DrawnScale = DiagramScale();
    PlaceSchematic();
}

// The diagram centred on its white panel; integer division toward zero, so
// a picture larger than the panel starts left of and above it.
void TPinoutTab::PlaceSchematic()
{
    if (imgSchematic == nullptr) // still being built
        return;
    const QSize size = DiagramPicture.deviceIndependentSize().toSize();
    const int w = size.width(), h = size.height();
    imgSchematic->setGeometry((pnlPinoutRight->width() - w) / 2, (pnlPinoutRight->height() - h) / 2, std::max(w, 1),
                              std::max(h, 1));
}

// What the name says, in one short line or two: the pin list below must
// keep its room in the narrow column. The whole reading, notes included,
// is the tooltip (and tubepack explain).
void TPinoutTab::ShowNameFacts(const QString& designator)
{
    const TDesignation name = Decode(designator.toStdString());
    labName->setToolTip(Text(DescribeDesignation(name)).trimmed());
    if (!name.Recognised()) {
        labName->setText(tr("Name: no known system"));
        return;
    }
    QStringList facts;
    if (!name.Heater.empty())
        facts << Text(name.Heater);
    if (!name.Systems.empty()) {
        const bool alike = std::all_of(name.Systems.begin(), name.Systems.end(),
                                       [&](const std::string& s) { return s == name.Systems.front(); });
        if (alike && name.Systems.size() > 1) {
            facts << tr("%1\u00d7 %2").arg(name.Systems.size()).arg(Text(name.Systems.front()));
        } else {
            QStringList systems;
            for (const auto& system : name.Systems)
                systems << Text(system);
            facts << systems.join(QStringLiteral(", "));
        }
    }
    if (name.Elements > 0)
        facts << tr("%1 elements").arg(name.Elements);
    if (!name.Base.empty())
        facts << Text(name.Base);
    if (name.SpecialQuality)
        facts << tr("special quality");
    const QString system = QString::fromLatin1(NameSystemText(name.System)).section(QLatin1Char(' '), 0, 0);
    labName->setText(facts.isEmpty() ? tr("%1 name").arg(system)
                                     : tr("%1: %2").arg(system, facts.join(QStringLiteral("; "))));
}

} // namespace tubeview
