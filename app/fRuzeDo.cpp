// SPDX-License-Identifier: GPL-3.0-or-later
#include "fRuzeDo.h"
#include "ui_fRuzeDo.h"

#include "HelpHook.h"
#include "platform/Settings.h"
#include "UiFont.h"
#include "fAbout.h"
#include "fInfo.h"
#include "fStartup.h"
#include "platform/HelpContext.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/SettingKeys.h"
#include "platform/Shell.h"
#include "platform/UserSettings.h"
#include "mytubes/fMyTubes.h"
#include "tubeview/fCompare.h"
#include "tubeview/fCurves.h"
#include "tubeview/fTubedata.h"
#include "datapack/TextHelpers.h"
#include "tubeview/core/TypedName.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

void TAdvertImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

TfrmRuzeDo::TfrmRuzeDo(datapack::TDatabase& db, TfrmRuzeDoStartup& splash, QWidget* parent)
    : QMainWindow(parent), Db(db), Splash(splash)
{
    // The designed form; the controls stay reachable under their names.
    ui = std::make_unique<Ui::TfrmRuzeDo>();
    ui->setupUi(this);
    actFileExit = ui->actFileExit;
    actPrintSetup = ui->actPrintSetup;
    actPrint = ui->actPrint;
    actFileInfo = ui->actFileInfo;
    actHelpAbout = ui->actHelpAbout;
    actSearchDesignator = ui->actSearchDesignator;
    actSearchHistory = ui->actSearchHistory;
    actPrintPreview = ui->actPrintPreview;
    actSearchParametric = ui->actSearchParametric;
    actSearchWeb = ui->actSearchWeb;
    actHelpContents = ui->actHelpContents;
    AddToComparison = ui->AddToComparison;
    CompareTubes = ui->CompareTubes;
    File1 = ui->File1;
    Search1 = ui->Search1;
    Tubes1 = ui->Tubes1;
    Help1 = ui->Help1;
    pnlAdvert = ui->pnlAdvert;
    imgAdvert = ui->imgAdvert;
    // The separator below Info stands for the designed one that shows
    // nothing.
    File1->actions().at(1)->setVisible(false);
    // The user's own tubes, below the comparison.
    Tubes1->addSeparator();
    MyTubes = Tubes1->addAction(tr("&My tubes"));
    MyTubes->setObjectName(QStringLiteral("MyTubes"));
    MyTubes->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    MyTubes->setStatusTip(tr("Your own tubes, their measurements and matched sets"));
    MyTubes->setProperty("category", QStringLiteral("Tubes"));
    // The plate curves of the tube shown, below another separator.
    Tubes1->addSeparator();
    CurvesAndLoadLine = Tubes1->addAction(tr("&Curves and load line"));
    CurvesAndLoadLine->setObjectName(QStringLiteral("CurvesAndLoadLine"));
    CurvesAndLoadLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    CurvesAndLoadLine->setStatusTip(tr("The tube's plate curves, a load line and its operating point"));
    CurvesAndLoadLine->setProperty("category", QStringLiteral("Tubes"));
    QPalette black = pnlAdvert->palette();
    black.setColor(QPalette::Window, Qt::black);
    pnlAdvert->setPalette(black);
    ConnectActions();

    FormCreate();

    setMinimumWidth(616);
    resize(616, 456 + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
}

void TfrmRuzeDo::ConnectActions()
{
    connect(actFileExit, &QAction::triggered, this, [this] { ruzedo::Guarded([this] { actFileExitExecute(); }, this); });
    connect(actPrintSetup, &QAction::triggered, this, [this] { actPrintSetupExecute(); });
    connect(actPrint, &QAction::triggered, this, [this] { actPrintExecute(); });
    connect(actPrintPreview, &QAction::triggered, this, [this] { actPrintPreviewExecute(); });
    connect(actFileInfo, &QAction::triggered, this, [this] { ruzedo::Guarded([this] { actFileInfo1Click(); }, this); });
    connect(actHelpAbout, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { actHelpAboutExecute(); }, this); });
    connect(actSearchDesignator, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { actSearchDesignatorExecute(); }, this); });
    connect(actSearchParametric, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { actSearchParametricExecute(); }, this); });
    connect(actSearchWeb, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { actSearchWebExecute(); }, this); });
    connect(actHelpContents, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { actHelpContentsExecute(); }, this); });
    // The web search is for the tube shown: none before the first.
    connect(Search1, &QMenu::aboutToShow, this,
            [this] { actSearchWeb->setEnabled(!TubeFrame->ShownDesignator().isEmpty()); });
    connect(AddToComparison, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { AddToComparisonExecute(); }, this); });
    connect(CompareTubes, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { CompareTubesExecute(); }, this); });
    connect(MyTubes, &QAction::triggered, this, [this] { ruzedo::Guarded([this] { MyTubesExecute(); }, this); });
    connect(CurvesAndLoadLine, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { CurvesExecute(); }, this); });
    connect(imgAdvert, &TAdvertImage::clicked, this, [this] { ruzedo::Guarded([this] { imgAdvertClick(); }, this); });
}

