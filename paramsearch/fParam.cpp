#include "fParam.h"

TfrmOrvaParam::TfrmOrvaParam(datapack::TDatabase& db, TframeTubedata& frame, QWidget* parent)
    : QWidget(parent, Qt::Window), Db(db), Frame(frame)
{
    setWindowTitle(QStringLiteral("Parametric search"));
}

TfrmOrvaParam::~TfrmOrvaParam() = default;
