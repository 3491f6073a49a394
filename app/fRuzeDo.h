// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the tube data frame above the advertisement strip, the
// menus and actions that open the find dialog, the database information,
// the parametric search and the About window, and help by F1.

#include "datapack/Database.h"

#include <QLabel>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QSettings;
class TfrmCompare;
class TfrmCurves;
class TfrmMyTubes;
class TframeTubedata;

namespace Ui {
class TfrmRuzeDo;
}
class TfrmRuzeDoStartup;
class THookHelpSystem;

// The advertisement picture: a click opens the advertiser's page.
class TAdvertImage : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TfrmRuzeDo : public QMainWindow {
    Q_OBJECT
public:
    // splash: kept for its LoadFailed flag and its picture; it outlives
    // this window.
    TfrmRuzeDo(datapack::TDatabase& db, TfrmRuzeDoStartup& splash, QWidget* parent = nullptr);
    ~TfrmRuzeDo() override;

    // The parametric search window that Ctrl+S shows.
    void SetParamWindow(QWidget* window) { ParamWindow = window; }
    // The comparison window that Ctrl+K shows.
    void SetCompareWindow(TfrmCompare* window) { CompareWindow = window; }
    // The "My tubes" window that Ctrl+M shows.
    void SetMyTubesWindow(TfrmMyTubes* window) { MyTubesWindow = window; }
    // The "Curves and load line" window that Ctrl+G shows.
    void SetCurvesWindow(TfrmCurves* window) { CurvesWindow = window; }

    // What the window remembers: its place and size, the splitter, the
    // filter and the tube shown. Loaded before the first showing; the
    // filter and tube take effect at the activation.
    void SaveSettings(QSettings& settings) const;
    void LoadSettings(const QSettings& settings);

    // Help file: the directory of the executable, then help/ruzedo.qhc.
    static QString HelpFilePathFor(const QString& executableDir);

    void FormActivate();
    void actFileExitExecute();
    void actPrintSetupExecute() {}
    void actPrintExecute() {}
    void actPrintPreviewExecute() {}
    void actFileInfo1Click();
    void actHelpAboutExecute();
    void actSearchDesignatorExecute();
    void actSearchParametricExecute();
    void actSearchWebExecute();
    void actHelpContentsExecute();
    // Compare: the tubes selected in the filter list when there are two or
    // more, else the comparison list as it is.
    void CompareTubesExecute();
    void AddToComparisonExecute();
    void MyTubesExecute();
    // The curves of the tube shown.
    void CurvesExecute();
    void imgAdvertClick();

    TframeTubedata* TubeFrame = nullptr;
    QFrame* pnlAdvert = nullptr;
    TAdvertImage* imgAdvert = nullptr;
    QString HelpFilePath;
    std::unique_ptr<THookHelpSystem> HelpHook;

    QMenu* File1 = nullptr;
    QMenu* Search1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* actFileExit = nullptr;
    QAction* actPrintSetup = nullptr;
    QAction* actPrint = nullptr;
    QAction* actFileInfo = nullptr;
    QAction* actHelpAbout = nullptr;
    QAction* actSearchDesignator = nullptr;
    QAction* actSearchHistory = nullptr;
    QAction* actPrintPreview = nullptr;
    QAction* actSearchParametric = nullptr;
    QAction* actSearchWeb = nullptr;
    QAction* actHelpContents = nullptr;
    // The comparison; not named "act...": the action list above is the
    // designed one, these come on top of it.
    QMenu* Tubes1 = nullptr;
    QAction* AddToComparison = nullptr;
    QAction* CompareTubes = nullptr;
    // Below a separator in the Tubes menu.
    QAction* MyTubes = nullptr;
    // Below another separator.
    QAction* CurvesAndLoadLine = nullptr;

    // Tests follow the first activation here.
    static inline std::function<void(const QString&)> ActivationTrace;

signals:
    // The window has closed: the program ends.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void ConnectActions();

    std::unique_ptr<Ui::TfrmRuzeDo> ui;
    datapack::TDatabase& Db;
    TfrmRuzeDoStartup& Splash;
    QWidget* ParamWindow = nullptr;
    TfrmCompare* CompareWindow = nullptr;
    TfrmMyTubes* MyTubesWindow = nullptr;
    TfrmCurves* CurvesWindow = nullptr;
    QString StartFilter = QStringLiteral("0");
    QString StartTube;
    bool Activated = false;
};
