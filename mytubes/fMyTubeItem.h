// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog of one item of the user's stock: the designator as the user
// writes it (with the database's type it is found as, while typing), maker,
// count, condition, place, when bought and notes. OK hands the item to the
// commit function; when that refuses it (a count below 1, no designator),
// the message is shown and the dialog stays open with what was typed.

#include "stock/Stock.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TfrmMyTubeItem;
}

class TfrmMyTubeItem : public QDialog {
    Q_OBJECT
public:
    // The database's type for a written name; empty when it has none.
    using TLinker = std::function<std::string(const std::string& written)>;
    using TCommit = std::function<void(const stock::TItem& item)>;
    TfrmMyTubeItem(TLinker linker, TCommit commit, QWidget* parent = nullptr);
    ~TfrmMyTubeItem() override;

    void SetItem(const stock::TItem& item);
    // What the fields hold, Type linked, Id as given to SetItem.
    stock::TItem Item() const;

    void accept() override;

private:
    void ShowType();

    std::unique_ptr<Ui::TfrmMyTubeItem> ui;
    TLinker Linker;
    TCommit Commit;
    stock::TItem Edited;
};
