#include "fRuzeDo.h"

#include "HelpHook.h"
#include "platform/Settings.h"
#include "UiFont.h"
#include "fAbout.h"
#include "fInfo.h"
#include "fStartup.h"
#include "platform/HelpContext.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/Shell.h"
#include "platform/UserSettings.h"
#include "tubeview/fCompare.h"
#include "tubeview/fTubedata.h"
#include "datapack/TextHelpers.h"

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
    setObjectName(QStringLiteral("frmRuzeDo"));

    // Actions, in the order of the action list.
    actFileExit = MakeAction("actFileExit", "File", "E&xit", "Exit the application",
                             QKeySequence(Qt::ALT | Qt::Key_F4), true);
    actPrintSetup = MakeAction("actPrintSetup", "File", "Print setup", "Adjust the printer settings", {}, false);
    actPrint = MakeAction("actPrint", "File", "&Print", "Print the current data sheet",
                          QKeySequence(Qt::CTRL | Qt::Key_P), false);
    actFileInfo = MakeAction("actFileInfo", "File", "&Info", "Display the database information summary",
                             QKeySequence(Qt::CTRL | Qt::Key_I), true);
    actHelpAbout = MakeAction("actHelpAbout", "Help", "&About...", "About this application", {}, true);
    actSearchDesignator = MakeAction("actSearchDesignator", "Search", "&Find by designator",
                                     "Find a tube by its designator", QKeySequence(Qt::CTRL | Qt::Key_F), true);
    actSearchHistory = MakeAction("actSearchHistory", "Search", "&History", "View the history of searches",
                                  QKeySequence(Qt::CTRL | Qt::Key_H), false);
    actPrintPreview = MakeAction("actPrintPreview", "File", "Print pre&view", "Preview the prinout", {}, false);
    actSearchParametric = MakeAction("actSearchParametric", "Search", "Parametric &search", "Parametric search",
                                     QKeySequence(Qt::CTRL | Qt::Key_S), true);
    actSearchWeb = MakeAction("actSearchWeb", "Search", "Search the &web for data sheets",
                              "Search the web for the data sheets of the tube shown", {}, true);
    actHelpContents = MakeAction("actHelpContents", "Help", "&Contents", "", QKeySequence(Qt::Key_F1), true);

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

    // The menu bar.
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    File1->addAction(actFileInfo);
    File1->addSeparator()->setVisible(false);
    File1->addAction(actPrintPreview);
    File1->addAction(actPrintSetup);
    File1->addAction(actPrint);
    File1->addSeparator();
    File1->addAction(actFileExit);
    Search1 = menuBar()->addMenu(QStringLiteral("&Search"));
    Search1->setObjectName(QStringLiteral("Search1"));
    Search1->addAction(actSearchDesignator);
    Search1->addAction(actSearchParametric);
    Search1->addAction(actSearchHistory);
    Search1->addSeparator();
    Search1->addAction(actSearchWeb);
    // The web search is for the tube shown: none before the first.
    connect(Search1, &QMenu::aboutToShow, this,
            [this] { actSearchWeb->setEnabled(!TubeFrame->ShownDesignator().isEmpty()); });
    AddToComparison = MakeAction("AddToComparison", "Search", "&Add to comparison",
                                 "Add the tubes selected in the Filter list to the comparison", {}, true);
    CompareTubes = MakeAction("CompareTubes", "Search", "&Compare", "Compare two to six tubes side by side",
                              QKeySequence(Qt::CTRL | Qt::Key_K), true);
    connect(AddToComparison, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { AddToComparisonExecute(); }, this); });
    connect(CompareTubes, &QAction::triggered, this,
            [this] { ruzedo::Guarded([this] { CompareTubesExecute(); }, this); });
    Tubes1 = menuBar()->addMenu(QStringLiteral("&Tubes"));
    Tubes1->setObjectName(QStringLiteral("Tubes1"));
    Tubes1->addAction(AddToComparison);
    Tubes1->addAction(CompareTubes);
    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help1->addAction(actHelpContents);
    Help1->addAction(actHelpAbout);

    // From the bottom edge up: the status line, the advert, the frame.
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setFixedHeight(19);
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlAdvert = new QFrame(client);
    pnlAdvert->setObjectName(QStringLiteral("pnlAdvert"));
    pnlAdvert->setFixedHeight(42);
    pnlAdvert->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlAdvert->setLineWidth(1);
    pnlAdvert->setAutoFillBackground(true);
    QPalette black = pnlAdvert->palette();
    black.setColor(QPalette::Window, Qt::black);
    pnlAdvert->setPalette(black);
    pnlAdvert->setVisible(false);
    imgAdvert = new TAdvertImage(pnlAdvert);
    imgAdvert->setObjectName(QStringLiteral("imgAdvert"));
    imgAdvert->move(1, 1);
    imgAdvert->setCursor(Qt::PointingHandCursor);
    connect(imgAdvert, &TAdvertImage::clicked, this, [this] { ruzedo::Guarded([this] { imgAdvertClick(); }, this); });
    layout->addWidget(pnlAdvert);
    setCentralWidget(client);

    FormCreate();

    setMinimumWidth(616);
    resize(616, 456 + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
}

QAction* TfrmRuzeDo::MakeAction(const char* name, const char* category, const char* caption, const char* hint,
                                const QKeySequence& shortcut, bool visible)
{
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(QLatin1String(name));
    action->setProperty("category", QString::fromLatin1(category));
    action->setStatusTip(QString::fromLatin1(hint));
    action->setToolTip(QString::fromLatin1(hint));
    action->setShortcut(shortcut);
    action->setVisible(visible);
    // Shortcuts work while this window is active, whether or not a menu
    // shows the action.
    addAction(action);
    return action;
}

void TfrmRuzeDo::FormCreate()
{
    ruzedo::CopyMessageFace(this);

    imgAdvert->setPixmap(QPixmap(QStringLiteral(":/art/advert.png")));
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

namespace {

const char* const GeometryKey = "MainWindow/Geometry";
const char* const SplitterKey = "MainWindow/Splitter";
const char* const FilterKey = "Tube/Filter";
const char* const ShownKey = "Tube/Shown";

} // namespace

void TfrmRuzeDo::SaveSettings(QSettings& settings) const
{
    settings.setValue(QLatin1String(GeometryKey), saveGeometry());
    settings.setValue(QLatin1String(SplitterKey), TubeFrame->SplitterState());
    // A list of search results or of a pinout is not a filter to come back
    // to: the last filter by prefix stays.
    if (const auto prefix = TubeFrame->FilterPrefix())
        settings.setValue(QLatin1String(FilterKey), *prefix);
    settings.setValue(QLatin1String(ShownKey), TubeFrame->ShownDesignator());
}

void TfrmRuzeDo::LoadSettings(const QSettings& settings)
{
    // restoreGeometry refuses what it cannot read and keeps the window
    // on a screen it has.
    restoreGeometry(settings.value(QLatin1String(GeometryKey)).toByteArray());
    TubeFrame->RestoreSplitterState(settings.value(QLatin1String(SplitterKey)).toByteArray());
    // Kept as a search key; a damaged value lists what its key finds.
    const QVariant filter = settings.value(QLatin1String(FilterKey));
    if (filter.isValid())
        StartFilter = QString::fromStdString(datapack::SearchKey(filter.toString().toStdString()));
    StartTube = settings.value(QLatin1String(ShownKey)).toString();
}
