#include "fTubedata.h"

#include <QListWidget>
#include <QVBoxLayout>

TframeTubedata::TframeTubedata(datapack::TDatabase& db, QWidget* parent) : QFrame(parent), Db(db)
{
    auto* layout = new QVBoxLayout(this);
    lbFilter = new QListWidget(this);
    lbFilter->setObjectName(QStringLiteral("lbFilter"));
    layout->addWidget(lbFilter);
}

TframeTubedata::~TframeTubedata() = default;

void TframeTubedata::FilterByPrefix(const QString&) {}
void TframeTubedata::FindByDesignator() {}
void TframeTubedata::ShowDesignator(const QString&) {}
void TframeTubedata::AddListColumns() {}
void TframeTubedata::DecodeBitmap(const QString&, QImage&) const {}
void TframeTubedata::lbFilterClick() {}
