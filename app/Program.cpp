// SPDX-License-Identifier: GPL-3.0-or-later
#include "Program.h"

#include "platform/Settings.h"
#include "UiFont.h"
#include "fFind.h"
#include "fRuzeDo.h"
#include "fStartup.h"
#include "platform/Messages.h"
#include "mytubes/fMyTubes.h"
#include "paramsearch/fParam.h"
#include "platform/UserSettings.h"
#include "stock/Stock.h"
#include "tubeview/fCompare.h"
#include "tubeview/fCurves.h"
#include "tubeview/fTubedata.h"

#include <QApplication>
#include <QIcon>
#include <QResource>
#include <QStatusBar>

namespace {

void Step(const QString& step)
{
    if (TRuzeDoProgram::Trace)
        TRuzeDoProgram::Trace(step + QStringLiteral(" (title: ") + ruzedo::ApplicationTitle() + QLatin1Char(')'));
}

QString MyStockPath()
{
    if (!TRuzeDoProgram::StockPath.isEmpty())
        return TRuzeDoProgram::StockPath;
    try {
        return QString::fromStdString(stock::DefaultStockPath());
    } catch (const std::exception&) {
        return QString(); // no home folder: the window says the file cannot be opened
    }
}

} // namespace

TRuzeDoProgram::TRuzeDoProgram(datapack::TPackBytes pack, const ruzedo::TVersionSource& versionSource)
{
    ruzedo::CreateMessageFont();
    ruzedo::ReadVersionInfo(versionSource);

    frmRuzeDoStartup = std::make_unique<TfrmRuzeDoStartup>(Db, pack);
    frmRuzeDoStartup->show();
    frmRuzeDoStartup->FormActivate();

    ruzedo::SetApplicationTitle(ruzedo::settings::Text(ruzedo::settings::StartupTitle));
    Step(QStringLiteral("loaded"));

    frmRuzeDo = std::make_unique<TfrmRuzeDo>(Db, *frmRuzeDoStartup);
    Step(QStringLiteral("main window"));
    frmRuzeDoFind = std::make_unique<TfrmRuzeDoFind>(frmRuzeDo.get());
    Step(QStringLiteral("find dialog"));
    frmRuzeDo->TubeFrame->SetFindDialog([find = frmRuzeDoFind.get()] { return find->Execute(); });
    frmOrvaParam = std::make_unique<TfrmOrvaParam>(Db, frmRuzeDo.get());
    // The search window and the tube data frame know nothing of each other.
    TframeTubedata* frame = frmRuzeDo->TubeFrame;
    QObject::connect(frmOrvaParam.get(), &TfrmOrvaParam::DesignatorsFound, frame, &TframeTubedata::ShowFound);
    QObject::connect(frmOrvaParam.get(), &TfrmOrvaParam::ShowDesignatorRequested, frame,
                     &TframeTubedata::ShowDesignator);
    frmOrvaParam->hide();
    frmRuzeDo->SetParamWindow(frmOrvaParam.get());
    Step(QStringLiteral("parametric search window"));

    frmCompare = std::make_unique<TfrmCompare>(Db, frmRuzeDo.get());
    QObject::connect(frmCompare.get(), &TfrmCompare::ShowDesignatorRequested, frame, &TframeTubedata::ShowDesignator);
    QObject::connect(frame, &TframeTubedata::AddToComparisonRequested, frmCompare.get(), &TfrmCompare::AddTubes);
    QObject::connect(frmOrvaParam.get(), &TfrmOrvaParam::AddToComparisonRequested, frmCompare.get(),
                     &TfrmCompare::AddTubes);
    // What an "Add to comparison" did, wherever it came from.
    QObject::connect(frmCompare.get(), &TfrmCompare::TubesAdded, frmRuzeDo.get(), [this](const QString& report) {
        if (!report.isEmpty())
            frmRuzeDo->statusBar()->showMessage(report, 10000);
    });
    frmRuzeDo->SetCompareWindow(frmCompare.get());

    // The user's own tubes. A stock file that cannot be opened leaves the
    // window saying why, and the rest as it is.
    frmMyTubes = std::make_unique<TfrmMyTubes>(Db, MyStockPath(), frmRuzeDo.get());
    QObject::connect(frmMyTubes.get(), &TfrmMyTubes::ShowDesignatorRequested, frame, &TframeTubedata::ShowDesignator);
    QObject::connect(frame, &TframeTubedata::AddToMyTubesRequested, frmMyTubes.get(), &TfrmMyTubes::AddDesignator);
    QObject::connect(frmCompare.get(), &TfrmCompare::AddToMyTubesRequested, frmMyTubes.get(),
                     &TfrmMyTubes::AddDesignator);
    QObject::connect(frmMyTubes.get(), &TfrmMyTubes::StockChanged, frame, &TframeTubedata::RefreshStock);
    if (frmMyTubes->Stock())
        frame->SetStock([w = frmMyTubes.get()](const QString& type) { return w->StockLine(type); },
                        [w = frmMyTubes.get()] { return w->OwnedTypes(); });
    frmRuzeDo->SetMyTubesWindow(frmMyTubes.get());

    // The curves of the tube shown: the window follows the frame, and the
    // Short data tab's link opens it.
    frmCurves = std::make_unique<TfrmCurves>(Db, frmRuzeDo.get());
    QObject::connect(frame, &TframeTubedata::DesignatorShown, frmCurves.get(), &TfrmCurves::ShowDesignator);
    QObject::connect(frame, &TframeTubedata::CurvesRequested, frmCurves.get(), [this](const QString& designator) {
        if (frmCurves->Designator() != designator)
            frmCurves->ShowDesignator(designator);
        frmCurves->ShowWindow();
    });
    frmRuzeDo->SetCurvesWindow(frmCurves.get());

    // What the user had last time; saved when the main window closes.
    if (!frmRuzeDoStartup->LoadFailed) {
        LoadSettings();
        QObject::connect(frmRuzeDo.get(), &TfrmRuzeDo::Closed, frmRuzeDo.get(), [this] { SaveSettings(); });
    }
}

