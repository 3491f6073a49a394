#pragma once
// The parametric search window.
//
// (Skeleton: the interface the main window uses.)

#include "datapack/Database.h"

#include <QWidget>

class TframeTubedata;

class TfrmOrvaParam : public QWidget {
    Q_OBJECT
public:
    // db holds the process-wide tables; frame is the main window's tube
    // data frame, whose filter list receives the results.
    TfrmOrvaParam(datapack::TDatabase& db, TframeTubedata& frame, QWidget* parent = nullptr);
    ~TfrmOrvaParam() override;

private:
    datapack::TDatabase& Db;
    TframeTubedata& Frame;
};
