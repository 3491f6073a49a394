// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About window: the program's name, version and maker; the credits;
// and the executable packer's credits with links to its home pages. A new
// window for every request.

#include <QDialog>
#include <QPixmap>

#include <memory>

namespace Ui {
class TfrmRuzeDoAbout;
}

class TfrmRuzeDoAbout : public QDialog {
    Q_OBJECT
public:
    // picture: the splash window's program picture, copied.
    TfrmRuzeDoAbout(const QPixmap& picture, QWidget* parent = nullptr);
    ~TfrmRuzeDoAbout() override;

    // True when the file starts like an executable packed with UPX.
    static bool IsUpxPacked(const QString& executable);
    // The UPX tab's sentence for this executable.
    static QString UpxSentence(bool packed);

    void labKestrixAmpsClick();
    void Label7Click();
    void Label9Click();

private:
    void FormCreate(const QPixmap& picture);

    std::unique_ptr<Ui::TfrmRuzeDoAbout> ui;
};
