// SPDX-License-Identifier: GPL-3.0-or-later
#include "fFind.h"
#include "ui_fFind.h"

#include "UiFont.h"
#include "platform/HelpContext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

TfrmRuzeDoFind::TfrmRuzeDoFind(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    ui = std::make_unique<Ui::TfrmRuzeDoFind>();
    ui->setupUi(this);
    ruzedo::SetHelpContext(this, 31);

    FormCreate();

    // The designed places; the field starts where the caption ends, since
    // Linux faces run wider than the designed one.
    ui->Label1->adjustSize();
    ui->Label1->move(16, 20);
    const int fieldLeft = std::max(80, ui->Label1->x() + ui->Label1->width() + 8);
    ui->edtFind->setGeometry(fieldLeft, 16, 121, 21);
    const int right = ui->edtFind->x() + ui->edtFind->width();
    ui->Label2->setGeometry(16, 48, right - 16, 41);
    const int labelHeight = ui->Label2->heightForWidth(ui->Label2->width());
    if (labelHeight > ui->Label2->height())
        ui->Label2->resize(ui->Label2->width(), labelHeight);
    const int buttonsTop = std::max(104, ui->Label2->y() + ui->Label2->height() + 15);
    const int width = right + 17;
    ui->btnOK->setGeometry(width / 2 - 82, buttonsTop, 75, 25);
    ui->btnCancel->setGeometry(width / 2 + 6, buttonsTop, 75, 25);
    setFixedSize(width, buttonsTop + 25 + 14);
}

TfrmRuzeDoFind::~TfrmRuzeDoFind() = default;

void TfrmRuzeDoFind::FormCreate()
{
    ruzedo::CopyMessageFace(this);
}

void TfrmRuzeDoFind::FormActivate()
{
    ui->edtFind->selectAll();
    ui->edtFind->setFocus(Qt::OtherFocusReason);
}

void TfrmRuzeDoFind::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

std::optional<QString> TfrmRuzeDoFind::Execute()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return ui->edtFind->text();
}
