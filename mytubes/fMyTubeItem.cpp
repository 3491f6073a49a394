// SPDX-License-Identifier: GPL-3.0-or-later
#include "fMyTubeItem.h"
#include "ui_fMyTubeItem.h"

#include "platform/HelpContext.h"
#include "platform/Messages.h"

#include <QPushButton>

namespace {

// The same help context number as the other My tubes windows use.
constexpr int MyTubesHelpContext = 73;

std::string Std(const QString& s)
{
    // Trimmed, so " 6V6 " is stored as "6V6".
    return s.trimmed().toStdString();
}

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

TfrmMyTubeItem::TfrmMyTubeItem(TLinker linker, TCommit commit, QWidget* parent)
    : QDialog(parent), Linker(std::move(linker)), Commit(std::move(commit))
{
    ui = std::make_unique<Ui::TfrmMyTubeItem>();
    ui->setupUi(this);
    ruzedo::SetHelpContext(this, MyTubesHelpContext);
    // OK goes to this class's accept, which commits before closing; Cancel goes straight to the
    // base reject.
    connect(ui->btnsItem, &QDialogButtonBox::accepted, this, &TfrmMyTubeItem::accept);
    connect(ui->btnsItem, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->edtDesignator, &QLineEdit::textChanged, this, &TfrmMyTubeItem::ShowType);
    // Sets the hint and disables OK for the empty field before any item is given.
    ShowType();
}

TfrmMyTubeItem::~TfrmMyTubeItem() = default;

void TfrmMyTubeItem::SetItem(const stock::TItem& item)
{
    // Kept so that Item() carries the fields the form does not show, such as Id.
    Edited = item;
    ui->edtDesignator->setText(Text(item.Designator));
    ui->edtMaker->setText(Text(item.Maker));
    ui->spnCount->setValue(item.Count);
    ui->comCondition->setCurrentText(Text(item.Condition));
    ui->edtLocation->setText(Text(item.Location));
    ui->edtBought->setText(Text(item.Bought));
    ui->edtNotes->setText(Text(item.Notes));
    // setText triggers ShowType only when the text changes, so this call covers an item whose
    // designator equals what the field already held.
    ShowType();
}

stock::TItem TfrmMyTubeItem::Item() const
{
    stock::TItem item = Edited;
    item.Designator = Std(ui->edtDesignator->text());
    // The type is linked afresh from the trimmed designator; without a linker it is empty.
    item.Type = Linker ? Linker(item.Designator) : std::string();
    item.Maker = Std(ui->edtMaker->text());
    item.Count = ui->spnCount->value();
    item.Condition = Std(ui->comCondition->currentText());
    item.Location = Std(ui->edtLocation->text());
    item.Bought = Std(ui->edtBought->text());
    item.Notes = Std(ui->edtNotes->text());
    return item;
}

void TfrmMyTubeItem::ShowType()
{
    const QString written = ui->edtDesignator->text().trimmed();
    // The linker runs on every keystroke, with the same trimmed text that Item() will use.
    const QString type = written.isEmpty() || !Linker ? QString() : Text(Linker(written.toStdString()));
    // OK stays off while the designator is blank.
    ui->btnsItem->button(QDialogButtonBox::Ok)->setEnabled(!written.isEmpty());
    if (written.isEmpty())
        ui->labType->setText(tr("Type the name as it is written on the tube."));
    else if (type.isEmpty())
        ui->labType->setText(tr("Not in the database: kept as written, without test point or matching."));
    else
        ui->labType->setText(tr("In the database as %1.").arg(type));
}

void TfrmMyTubeItem::accept()
{
    try {
        // A commit that throws shows its message and returns before closing, so the dialog stays
        // open with what was typed. Without a commit function, OK simply closes.
        if (Commit)
            Commit(Item());
    } catch (const std::exception& e) {
        ruzedo::ShowError(e, this);
        return;
    }
    QDialog::accept();
}
