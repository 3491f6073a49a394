// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "My tubes" window: the user's own tubes (stock::TStock in the user's
// file), filtered as the user types; items added, edited and deleted (the
// last delete can be undone); the measurements of the selected item, each
// compared with its type's reference; matched pairs and quads proposed from
// the measurements of the selected item's type and stored as sets; the
// items and the measurements to and from CSV files.
//
// A file that cannot be opened (damaged, not a stock database, a newer
// schema, a folder that cannot be written) leaves the window saying why and
// offering nothing that writes; the rest of the program works without it.
//
// The window knows no other window: a double-click on an item's type asks
// for it (ShowDesignatorRequested), and every change is told
// (StockChanged), so that the shell can update the tube view.

#include "datapack/Database.h"
#include "stock/Stock.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QSettings;
class TItemModel;

namespace tubeview {
class TTubedataCore;
}

namespace Ui {
class TfrmMyTubes;
}

class TfrmMyTubes : public QDialog {
    Q_OBJECT
public:
    // db holds the process-wide tables; it outlives the window. stockPath:
    // the stock file, opened (or created) now.
    TfrmMyTubes(datapack::TDatabase& db, const QString& stockPath, QWidget* parent = nullptr);
    ~TfrmMyTubes() override;

    // The stock, or nothing when the file could not be opened (OpenError
    // says why).
    stock::TStock* Stock() const { return Store.get(); }
    const QString& OpenError() const { return Error; }

    // What the tube view says of a type: "In your stock: 4 (one matched
    // pair)"; empty when the type is not in stock or there is no stock.
    QString StockLine(const QString& type) const;
    // The database types of every item: "what I have".
    QStringList OwnedTypes() const;

    // "Add to my tubes" from elsewhere: shows the window and its add dialog
    // with the designator filled in.
    void AddDesignator(const QString& designator);
    void ShowWindow();

    // What the buttons do; public for the shell and the tests. Each throws
    // what the stock throws; the buttons show it.
    std::int64_t AddItem(const stock::TItem& item);
    void UpdateItem(const stock::TItem& item);
    void DeleteSelected();
    void UndoDelete();
    bool CanUndo() const { return LastDeleted.has_value(); }
    std::int64_t AddMeasurement(const stock::TMeasurement& m);
    void DeleteSelectedMeasurement();
    void ProposeSets();
    std::int64_t StoreProposal(int row);
    void DeleteSelectedSet();

    void SelectItem(std::int64_t id);
    std::int64_t SelectedItemId() const;
    // The item of an id, from the list as last read.
    const stock::TItem* ItemOf(std::int64_t id) const;

    // CSV: a save or open dialog, then the file whole; an import that fails
    // says where and stores nothing.
    void ExportItems();
    void ExportMeasurements();
    void ImportItems();
    void ImportMeasurements();

    // A measurement against its type's reference, for the list:
    // "S 1.35 mA/V = 84 % of the tester's 1.6; ...".
    QString ComparisonText(const stock::TMeasurement& m, const QString& type) const;

    void SaveSettings(QSettings& settings) const;
    void LoadSettings(const QSettings& settings);

signals:
    void ShowDesignatorRequested(const QString& designator);
    void StockChanged();

private:
    void Reload(std::int64_t select = 0);
    void ReadItems();
    void Refilter();
    void ShowDetails();
    void FillMeasurements(const stock::TItem* item);
    void FillSets(const stock::TItem* item);
    void UpdateEnabling();
    void Changed(const QString& status);
    void ItemDoubleClicked(int row, int column);
    void SelectRow(int row);
    void OpenItemDialog(const stock::TItem& item);
    void OpenMeasurementDialog();
    QString MemberText(std::int64_t measurementId) const;
    void Export(bool measurements);
    void Import(bool measurements);
    std::optional<stock::TReference> Reference(const QString& type) const;

    std::unique_ptr<Ui::TfrmMyTubes> ui;
    datapack::TDatabase& Db;
    std::unique_ptr<tubeview::TTubedataCore> Core;
    std::unique_ptr<stock::TStock> Store;
    QString Path;
    QString Error;
    std::vector<stock::TItem> Items;
    TItemModel* Model = nullptr; // the list's rows
    std::optional<stock::TDeleted> LastDeleted;
    // The measurements of the selected item's type, for the sets' members.
    std::vector<stock::TMeasurement> TypeMeasurements;
    std::vector<stock::TProposal> Proposals;
    QAction* actUndoDelete = nullptr;
    QAction* actDelete = nullptr;
    QAction* actImportItems = nullptr;
    QAction* actImportMeasurements = nullptr;
    QAction* actExportItems = nullptr;
    QAction* actExportMeasurements = nullptr;
};