void TRuzeDoProgram::LoadSettings()
{
    const auto settings = ruzedo::usersettings::Open();
    frmRuzeDo->LoadSettings(*settings);
    frmOrvaParam->LoadSettings(*settings);
    ruzedo::Guarded([&] { frmCompare->LoadSettings(*settings); });
    frmMyTubes->LoadSettings(*settings);
    ruzedo::Guarded([&] { frmCurves->LoadSettings(*settings); });
}

void TRuzeDoProgram::SaveSettings()
{
    const auto settings = ruzedo::usersettings::Open();
    frmRuzeDo->SaveSettings(*settings);
    frmOrvaParam->SaveSettings(*settings);
    frmCompare->SaveSettings(*settings);
    frmMyTubes->SaveSettings(*settings);
    frmCurves->SaveSettings(*settings);
    settings->sync();
}

TRuzeDoProgram::~TRuzeDoProgram()
{
    frmCurves.reset();
    frmMyTubes.reset();
    frmCompare.reset();
    frmOrvaParam.reset();
    frmRuzeDoFind.reset();
    frmRuzeDo.reset();
    frmRuzeDoStartup.reset();
    ruzedo::FreeVersionInfo();
    ruzedo::FreeMessageFont();
}

int TRuzeDoProgram::Run()
{
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(frmRuzeDo.get(), &TfrmRuzeDo::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    frmRuzeDo->show();
    Step(QStringLiteral("message loop"));
    return QApplication::exec();
}

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("ruzedo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/ruzedo.png")));
    QApplication::setDesktopFileName(QStringLiteral("org.ruzedo.Ruzedo"));
}

datapack::TPackBytes EmbeddedPack()
{
    const QResource resource(QStringLiteral(":/tubedata"));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return {};
    return {resource.data(), std::size_t(resource.size())};
}
