// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog of one measurement: which tube of the item, date, tester or
// method, the test point (Va, Vg2 blank for a triode, Vg1) and the measured
// Ia and S. The reference of the type, where the database has one, is shown
// above the fields and fills the test point of a new measurement. OK hands
// the measurement to the commit function; a figure that is no number, or a
// measurement the stock refuses, is said and the dialog stays open.

#include "stock/Stock.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;

namespace Ui {
class TfrmMyTubeMeasurement;
}

class TfrmMyTubeMeasurement : public QDialog {
    Q_OBJECT
public:
    using TCommit = std::function<void(const stock::TMeasurement& m)>;
    TfrmMyTubeMeasurement(TCommit commit, QWidget* parent = nullptr);
    ~TfrmMyTubeMeasurement() override;

    // The reference shown above the fields; for a new measurement its test
    // point fills the fields.
    void SetReference(const std::optional<stock::TReference>& reference, const QString& type);
    void SetMeasurement(const stock::TMeasurement& m);
    // What the fields hold. Throws std::runtime_error naming the field of a
    // figure that is not a number.
    stock::TMeasurement Measurement() const;

    void accept() override;

    // "Va 250 V, Vg2 250 V, Vg1 -14 V": a test point in words.
    static QString PointText(const stock::TTestPoint& point);
    // A typed figure: empty text is nothing, "1,35" is 1.35; throws naming
    // the field otherwise.
    static std::optional<double> Figure(const QString& text, const QString& field);

private:
    std::unique_ptr<Ui::TfrmMyTubeMeasurement> ui;
    TCommit Commit;
    stock::TMeasurement Edited;
};
