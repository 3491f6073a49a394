#include "fAbout.h"

#include "platform/Settings.h"
#include "UiFont.h"
#include "VerView.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

namespace {

constexpr char UpxHomeFirst[] = "https://www.oberhumer.com/opensource/upx/";
constexpr char UpxHomeSecond[] = "https://upx.github.io/";

const char Credits[] =
    RUZEDO_APPLICATION_NAME " was written by the Ruzedo developers in C++ with Qt.\n"
    "\n"
    "Thanks to\n"
    "- the collectors and publishers of tube data sheets on the web, whose pages the data sheet links lead to;\n"
    "- the authors of the public tube tables and symbol libraries the database was built from (see the data "
    "README);\n"
    "- everyone who reported a wrong pinout or rating: each report makes the next build better;\n"
    "- the Qt, CMake and Debian projects.";

QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

} // namespace

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    QFont font = ruzedo::DesignedFont("Arial", 12);
    font.setUnderline(true);
    setFont(font);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    setPalette(blue);
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

TfrmRuzeDoAbout::TfrmRuzeDoAbout(const QPixmap& picture, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRuzeDoAbout"));
    setWindowTitle(QStringLiteral("About..."));
    setWindowModality(Qt::WindowModal);
    setFixedSize(409, 280);
    FormCreate(picture);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmRuzeDoAbout::FormCreate(const QPixmap& picture)
{
    ruzedo::CopyMessageFace(this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 8, 393, 233);

    // "About": the program picture with the name, version and maker over it.
    auto* about = new QWidget;
    about->setObjectName(QStringLiteral("TabSheet1"));
    Image1 = new QLabel(about);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(4, 4, 260, 195);
    Image1->setPixmap(picture);
    auto* bevel1 = new QFrame(about);
    bevel1->setGeometry(4, 4, 260, 195);
    bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    Label1 = new QLabel(QStringLiteral("Vacuum tube data with parametric search"), about);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 136, 169, 33);
    Label1->setWordWrap(true);
    Label1->setFont(ruzedo::DesignedFont("Arial", 12));
    Label2 = new QLabel(ruzedo::settings::Text(ruzedo::settings::CopyrightYears), about);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(12, 176, 133, 17);
    Label2->setFont(ruzedo::DesignedFont("Arial", 12));
    labKestrixAmps = new TLinkLabel(ruzedo::settings::Text(ruzedo::settings::MakerName), about);
    labKestrixAmps->setObjectName(QStringLiteral("labKestrixAmps"));
    // The designed box starts at 139; it begins after the copyright text so
    // that a wider Linux face does not run the two together.
    Label2->adjustSize();
    labKestrixAmps->adjustSize();
    labKestrixAmps->move(std::max(139, Label2->x() + Label2->width() + 6), 176);
    labKestrixAmps->setToolTip(ruzedo::settings::Text(ruzedo::settings::MakerUrl));
    connect(labKestrixAmps, &TLinkLabel::clicked, this, &TfrmRuzeDoAbout::labKestrixAmpsClick);

    labApplication = new QLabel(QStringLiteral("."), about);
    labApplication->setObjectName(QStringLiteral("labApplication"));
    labApplication->move(12, 40);
    labApplication->setFont(ruzedo::DesignedFont("Arial", 16, true));
    QPalette white = labApplication->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    labApplication->setPalette(white);
    labApplication->setText(ruzedo::settings::Text(ruzedo::settings::ApplicationName));
    labApplication->adjustSize();

    VersionLabel = new ruzedo::TVersionView(about);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    QFont versionFont = ruzedo::DesignedFont("Arial", 16, true);
    versionFont.setPointSize(12);
    VersionLabel->setFont(versionFont);
    VersionLabel->setPalette(white);
    VersionLabel->SetInfoCategory(ruzedo::icVersion);
    VersionLabel->SetCaption(QStringLiteral("Version:"));
    VersionLabel->move(labApplication->x(), labApplication->y() + labApplication->height() + 4);
    PageControl1->addTab(about, QStringLiteral("About"));

    // "Credits".
    auto* credits = new QWidget;
    credits->setObjectName(QStringLiteral("TabSheet3"));
    auto* bevel2 = new QFrame(credits);
    bevel2->setGeometry(4, 4, 378, 195);
    bevel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Memo2 = new QPlainTextEdit(QString::fromUtf8(Credits), credits);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setGeometry(16, 16, 353, 169);
    Memo2->setReadOnly(true);
    Memo2->setFrameShape(QFrame::NoFrame);
    Memo2->setBackgroundRole(QPalette::Button);
    Memo2->viewport()->setAutoFillBackground(false);
    PageControl1->addTab(credits, QStringLiteral("Credits"));

    // "UPX".
    auto* upx = new QWidget;
    upx->setObjectName(QStringLiteral("TabSheet2"));
    auto* bevel3 = new QFrame(upx);
    bevel3->setGeometry(4, 4, 378, 195);
    bevel3->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // One sentence: a selectable word-wrapped text reads as the designed
    // borderless memo without its scroll bars.
    Memo1 = new QLabel(UpxSentence(IsUpxPacked(QCoreApplication::applicationFilePath())), upx);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(16, 16, 353, 33);
    Memo1->setWordWrap(true);
    Memo1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AddLabel(upx, QStringLiteral("UPX, the Ultimate Packer for eXecutables, is by"), 16, 56);
    AddLabel(upx, QStringLiteral("Markus F.X.J. Oberhumer <markus@oberhumer.com>"), 32, 72);
    Label7 = new TLinkLabel(QString::fromLatin1(UpxHomeFirst), upx);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->move(32, 85);
    Label7->adjustSize();
    connect(Label7, &TLinkLabel::clicked, this, &TfrmRuzeDoAbout::Label7Click);
    AddLabel(upx, QStringLiteral("Laszlo Molnar <ezerotven+github@gmail.com>"), 32, 104);
    Label9 = new TLinkLabel(QString::fromLatin1(UpxHomeSecond), upx);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->move(32, 117);
    Label9->adjustSize();
    connect(Label9, &TLinkLabel::clicked, this, &TfrmRuzeDoAbout::Label9Click);
    AddLabel(upx, QStringLiteral("UPX is free software under the GNU General Public License:"), 16, 144);
    AddLabel(upx, QStringLiteral("Copyright (C) 1996-2024 Markus F.X.J. Oberhumer"), 32, 160);
    AddLabel(upx, QStringLiteral("Copyright (C) 1996-2024 Laszlo Molnar"), 32, 174);
    PageControl1->addTab(upx, QStringLiteral("UPX"));
    PageControl1->setCurrentIndex(0);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(167, 248, 75, 25);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmRuzeDoAbout::IsUpxPacked(const QString& executable)
{
    // A packed ELF file carries the packer's "UPX!" mark in its first
    // kilobytes, ahead of the compressed program.
    QFile file(executable);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(4096).contains("UPX!");
}

QString TfrmRuzeDoAbout::UpxSentence(bool packed)
{
    return packed ? QStringLiteral("This program's executable file is compressed with UPX, which unpacks it in "
                                   "memory each time it starts.")
                  : QStringLiteral("This copy of the program is not compressed: its executable file is left "
                                   "as built, without UPX.");
}

void TfrmRuzeDoAbout::labKestrixAmpsClick()
{
    ruzedo::Guarded([this] { ruzedo::OpenUrl(labKestrixAmps->toolTip()); }, this);
}

void TfrmRuzeDoAbout::Label7Click()
{
    ruzedo::Guarded([this] { ruzedo::OpenUrl(Label7->text()); }, this);
}

void TfrmRuzeDoAbout::Label9Click()
{
    ruzedo::Guarded([this] { ruzedo::OpenUrl(Label9->text()); }, this);
}