void TfrmRuzeDo::FormCreate()
{
    ruzedo::CopyMessageFace(this);

    // On a screen where a designed pixel takes more than one, the strip drawn
    // at twice the pixels (its file name tells Qt its ratio).
    imgAdvert->setPixmap(QPixmap(imgAdvert->devicePixelRatioF() > 1 ? QStringLiteral(":/art/advert@2x.png")
                                                                     : QStringLiteral(":/art/advert.png")));
    imgAdvert->adjustSize();
    pnlAdvert->setVisible(true);

    TubeFrame = new TframeTubedata(Db, centralWidget());
    TubeFrame->setObjectName(QStringLiteral("TubeFrame"));
    static_cast<QVBoxLayout*>(centralWidget()->layout())->insertWidget(0, TubeFrame, 1);

    setWindowTitle(ruzedo::settings::Text(ruzedo::settings::ApplicationName));
    ruzedo::SetApplicationTitle(ruzedo::settings::Text(ruzedo::settings::ApplicationName));

    HelpFilePath = HelpFilePathFor(QCoreApplication::applicationDirPath());
    HelpHook = std::make_unique<THookHelpSystem>(HelpFilePath, ruzedo::settings::Text(ruzedo::settings::HelpWindowType));

    TubeFrame->AddListColumns();
}

TfrmRuzeDo::~TfrmRuzeDo()
{
    FormDestroy();
}

void TfrmRuzeDo::FormDestroy()
{
    HelpHook.reset();
}

QString TfrmRuzeDo::HelpFilePathFor(const QString& executableDir)
{
    return QDir(executableDir).filePath(ruzedo::settings::Text(ruzedo::settings::HelpFileName));
}

void TfrmRuzeDo::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The first showing by the message loop is the activation that ends the
    // start-up; it runs from the loop, once.
    if (!Activated)
        QTimer::singleShot(0, this, [this] { ruzedo::Guarded([this] { FormActivate(); }, this); });
}

void TfrmRuzeDo::FormActivate()
{
    if (Activated)
        return;
    Activated = true;
    auto trace = [](const char* step) {
        if (ActivationTrace)
            ActivationTrace(QString::fromLatin1(step));
    };
    ruzedo::LetWindowPaint(this);
    trace("painted");
    QThread::msleep(100);
    Splash.hide();
    trace("splash hidden");
    if (Splash.LoadFailed) {
        trace("closing");
        close();
        return;
    }
    if (StartTube.isEmpty()) {
        TubeFrame->FilterByPrefix(StartFilter);
        trace("filtered");
        if (TubeFrame->ShowFirstListed())
            trace("shown");
        return;
    }
    TubeFrame->RestoreView(StartFilter, StartTube);
    // A remembered filter and tube that show nothing (a damaged file, another
    // pack): the start-up's own list.
    if (TubeFrame->ShownDesignator().isEmpty())
        TubeFrame->FilterByPrefix(QStringLiteral("0"));
    trace("filtered");
    if (!TubeFrame->ShownDesignator().isEmpty())
        trace("shown");
}

