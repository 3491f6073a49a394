#include "Program.h"

#include "platform/Settings.h"
#include "UiFont.h"
#include "fFind.h"
#include "fRuzeDo.h"
#include "fStartup.h"
#include "platform/Messages.h"
#include "paramsearch/fParam.h"
#include "tubeview/fTubedata.h"

#include <QApplication>
#include <QResource>

namespace {

void Step(const QString& step)
{
    if (TRuzeDoProgram::Trace)
        TRuzeDoProgram::Trace(step + QStringLiteral(" (title: ") + ruzedo::ApplicationTitle() + QLatin1Char(')'));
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
}

TRuzeDoProgram::~TRuzeDoProgram()
{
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

datapack::TPackBytes EmbeddedPack()
{
    const QResource resource(QStringLiteral(":/tubedata"));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return {};
    return {resource.data(), std::size_t(resource.size())};
}
