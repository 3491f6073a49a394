#include "fStartup.h"

#include "platform/Settings.h"
#include "UiFont.h"
#include "VerView.h"
#include "platform/Messages.h"
#include "platform/Modal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

TfrmRuzeDoStartup::TfrmRuzeDoStartup(datapack::TDatabase& db, datapack::TPackBytes pack, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      Db(db), Pack(pack)
{
    setObjectName(QStringLiteral("frmRuzeDoStartup"));
    setWindowTitle(QStringLiteral("Loading..."));
    setFixedSize(267, 221);

    ProgramPicture = QPixmap(QStringLiteral(":/art/program.png"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(4, 4, 260, 195);
    Image1->setPixmap(ProgramPicture);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setGeometry(4, 4, 260, 195);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(12, 176, 245, 17);
    Label2->setWordWrap(true);
    Label2->setFont(ruzedo::DesignedFont("Arial", 12));
    Label2->setText(QStringLiteral("Copyright ") + ruzedo::settings::Text(ruzedo::settings::CopyrightYears) +
                    QLatin1Char(' ') + ruzedo::settings::Text(ruzedo::settings::MakerName));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 136, 169, 33);
    Label1->setWordWrap(true);
    Label1->setFont(ruzedo::DesignedFont("Arial", 12));
    Label1->setText(QStringLiteral("Vacuum tube data with parametric search"));

    labApplication = new QLabel(QStringLiteral("."), this);
    labApplication->setObjectName(QStringLiteral("labApplication"));
    labApplication->move(12, 40);
    labApplication->setFont(ruzedo::DesignedFont("Arial", 16, true));
    QPalette white = labApplication->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    labApplication->setPalette(white);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, 221 - 19, 267, 19);

    FormCreate();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmRuzeDoStartup::FormCreate()
{
    ruzedo::CopyMessageFace(this);
    labApplication->setText(ruzedo::settings::Text(ruzedo::settings::ApplicationName));
    labApplication->adjustSize();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Db.CreateTables();

    VersionLabel = new ruzedo::TVersionView(this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    QFont font = ruzedo::DesignedFont("Arial", 16, true);
    font.setPointSize(12);
    VersionLabel->setFont(font);
    QPalette white = VersionLabel->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    VersionLabel->setPalette(white);
    VersionLabel->SetInfoCategory(ruzedo::icVersion);
    VersionLabel->SetCaption(QStringLiteral("Version:"));
    VersionLabel->move(labApplication->x(), labApplication->y() + labApplication->height() + 4);
    StatusBar1->raise();
}

TfrmRuzeDoStartup::~TfrmRuzeDoStartup()
{
    Db.FreeTables();
}

void TfrmRuzeDoStartup::SetStatus(const QString& text)
{
    StatusBar1->showMessage(text);
    if (StatusTrace)
        StatusTrace(text);
    // Only painting: the splash has nothing to click, and no other window
    // of the program exists yet.
    StatusBar1->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmRuzeDoStartup::LoadDatabase()
{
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
    ruzedo::LetWindowPaint(this);
    SetStatus(QStringLiteral("Initialising"));
    LoadDatabase();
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