void TfrmRuzeDo::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit Closed();
}

void TfrmRuzeDo::actFileExitExecute()
{
    close();
}

void TfrmRuzeDo::actFileInfo1Click()
{
    TfrmRuzeDoInfo info(Db, this);
    info.exec();
}

void TfrmRuzeDo::actHelpAboutExecute()
{
    TfrmRuzeDoAbout about(Splash.Picture(), this);
    about.exec();
}

void TfrmRuzeDo::actSearchDesignatorExecute()
{
    TubeFrame->FindByDesignator();
}

void TfrmRuzeDo::actSearchParametricExecute()
{
    if (auto* dialog = qobject_cast<QDialog*>(ParamWindow))
        dialog->exec();
    else
        ruzedo::ShowModal(ParamWindow);
}

void TfrmRuzeDo::actSearchWebExecute()
{
    TubeFrame->SearchWebForDatasheets(TubeFrame->ShownDesignator());
}

void TfrmRuzeDo::actHelpContentsExecute()
{
    ruzedo::ShowHelpContext(1);
}

void TfrmRuzeDo::imgAdvertClick()
{
    // Nothing is reported when no browser starts.
    ruzedo::OpenUrl(ruzedo::settings::Text(ruzedo::settings::AdvertUrl));
}

// ---- The comparison and what is remembered ------------------------------------

void TfrmRuzeDo::AddToComparisonExecute()
{
    if (!CompareWindow)
        return;
    const QStringList selected = TubeFrame->SelectedDesignators();
    if (!selected.isEmpty())
        CompareWindow->AddTubes(selected);
}

void TfrmRuzeDo::CompareTubesExecute()
{
    if (!CompareWindow)
        return;
    const QStringList selected = TubeFrame->SelectedDesignators();
    if (selected.size() >= 2) {
        CompareWindow->SetTubes(selected);
        if (CompareWindow->Tubes() != selected)
            return; // too many: the window said so
    }
    CompareWindow->show();
    CompareWindow->raise();
    CompareWindow->activateWindow();
}

void TfrmRuzeDo::MyTubesExecute()
{
    if (MyTubesWindow)
        MyTubesWindow->ShowWindow();
}

void TfrmRuzeDo::CurvesExecute()
{
    if (!CurvesWindow)
        return;
    // The window follows the tube shown; it may not have been told yet.
    if (CurvesWindow->Designator() != TubeFrame->ShownDesignator())
        CurvesWindow->ShowDesignator(TubeFrame->ShownDesignator());
    CurvesWindow->ShowWindow();
}

void TfrmRuzeDo::SaveSettings(QSettings& settings) const
{
    using namespace ruzedo::settingkeys;
    settings.setValue(Key(MainGeometry), saveGeometry());
    settings.setValue(Key(MainSplitter), TubeFrame->SplitterState());
    // A list of search results or of a pinout is not a filter to come back
    // to: the last filter by prefix stays.
    if (const auto prefix = TubeFrame->FilterPrefix())
        settings.setValue(Key(TubeFilter), *prefix);
    settings.setValue(Key(TubeShown), TubeFrame->ShownDesignator());
}

void TfrmRuzeDo::LoadSettings(const QSettings& settings)
{
    using namespace ruzedo::settingkeys;
    // restoreGeometry refuses what it cannot read and keeps the window
    // on a screen it has.
    restoreGeometry(settings.value(Key(MainGeometry)).toByteArray());
    TubeFrame->RestoreSplitterState(settings.value(Key(MainSplitter)).toByteArray());
    // Kept as a search key (or a name in Cyrillic letters, as typed); a
    // damaged value lists what its key finds.
    const QVariant filter = settings.value(Key(TubeFilter));
    if (filter.isValid()) {
        const std::string text = filter.toString().toStdString();
        StartFilter = tubeview::HasCyrillic(text) ? filter.toString()
                                                  : QString::fromStdString(datapack::SearchKey(text));
    }
    StartTube = settings.value(Key(TubeShown)).toString();
}
