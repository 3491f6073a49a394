#pragma once
// The About window: the program's name, version and maker; the credits;
// and the executable packer's credits with links to its home pages. A new
// window for every request.

#include <QDialog>
#include <QLabel>
#include <QPixmap>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace ruzedo {
class TVersionView;
}

// A label that opens a web address when clicked.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TfrmRuzeDoAbout : public QDialog {
    Q_OBJECT
public:
    // picture: the splash window's program picture, copied.
    TfrmRuzeDoAbout(const QPixmap& picture, QWidget* parent = nullptr);

    // True when the file starts like an executable packed with UPX.
    static bool IsUpxPacked(const QString& executable);
    // The UPX tab's sentence for this executable.
    static QString UpxSentence(bool packed);

    void labKestrixAmpsClick();
    void Label7Click();
    void Label9Click();

    QTabWidget* PageControl1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    TLinkLabel* labKestrixAmps = nullptr;
    QLabel* labApplication = nullptr;
    ruzedo::TVersionView* VersionLabel = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QLabel* Memo1 = nullptr;
    TLinkLabel* Label7 = nullptr;
    TLinkLabel* Label9 = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void FormCreate(const QPixmap& picture);
};
