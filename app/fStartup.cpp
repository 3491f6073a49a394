// SPDX-License-Identifier: GPL-3.0-or-later
#include "fStartup.h"
#include "ui_fStartup.h"

#include "platform/Settings.h"
#include "UiFont.h"
#include "VerView.h"
#include "platform/Messages.h"
#include "platform/Modal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

// The flags give the splash a title bar with the window system's buttons turned off, and keep it
// above other windows. The pack bytes are held in Pack until the first activation loads them.
TfrmRuzeDoStartup::TfrmRuzeDoStartup(datapack::TDatabase& db, datapack::TPackBytes pack, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TfrmRuzeDoStartup>()), Db(db), Pack(pack)
{
    ui->setupUi(this);
    // The window cannot be resized, and the centring at the end of the constructor works from this
    // fixed rectangle.
    setFixedSize(267, 221);

    // On a screen where a designed pixel takes more than one, the picture
    // drawn at twice the pixels (its file name tells Qt its ratio); the About
    // box shows the same one.
    ProgramPicture = QPixmap(devicePixelRatioF() > 1 ? QStringLiteral(":/art/program@2x.png")
                                                     : QStringLiteral(":/art/program.png"));
    // ProgramPicture is kept as a member because Picture() hands the same pixmap to the About
    // window.
    ui->Image1->setPixmap(ProgramPicture);

    ui->Label2->setFont(ruzedo::DesignedFont("Arial", 12));
    ui->Label2->setText(QStringLiteral("Copyright ") + ruzedo::settings::Text(ruzedo::settings::CopyrightYears) +
                        QLatin1Char(' ') + ruzedo::settings::Text(ruzedo::settings::MakerName));
    ui->Label1->setFont(ruzedo::DesignedFont("Arial", 12));

    ui->labApplication->setFont(ruzedo::DesignedFont("Arial", 16, true));
    QPalette white = ui->labApplication->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    ui->labApplication->setPalette(white);

    // The fonts and palettes must be set before FormCreate, which positions the version label from
    // the application label's final size.
    FormCreate();

    // A 267 x 221 window has rect().center() at (133, 110), so on a screen whose available centre
    // is (960, 540) it moves to (827, 430). With no primary screen it stays where it was placed.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmRuzeDoStartup::FormCreate()
{
    ruzedo::CopyMessageFace(this);
    ui->labApplication->setText(ruzedo::settings::Text(ruzedo::settings::ApplicationName));
    ui->labApplication->adjustSize();
    // Paints the application name before CreateTables runs, without handling clicks or keys.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // These tables stay alive until the destructor frees them, after the program's other windows
    // have used them.
    Db.CreateTables();

    QFont font = ruzedo::DesignedFont("Arial", 16, true);
    // Bold at 12 points: the 16 only comes along with the designed bold face.
    font.setPointSize(12);
    ui->VersionLabel->setFont(font);
    QPalette white = ui->VersionLabel->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    ui->VersionLabel->setPalette(white);
    ui->VersionLabel->SetInfoCategory(ruzedo::icVersion);
    ui->VersionLabel->SetCaption(QStringLiteral("Version:"));
    // This depends on the adjustSize call above, so the label's height matches its text before the
    // version label is placed 4 px below it.
    ui->VersionLabel->move(ui->labApplication->x(), ui->labApplication->y() + ui->labApplication->height() + 4);
}

TfrmRuzeDoStartup::~TfrmRuzeDoStartup()
{
    Db.FreeTables();
}

void TfrmRuzeDoStartup::SetStatus(const QString& text)
{
    ui->StatusBar1->showMessage(text);
    // StatusTrace is empty unless a test sets it.
    if (StatusTrace)
        StatusTrace(text);
    // Only painting: the splash has nothing to click, and no other window
    // of the program exists yet.
    ui->StatusBar1->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmRuzeDoStartup::LoadDatabase()
{
    // Each load step's text goes to the status line. Any error message appears in an error box
    // over the splash, and LoadFailed receives the load's failure flag for the main window to
    // read.
    datapack::LoadDatabase(
        Db, Pack, [this](const std::string& status) { SetStatus(QString::fromStdString(status)); },
        [this](const std::string& message) {
            ruzedo::ShowMessage(ruzedo::TBoxKind::Error, QString::fromStdString(message), this);
        },
        LoadFailed);
}

void TfrmRuzeDoStartup::FormActivate()
{
    if (Activated)
        return;
    Activated = true;
    // Lets the splash appear on screen before the long load blocks the event loop.
    ruzedo::LetWindowPaint(this);
    SetStatus(QStringLiteral("Initialising"));
    LoadDatabase();
    // This text stays in the status line while the main window is being built.
    SetStatus(QStringLiteral("Loading main application"));
}

void TfrmRuzeDoStartup::closeEvent(QCloseEvent* event)
{
    // The user cannot close the splash; the program hides it.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}
