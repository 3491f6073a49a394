// SPDX-License-Identifier: GPL-3.0-or-later
#include "fAbout.h"
#include "ui_fAbout.h"

#include "platform/Settings.h"
#include "UiFont.h"
#include "LinkLabel.h"
#include "VerView.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

namespace {

const char Credits[] =
    RUZEDO_APPLICATION_NAME " was written by the Ruzedo developers in C++ with Qt.\n"
    "\n"
    "Thanks to\n"
    "- the collectors and publishers of tube data sheets on the web, whose pages the data sheet links lead to;\n"
    "- the authors of the public tube tables and symbol libraries the database was built from (see the data "
    "README);\n"
    "- everyone who reported a wrong pinout or rating: each report makes the next build better;\n"
    "- the Qt, CMake and Debian projects.";

} // namespace

TfrmRuzeDoAbout::TfrmRuzeDoAbout(const QPixmap& picture, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmRuzeDoAbout>())
{
    ui->setupUi(this);
    setFixedSize(409, 280);
    FormCreate(picture);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmRuzeDoAbout::~TfrmRuzeDoAbout() = default;

void TfrmRuzeDoAbout::FormCreate(const QPixmap& picture)
{
    ruzedo::CopyMessageFace(this);

    // "About": the program picture with the name, version and maker over it.
    ui->Image1->setPixmap(picture);
    ui->Label1->setFont(ruzedo::DesignedFont("Arial", 12));
    ui->Label2->setText(ruzedo::settings::Text(ruzedo::settings::CopyrightYears));
    ui->Label2->setFont(ruzedo::DesignedFont("Arial", 12));
    ui->labKestrixAmps->setText(ruzedo::settings::Text(ruzedo::settings::MakerName));
    // The designed box starts at 139; it begins after the copyright text so
    // that a wider Linux face does not run the two together.
    ui->Label2->adjustSize();
    ui->labKestrixAmps->adjustSize();
    ui->labKestrixAmps->move(std::max(139, ui->Label2->x() + ui->Label2->width() + 6), 176);
    ui->labKestrixAmps->setToolTip(ruzedo::settings::Text(ruzedo::settings::MakerUrl));
    connect(ui->labKestrixAmps, &TLinkLabel::clicked, this, &TfrmRuzeDoAbout::labKestrixAmpsClick);

    ui->labApplication->setFont(ruzedo::DesignedFont("Arial", 16, true));
    QPalette white = ui->labApplication->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    ui->labApplication->setPalette(white);
    ui->labApplication->setText(ruzedo::settings::Text(ruzedo::settings::ApplicationName));
    ui->labApplication->adjustSize();

    QFont versionFont = ruzedo::DesignedFont("Arial", 16, true);
    versionFont.setPointSize(12);
    ui->VersionLabel->setFont(versionFont);
    ui->VersionLabel->setPalette(white);
    ui->VersionLabel->SetInfoCategory(ruzedo::icVersion);
    ui->VersionLabel->SetCaption(QStringLiteral("Version:"));
    ui->VersionLabel->move(ui->labApplication->x(), ui->labApplication->y() + ui->labApplication->height() + 4);

    // "Credits": the text carries the program's name from the build.
    ui->Memo2->setPlainText(QString::fromUtf8(Credits));
    ui->Memo2->setBackgroundRole(QPalette::Button);
    ui->Memo2->viewport()->setAutoFillBackground(false);

    // "UPX". One sentence: a selectable word-wrapped text reads as the
    // designed borderless memo without its scroll bars.
    ui->Memo1->setText(UpxSentence(IsUpxPacked(QCoreApplication::applicationFilePath())));
    // The links fit their own font. The plain lines keep the size of their
    // text in the application's font, a little taller than the window's
    // face, with the text centred in it: the tab has always placed them so.
    for (QLabel* line : ui->TabSheet2->findChildren<QLabel*>()) {
        if (line == ui->Memo1)
            continue;
        if (qobject_cast<TLinkLabel*>(line)) {
            line->adjustSize();
            continue;
        }
        line->setFont(QApplication::font(line));
        line->adjustSize();
        line->setFont(QFont());
    }
    connect(ui->Label7, &TLinkLabel::clicked, this, &TfrmRuzeDoAbout::Label7Click);
    connect(ui->Label9, &TLinkLabel::clicked, this, &TfrmRuzeDoAbout::Label9Click);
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
    ruzedo::Guarded([this] { ruzedo::OpenUrl(ui->labKestrixAmps->toolTip()); }, this);
}

void TfrmRuzeDoAbout::Label7Click()
{
    ruzedo::Guarded([this] { ruzedo::OpenUrl(ui->Label7->text()); }, this);
}

void TfrmRuzeDoAbout::Label9Click()
{
    ruzedo::Guarded([this] { ruzedo::OpenUrl(ui->Label9->text()); }, this);
}
