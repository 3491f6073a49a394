#include "fFind.h"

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
    setObjectName(QStringLiteral("frmRuzeDoFind"));
    setWindowTitle(QStringLiteral("Find..."));
    setWindowModality(Qt::WindowModal);
    ruzedo::SetHelpContext(this, 31);

    Label1 = new QLabel(QStringLiteral("Filter criteria"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    Label2 = new QLabel(
        QStringLiteral("Note that you can type in the first few characters of the tube instead of the whole "
                       "designator, e.g. EL"),
        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnOK = new QPushButton(QStringLiteral("Find"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(edtFind, btnOK);
    setTabOrder(btnOK, btnCancel);

    FormCreate();

    // The designed places; the field starts where the caption ends, since
    // Linux faces run wider than the designed one.
    Label1->adjustSize();
    Label1->move(16, 20);
    const int fieldLeft = std::max(80, Label1->x() + Label1->width() + 8);
    edtFind->setGeometry(fieldLeft, 16, 121, 21);
    const int right = edtFind->x() + edtFind->width();
    Label2->setGeometry(16, 48, right - 16, 41);
    const int labelHeight = Label2->heightForWidth(Label2->width());
    if (labelHeight > Label2->height())
        Label2->resize(Label2->width(), labelHeight);
    const int buttonsTop = std::max(104, Label2->y() + Label2->height() + 15);
    const int width = right + 17;
    btnOK->setGeometry(width / 2 - 82, buttonsTop, 75, 25);
    btnCancel->setGeometry(width / 2 + 6, buttonsTop, 75, 25);
    setFixedSize(width, buttonsTop + 25 + 14);
}

void TfrmRuzeDoFind::FormCreate()
{
    ruzedo::CopyMessageFace(this);
}

void TfrmRuzeDoFind::FormActivate()
{
    edtFind->selectAll();
    edtFind->setFocus(Qt::OtherFocusReason);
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
    return edtFind->text();
}
