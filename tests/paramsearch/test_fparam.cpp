// SPDX-License-Identifier: GPL-3.0-or-later
// The parametric search window, offscreen: its first state, enabling and
// colours, runs and what they hand to the main window, sorting, selection,
// Stop, errors, layout, and the animation.
#include "SearchFixtures.h"

#include "tests/WidgetLookup.h"

#include "../PackFixtures.h"

#include "platform/HelpContext.h"
#include "platform/Messages.h"
#include "paramsearch/anim/TAnimate.h"
#include "paramsearch/fParam.h"
#include "tubeview/fTubedata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace paramsearch;
using widgettest::Child;

namespace {

// A criterion's style list and value field, by its place in QueryParms.
QComboBox* StyleCombo(const TfrmOrvaParam& form, std::size_t parm)
{
    // Builds the object name "com" + the criterion's Name + "Style" from its QueryParms entry, so
    // a parm index and a widget name must stay in step; firstOpening checks that index 9 gives
    // comCgaStyle.
    return Child<QComboBox>(&form, ("com" + std::string(QueryParms[parm].Name) + "Style").c_str());
}
// Same naming rule for the value field, "edt" + Name; firstOpening checks that index 12 gives
// edtMu.
QLineEdit* ValueEdit(const TfrmOrvaParam& form, std::size_t parm)
{
    return Child<QLineEdit>(&form, ("edt" + std::string(QueryParms[parm].Name)).c_str());
}

// One message box caught by the hook set in initTestCase, kept so tests can check both its kind
// and its text.
struct TBox {
    ruzedo::TBoxKind Kind;
    QString Text;
};

// A window over a tube data frame on one pack.
struct TWindow {
    // Db is declared before Frame and Form, so it is built first and both widgets get a live
    // database; in reverse order Form and Frame are destroyed before Db.
    explicit TWindow(const packwriter::TPackSource& source)
        : Db(fixtures::Load(packwriter::WritePack(source))), Frame(*Db), Form(*Db)
    {
        // Wired as the shell wires them.
        QObject::connect(&Form, &TfrmOrvaParam::DesignatorsFound, &Frame, &TframeTubedata::ShowFound);
        // With both signals connected, the form's results reach the frame's filter list, which
        // FilterList reads back.
        QObject::connect(&Form, &TfrmOrvaParam::ShowDesignatorRequested, &Frame, &TframeTubedata::ShowDesignator);
        // The frame's list columns are added and the form is shown before any test runs, so layout
        // and visibility checks see a shown window.
        Frame.AddListColumns();
        Form.show();
    }

    // Position of a caption in the search's column list, compared after converting each
    // std::string; -1 when no column has that caption.
    int Column(const QString& caption) const
    {
        // Column indexes here match the view's columns, e.g. "VaMax" + 9 is the notes column in
        // the sample packs.
        const auto& c = Form.Search().Columns();
        for (std::size_t i = 0; i < c.size(); ++i)
            if (QString::fromStdString(c[i]) == caption)
                return int(i);
        return -1;
    }
    // Sets one criterion by its heading; passing "" for style and value picks the empty style
    // item, which clears that criterion again.
    void Where(const char* heading, const char* style, const char* value)
    {
        const int i = QueryParmIndex(heading);
        StyleCombo(Form, std::size_t(i))->setCurrentText(QLatin1String(style));
        ValueEdit(Form, std::size_t(i))->setText(QLatin1String(value));
    }
    // Row count of the results model, not of the visible rows.
    int Rows() const { return Child<QTreeView>(&Form, "lvwResults")->model()->rowCount(); }
    // Display text of one cell, read through the model rather than the painted view.
    QString Text(int row, int column) const
    {
        return Child<QTreeView>(&Form, "lvwResults")->model()->index(row, column).data().toString();
    }
    // One column's texts in the current row order, so sorting shows up in the result.
    QStringList ColumnTexts(int column) const
    {
        QStringList texts;
        for (int r = 0; r < Rows(); ++r)
            texts.append(Text(r, column));
        return texts;
    }
    // The main window's filter list as the frame holds it, which a run replaces only on success.
    QStringList FilterList() const
    {
        QStringList texts;
        for (int i = 0; i < widgettest::Child<QListWidget>(&Frame, "lbFilter")->count(); ++i)
            texts.append(widgettest::Child<QListWidget>(&Frame, "lbFilter")->item(i)->text());
        return texts;
    }
    // Expected column width for a text: its advance in the results view's font plus 14, the same
    // rule the form uses for captions and widest cell texts.
    int CaptionWidth(const QString& text) const
    {
        return QFontMetrics(Child<QTreeView>(&Form, "lvwResults")->font()).horizontalAdvance(text) + 14;
    }
    // Emits the header's sectionClicked signal directly, as a mouse click on that heading would.
    void ClickHeader(int column) { emit Child<QTreeView>(&Form, "lvwResults")->header()->sectionClicked(column); }
    // Hiding and showing again lets the form push its current row order to the main list.
    void Reopen()
    {
        Form.hide();
        Form.show();
    }
    // True only when no run is going and the Stop button, animation and progress bar are all
    // hidden and the animation has stopped; every finished, stopped or failed run must end here.
    bool Idle() const
    {
        auto* animation = Child<TAnimate>(&Form, "aniTubes");
        return !Form.Running() && !Child<QPushButton>(&Form, "btnStop")->isVisibleTo(&Form) &&
               !animation->isVisibleTo(&Form) && !animation->Active() &&
               !Child<QProgressBar>(&Form, "ProgressBar1")->isVisibleTo(&Form);
    }

    std::unique_ptr<datapack::TDatabase> Db;
    TframeTubedata Frame;
    TfrmOrvaParam Form;
};

// The Base colour of the active palette, the colour EnabledColours is compared against.
QColor Background(const QWidget* w)
{
    return w->palette().color(QPalette::Active, QPalette::Base);
}

} // namespace

// Each slot is run by the Qt test runner with a fresh TWindow, so no widget state carries over
// between tests.
class TestSearchWindow : public QObject {
    Q_OBJECT

private:
    // Every box the code tried to show, in order; init empties it before each test.
    QList<TBox> Boxes;

private slots:
    void initTestCase()
    {
        // From here on boxes are recorded instead of shown, so tests run without a modal dialog.
        ruzedo::SetMessageHook(
            [this](ruzedo::TBoxKind kind, const QString&, const QString& text) { Boxes.append({kind, text}); });
    }
    // Removing the hook leaves later code with the normal boxes.
    void cleanupTestCase() { ruzedo::SetMessageHook(nullptr); }
    void init() { Boxes.clear(); }

    // Checks every starting value before any input.
    void firstOpening()
    {
        TWindow w(searchfixtures::MatchSource());
        auto& f = w.Form;
        QCOMPARE(f.windowTitle(), QStringLiteral("Parametric Search"));
        // Each criterion starts with the empty style out of 5 items, the value "0", and a disabled
        // field coloured as disabled.
        for (int i = 0; i < QueryParmCount; ++i) {
            QCOMPARE(StyleCombo(f, std::size_t(i))->currentText(), QString());
            QCOMPARE(StyleCombo(f, std::size_t(i))->count(), 5);
            QCOMPARE(ValueEdit(f, std::size_t(i))->text(), QStringLiteral("0"));
            QVERIFY(!ValueEdit(f, std::size_t(i))->isEnabled());
            QCOMPARE(Background(ValueEdit(f, std::size_t(i))), TfrmOrvaParam::EnabledColours(false));
        }
        QCOMPARE(f.findChild<QComboBox*>(QStringLiteral("comCgaStyle")), StyleCombo(f, 9));
        QCOMPARE(f.findChild<QLineEdit*>(QStringLiteral("edtMu")), ValueEdit(f, 12));
        // "Don't care" is chosen, so both basing lists start disabled.
        QVERIFY(Child<QRadioButton>(&f, "rbPinoutDontcare")->isChecked());
        QVERIFY(!Child<QComboBox>(&f, "comBasing")->isEnabled());
        QVERIFY(!Child<QComboBox>(&f, "comPinout")->isEnabled());
        QCOMPARE(Background(Child<QComboBox>(&f, "comBasing")), TfrmOrvaParam::EnabledColours(false));
        QCOMPARE(Child<QComboBox>(&f, "comTolerance")->currentText(), QStringLiteral("10"));
        QCOMPARE(Child<QComboBox>(&f, "comTolerance")->count(), 6);
        QVERIFY(!Child<QCheckBox>(&f, "cbBlanksOK")->isChecked());
        // Base types sorted, basing names in record order.
        QStringList bases, basings;
        for (int i = 0; i < Child<QComboBox>(&f, "comBasing")->count(); ++i)
            bases.append(Child<QComboBox>(&f, "comBasing")->itemText(i));
        for (int i = 0; i < Child<QComboBox>(&f, "comPinout")->count(); ++i)
            basings.append(Child<QComboBox>(&f, "comPinout")->itemText(i));
        // Base types come back sorted, while basings keep the pack's record order, so "7AC" stays
        // after "9A".
        QCOMPARE(bases, (QStringList{"B9A", "Octal"}));
        QCOMPARE(basings, (QStringList{"9A", "7AC", "9AJ"}));
        QCOMPARE(Child<QComboBox>(&f, "comBasing")->currentIndex(), 0);
        QCOMPARE(Child<QComboBox>(&f, "comPinout")->currentIndex(), 0);
        // Columns sized to their captions, the progress bar shown empty.
        QCOMPARE(w.Rows(), 0);
        // All 35 columns exist before any run, each sized by CaptionWidth to its caption.
        QCOMPARE(Child<QTreeView>(&f, "lvwResults")->model()->columnCount(), 35);
        for (int c = 0; c < 35; ++c)
            QCOMPARE(f.ColumnWidth(c),
                     w.CaptionWidth(Child<QTreeView>(&f, "lvwResults")->model()->headerData(c, Qt::Horizontal).toString()));
        // The progress bar is visible at 0 while Stop and the animation stay hidden until a run
        // starts.
        QVERIFY(Child<QProgressBar>(&f, "ProgressBar1")->isVisibleTo(&f));
        QCOMPARE(Child<QProgressBar>(&f, "ProgressBar1")->value(), 0);
        QVERIFY(!Child<QPushButton>(&f, "btnStop")->isVisibleTo(&f));
        QVERIFY(!Child<TAnimate>(&f, "aniTubes")->isVisibleTo(&f));
        QCOMPARE(Child<QTreeView>(&f, "lvwResults")->toolTip(), QStringLiteral("Click on column headings to sort"));
    }

    // The value field follows its own style only; changing criterion 0 leaves criterion 1
    // disabled.
    void enablingAndColours()
    {
        TWindow w(searchfixtures::MatchSource());
        auto& f = w.Form;
        auto* style = StyleCombo(f, 0);
        auto* value = ValueEdit(f, 0);
        style->setCurrentText(QStringLiteral("="));
        QVERIFY(value->isEnabled());
        QCOMPARE(Background(value), TfrmOrvaParam::EnabledColours(true));
        QVERIFY(!ValueEdit(f, 1)->isEnabled());
        // Index 0 is the empty style, which turns the field off again.
        style->setCurrentIndex(0); // the empty item
        QVERIFY(!value->isEnabled());
        QCOMPARE(Background(value), TfrmOrvaParam::EnabledColours(false));
        QVERIFY(TfrmOrvaParam::EnabledColours(true) != TfrmOrvaParam::EnabledColours(false));

        // The three radio buttons enable at most one basing list at a time, and "don't care"
        // enables neither.
        Child<QRadioButton>(&f, "rbPinoutBasing")->click();
        QVERIFY(Child<QComboBox>(&f, "comBasing")->isEnabled());
        QVERIFY(!Child<QComboBox>(&f, "comPinout")->isEnabled());
        QCOMPARE(Background(Child<QComboBox>(&f, "comBasing")), TfrmOrvaParam::EnabledColours(true));
        QCOMPARE(Background(Child<QComboBox>(&f, "comPinout")), TfrmOrvaParam::EnabledColours(false));
        Child<QRadioButton>(&f, "rbPinoutPinout")->click();
        QVERIFY(!Child<QComboBox>(&f, "comBasing")->isEnabled());
        QVERIFY(Child<QComboBox>(&f, "comPinout")->isEnabled());
        Child<QRadioButton>(&f, "rbPinoutDontcare")->click();
        QVERIFY(!Child<QComboBox>(&f, "comBasing")->isEnabled());
        QVERIFY(!Child<QComboBox>(&f, "comPinout")->isEnabled());

        // Choosing in a list, or entering the pinout list, chooses its radio button.
        emit Child<QComboBox>(&f, "comBasing")->activated(1);
        QVERIFY(Child<QRadioButton>(&f, "rbPinoutBasing")->isChecked());
        QVERIFY(Child<QComboBox>(&f, "comBasing")->isEnabled());
        f.comPinoutClick();
        QVERIFY(Child<QRadioButton>(&f, "rbPinoutPinout")->isChecked());
        QVERIFY(Child<QComboBox>(&f, "comPinout")->isEnabled());
    }

    // VaMax < 300 keeps A299 and ATWO, and the same designators, in the same order, fill the main
    // window's filter list.
    void ratingRunListsValuesAndFillsTheMainList()
    {
        TWindow w(searchfixtures::MatchSource());
        auto& f = w.Form;
        w.Where("VaMax", "<", "300");
        Child<QPushButton>(&f, "btnFind")->click();
        QVERIFY(Boxes.isEmpty());
        QCOMPARE(w.ColumnTexts(1), (QStringList{"A299", "ATWO"}));
        QCOMPARE(w.FilterList(), (QStringList{"A299", "ATWO"}));
        const int vaMax = w.Column("VaMax");
        QCOMPARE(w.ColumnTexts(vaMax), (QStringList{"299", "250"}));
        // Column VaMax + 9 is the notes column; row 1 is ATWO, whose note is "second row".
        QCOMPARE(w.Text(1, vaMax + 9), QStringLiteral("second row"));
        QVERIFY(w.Idle());
        // Widths: caption or widest text plus 14; empty columns hidden.
        QCOMPARE(f.ColumnWidth(0), 0); // Match
        // Width is the larger of caption and widest text, each measured by CaptionWidth, which
        // already adds 14.
        QCOMPARE(f.ColumnWidth(vaMax), std::max(w.CaptionWidth("VaMax"), w.CaptionWidth("299")));
        QCOMPARE(f.ColumnWidth(1), std::max(w.CaptionWidth("Designator"), w.CaptionWidth("ATWO")));
        // A column whose caption is wider than any of its texts keeps the caption's width.
        QCOMPARE(f.ColumnWidth(2), w.CaptionWidth("Double triode"));
        QCOMPARE(f.ColumnWidth(w.Column("Ih")), 0);
        // Every column from ShortColumn to MuColumn has no value in these rows, so each is hidden
        // with width 0.
        for (int c = f.Search().ShortColumn(); c <= f.Search().MuColumn(); ++c)
            QCOMPARE(f.ColumnWidth(c), 0);
    }

    // "Any" leaves the flows as they were; a kind narrows the run, alone or
    // with the criteria, and is remembered.
    void kindOfTube()
    {
        // With "Any" the Vh > 1 run finds four tubes; choosing the kind whose data is "triode"
        // drops ABLANK.
        TWindow w(searchfixtures::MatchSource());
        auto* kind = Child<QComboBox>(&w.Form, "comKind");
        QCOMPARE(kind->currentText(), QStringLiteral("Any"));
        QCOMPARE(kind->itemText(1), QStringLiteral("Triode"));
        QVERIFY(kind->isEnabled());
        QVERIFY(w.Form.findChild<QGroupBox*>(QStringLiteral("gbDynamic"))->isAncestorOf(kind));
        w.Where("Vh", ">", "1");
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QCOMPARE(w.ColumnTexts(1), (QStringList{"A299", "A300", "ABLANK", "V63"}));
        // The kind is chosen by its item data, which is lower case, while the item text is
        // capitalised.
        kind->setCurrentIndex(kind->findData(QStringLiteral("triode")));
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QCOMPARE(w.ColumnTexts(1), (QStringList{"A299", "A300", "V63"}));
        // The kind alone is a filter: no warning.
        w.Where("Vh", "", "");
        kind->setCurrentIndex(kind->findData(QStringLiteral("triode-pentode")));
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QVERIFY(Boxes.isEmpty());
        QCOMPARE(w.ColumnTexts(1), QStringList{"ABLANK"});

        // The temporary directory and its ini file are removed when the test ends.
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("kind.ini")), QSettings::IniFormat);
        w.Form.SaveSettings(settings);
        // A second window over the same pack picks the kind up from the saved settings alone.
        TWindow again(searchfixtures::MatchSource());
        again.Form.LoadSettings(settings);
        QCOMPARE(Child<QComboBox>(&again.Form, "comKind")->currentText(), QStringLiteral("Triode-pentode"));
    }

    // The base types' known names and the basings' bases and kinds, as tips
    // beside the pack's own names, which stay the items' texts.
    void basesExplained()
    {
        // Tips sit in Qt::ToolTipRole, so findText and currentText still see only the pack's
        // names.
        auto source = searchfixtures::MatchSource();
        TWindow w(source);
        auto* bases = Child<QComboBox>(&w.Form, "comBasing");
        const int b9a = bases->findText(QStringLiteral("B9A"));
        QVERIFY(b9a >= 0);
        QCOMPARE(bases->itemData(b9a, Qt::ToolTipRole).toString(), QStringLiteral("Noval, 9-pin miniature"));
        auto* basings = Child<QComboBox>(&w.Form, "comPinout");
        const int nineA = basings->findText(QStringLiteral("9A"));
        // A basing's tip joins its base type, that type's tip in brackets, and the tube kind.
        QCOMPARE(basings->itemData(nineA, Qt::ToolTipRole).toString(),
                 QStringLiteral("B9A (Noval, 9-pin miniature): Double triode"));
        // With only the B9A base type chosen, the run finds the four B9A tubes.
        Child<QRadioButton>(&w.Form, "rbPinoutBasing")->click();
        bases->setCurrentIndex(b9a);
        QCOMPARE(bases->currentText(), QStringLiteral("B9A"));
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QCOMPARE(w.ColumnTexts(1), (QStringList{"A299", "A300", "ABLANK", "V63"}));
    }

    // A run that finds nothing still replaces the main list, which starts with two items here.
    void aRunThatFindsNothingHidesEveryColumn()
    {
        TWindow w(searchfixtures::MatchSource());
        widgettest::Child<QListWidget>(&w.Frame, "lbFilter")->addItems({"A300", "C1"});
        w.Where("VaMax", ">", "100000");
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QCOMPARE(w.Rows(), 0);
        // The old "A300" and "C1" entries are gone, and all 35 columns get width 0.
        QCOMPARE(w.FilterList(), QStringList());
        for (int c = 0; c < 35; ++c)
            QCOMPARE(w.Form.ColumnWidth(c), 0);
    }

    // A first run with VaMax = 300 leaves one row, A300, to check that the next run keeps it.
    void noFiltersWarnsAndKeepsTheResults()
    {
        TWindow w(searchfixtures::MatchSource());
        w.Where("VaMax", "=", "300");
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QCOMPARE(w.Rows(), 1);
        // Clearing the only criterion and ticking "blanks OK" leaves the run with no filter at
        // all.
        StyleCombo(w.Form, std::size_t(QueryParmIndex("VaMax")))->setCurrentIndex(0);
        Child<QCheckBox>(&w.Form, "cbBlanksOK")->setChecked(true); // no filter either
        widgettest::Child<QListWidget>(&w.Frame, "lbFilter")->addItem(QStringLiteral("kept"));
        // The warning is the only box, and both the results and the filter list, including the
        // added "kept", stay as they were.
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QCOMPARE(Boxes.size(), 1);
        QCOMPARE(Boxes[0].Kind, ruzedo::TBoxKind::Warning);
        QCOMPARE(Boxes[0].Text, QStringLiteral("You did not specify any filters before pressing \"Find\""));
        QCOMPARE(w.ColumnTexts(1), QStringList{"A300"});
        QCOMPARE(w.FilterList(), (QStringList{"A300", "kept"}));
        QVERIFY(w.Idle());
        // A basing choice alone is a filter: only columns 1 to 4.
        Child<QRadioButton>(&w.Form, "rbPinoutBasing")->click();
        Child<QComboBox>(&w.Form, "comBasing")->setCurrentText(QStringLiteral("Octal"));
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QCOMPARE(w.ColumnTexts(1), (QStringList{"A301", "ATWO"}));
        for (int c = 0; c < 35; ++c)
            QCOMPARE(w.Form.ColumnWidth(c) > 0, c == 1 || c == 3 || c == 4);
    }

    // Each row gives two texts and the expected sign of each comparison: -1 when a sorts first, 1
    // when b does, 0 when they tie.
    void sortComparisons_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("byText");
        QTest::addColumn<int>("byValue");
        // By text "10" sorts first since '1' precedes '9'; by value 10 is greater than 9.
        QTest::newRow("digits") << "10" << "9" << -1 << 1;
        // Upper-case codes come before lower-case ones, and neither text has a number, so by value
        // the two tie.
        QTest::newRow("upper case first") << "B" << "a" << -1 << 0;
        QTest::newRow("equal") << "6.3" << "6.3" << 0 << 0;
        // A blank reads as 0 by value, so "" sorts after "-1" and ties with "0", while by text the
        // blank always comes first.
        QTest::newRow("blank is 0") << "" << "-1" << -1 << 1;
        QTest::newRow("blank equals 0") << "" << "0" << -1 << 0;
        // By value "6.3V" is read as 6.3 and sorts before 12.6; by text '6' follows '1'.
        QTest::newRow("unit after the number") << "6.3V" << "12.6" << 1 << -1;
        QTest::newRow("comma") << "6,3" << "7" << -1 << 1;
    }
    void sortComparisons()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, byText);
        QFETCH(int, byValue);
        // The texts under test sit at index 2 while n is 1, so column n is read at element n + 1;
        // the different texts at index 1 would break the equal rows if n picked element 1.
        const QStringList rowA{"", "X", a}, rowB{"", "Y", b};
        QCOMPARE(TfrmOrvaParam::SortByText(rowA, rowB, 1), byText);
        // Swapping the rows must flip the sign, so both orders are checked.
        QCOMPARE(TfrmOrvaParam::SortByText(rowB, rowA, 1), -byText);
        QCOMPARE(TfrmOrvaParam::SortByValue(rowA, rowB, 1), byValue);
        QCOMPARE(TfrmOrvaParam::SortByValue(rowB, rowA, 1), -byValue);
        // n < 0 compares the first texts.
        QCOMPARE(TfrmOrvaParam::SortByText(QStringList{a}, QStringList{b}, -1), byText);
    }

    // Vh > 1000 with "blanks OK" keeps the ten tubes whose Vh is blank.
    void columnClicksSortAscending()
    {
        TWindow w(searchfixtures::MatchSource());
        w.Where("Vh", ">", "1000");
        Child<QCheckBox>(&w.Form, "cbBlanksOK")->setChecked(true);
        Child<QPushButton>(&w.Form, "btnFind")->click();
        const QStringList found = w.ColumnTexts(1);
        QCOMPARE(found.size(), 10);
        const int vaMax = w.Column("VaMax");
        const int notes = vaMax + 9;
        // Clicks always sort ascending, so the order after a second click is the same as after the
        // first.
        w.ClickHeader(vaMax);
        // Numeric, blanks as 0: the blank ones first, then 301, then 500.
        QStringList expected(8, QString());
        expected << "301" << "500";
        QCOMPARE(w.ColumnTexts(vaMax), expected);
        w.ClickHeader(vaMax); // a second click keeps ascending order
        QCOMPARE(w.ColumnTexts(vaMax), expected);
        w.ClickHeader(w.Column("PaMax"));
        QStringList pa = w.ColumnTexts(w.Column("PaMax"));
        // PaMax sorts by value: 89 before 100 here, where text order would put 100 first.
        QCOMPARE(pa.mid(3), (QStringList{"89", "90", "99", "100", "101", "110", "111"}));
        // Two blanks and "0" all read as 0 and tie, so their order is not fixed; sorting them
        // first makes the check order-free.
        QStringList zeros = pa.mid(0, 3); // two blanks tie with "0"
        zeros.sort();
        QCOMPARE(zeros, (QStringList{"", "", "0"}));
        // A text column sorts by character codes.
        w.ClickHeader(notes);
        QCOMPARE(w.ColumnTexts(notes).last(), QStringLiteral("first row"));
        // Designators sort by character codes, so "P100" comes before "P89".
        w.ClickHeader(1);
        QCOMPARE(w.ColumnTexts(1), (QStringList{"A301", "ATWO", "P0", "P100", "P101", "P110", "P111", "P89",
                                                "P90", "P99"}));
        // Sorting leaves the main list alone until the window shows again.
        w.ClickHeader(w.Column("PaMax"));
        QCOMPARE(w.FilterList(), found);
        w.Reopen();
        QCOMPARE(w.FilterList(), w.ColumnTexts(1));
        QVERIFY(w.FilterList() != found);
    }

    // DesignatorShown carries the designator of the current row, whichever column the click lands
    // on.
    void selectingARowShowsTheTube()
    {
        TWindow w(searchfixtures::MatchSource());
        QSignalSpy shown(&w.Form, &TfrmOrvaParam::DesignatorShown);
        w.Where("VaMax", ">", "0");
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QVERIFY(w.Rows() >= 3);
        auto* view = Child<QTreeView>(&w.Form, "lvwResults");
        view->setCurrentIndex(view->model()->index(1, 1));
        // One signal for one change of current row.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.last().at(0).toString(), w.Text(1, 1));
        // Column 3 is chosen, but the signal still carries the text of column 1 in row 2.
        view->setCurrentIndex(view->model()->index(2, 3));
        QCOMPARE(shown.last().at(0).toString(), w.Text(2, 1));
        QVERIFY(Boxes.isEmpty());
        // A click far right in a narrow list keeps the designators in sight.
        view->resize(120, 100);
        QCoreApplication::processEvents();
        QVERIFY(view->horizontalScrollBar()->maximum() > 0);
        // Making the notes cell current would scroll right; the form keeps the scroll bar at 0 so
        // the designators stay in sight.
        view->setCurrentIndex(view->model()->index(0, w.Column("VaMax") + 9));
        QCOMPARE(shown.last().at(0).toString(), w.Text(0, 1));
        QCOMPARE(view->horizontalScrollBar()->value(), 0);
    }

    // Each row gives the form's client width and the expected lefts and widths for that width.
    void layout_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<int>("t");
        QTest::addColumn<int>("dynamicLeft");
        QTest::addColumn<int>("pinoutLeft");
        QTest::addColumn<int>("resultsWidth");
        QTest::addColumn<int>("findLeft");
        QTest::addColumn<int>("closeLeft");
        QTest::addColumn<int>("animationLeft");
        // The outer width is the client width plus the designed 8-pixel border.
        QTest::newRow("566") << 558 << 177 << 192 << 376 << 545 << 385 << 468 << 388;
        QTest::newRow("866") << 858 << 277 << 292 << 576 << 845 << 635 << 718 << 638;
    }
    void layout()
    {
        QFETCH(int, clientWidth);
        QFETCH(int, t);
        QFETCH(int, dynamicLeft);
        QFETCH(int, pinoutLeft);
        QFETCH(int, resultsWidth);
        QFETCH(int, findLeft);
        QFETCH(int, closeLeft);
        QFETCH(int, animationLeft);
        TWindow w(searchfixtures::MatchSource());
        auto& f = w.Form;
        // Height 500 gives gbResults a height of 500 - 288 - 8 = 204.
        f.resize(clientWidth, 500);
        // All three top boxes share the width t and the top at 8; only their lefts move.
        QCOMPARE(Child<QGroupBox>(&f, "gbStatic")->geometry(), QRect(8, 8, t, 273));
        QCOMPARE(Child<QGroupBox>(&f, "gbDynamic")->geometry(), QRect(dynamicLeft, 8, t, 273));
        QCOMPARE(Child<QGroupBox>(&f, "gbPinout")->geometry(), QRect(pinoutLeft, 8, t, 105));
        QCOMPARE(Child<QGroupBox>(&f, "gbQuery")->geometry(), QRect(pinoutLeft, 120, t, 73));
        QCOMPARE(Child<QProgressBar>(&f, "ProgressBar1")->geometry(), QRect(pinoutLeft, 237, t, 13));
        QCOMPARE(Child<QGroupBox>(&f, "gbResults")->geometry(), QRect(8, 288, resultsWidth, 500 - 288 - 8));
        // The list sits inside gbResults at (8, 16), 16 pixels narrower and shorter than the box.
        QCOMPARE(Child<QTreeView>(&f, "lvwResults")->geometry(), QRect(8, 16, resultsWidth - 16, 500 - 288 - 8 - 16));
        // Find and Stop share one place; firstOpening shows Stop hidden until a run.
        QCOMPARE(Child<QPushButton>(&f, "btnFind")->geometry(), QRect(findLeft, 256, 75, 25));
        QCOMPARE(Child<QPushButton>(&f, "btnStop")->geometry(), QRect(findLeft, 256, 75, 25));
        QCOMPARE(Child<QPushButton>(&f, "btnCancel")->geometry(), QRect(closeLeft, 256, 75, 25));
        QCOMPARE(Child<TAnimate>(&f, "aniTubes")->geometry(), QRect(animationLeft, 194, 153, 41));
        // The criteria stay as designed.
        QCOMPARE(ValueEdit(f, 0)->geometry().topLeft(), QPoint(120, 32));
        QCOMPARE(StyleCombo(f, 12)->geometry(), QRect(64, 80, 39, 21));
    }

    // 558 × 443 is the smallest size the form allows, so a smaller resize stops there.
    void minimumSize()
    {
        TWindow w(searchfixtures::MatchSource());
        w.Form.resize(300, 200);
        QCOMPARE(w.Form.size(), QSize(558, 443));
    }

    // The "~" style with 0 on PaMax makes the run fail with the error box shown.
    void anErrorKeepsTheRowsAndSkipsShowResults()
    {
        TWindow w(searchfixtures::MatchSource());
        widgettest::Child<QListWidget>(&w.Frame, "lbFilter")->addItem(QStringLiteral("before"));
        w.Where("PaMax", "~", "0");
        Child<QCheckBox>(&w.Form, "cbBlanksOK")->setChecked(true);
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QCOMPARE(Boxes.size(), 1);
        QCOMPARE(Boxes[0].Kind, ruzedo::TBoxKind::Error);
        QCOMPARE(Boxes[0].Text, QStringLiteral("Invalid floating point operation."));
        // The five rows found before the error stay in the list.
        QCOMPARE(w.ColumnTexts(1), (QStringList{"A299", "A300", "A301", "ABLANK", "ATWO"}));
        // The main list keeps its old entry, and column 0 still has its caption width instead of
        // the width 0 a finished run gives it.
        QCOMPARE(w.FilterList(), QStringList{"before"});
        QCOMPARE(w.Form.ColumnWidth(0), w.CaptionWidth("Match")); // not sized
        QVERIFY(w.Idle());
        QVERIFY(Child<QPushButton>(&w.Form, "btnFind")->isEnabled());
    }

    // With 1000 numbered tubes and VaMax > -1, every tube matches until Stop.
    void stopKeepsTheRowsFoundAndFinishes()
    {
        TWindow w(searchfixtures::NumberedSource(1000));
        w.Where("VaMax", ">", "-1");
        bool runningSeen = false;
        // The check runs inside the run, when the progress bar reaches 250, which is the only
        // point where Running, Stop and the animation can be seen together.
        connect(Child<QProgressBar>(&w.Form, "ProgressBar1"), &QProgressBar::valueChanged, &w.Form, [&](int value) {
            if (value == 250) {
                auto* animation = Child<TAnimate>(&w.Form, "aniTubes");
                // Stop is clicked in the same handler, after the running state is read.
                runningSeen = w.Form.Running() && Child<QPushButton>(&w.Form, "btnStop")->isVisibleTo(&w.Form) &&
                              animation->isVisibleTo(&w.Form) && animation->Active();
                Child<QPushButton>(&w.Form, "btnStop")->click();
            }
        });
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QVERIFY(runningSeen);
        // 251 rows ending at D0250 means the tube in work when Stop was clicked is kept, and the
        // kept rows still go to the main list and get column widths.
        QCOMPARE(w.Rows(), 251);
        QCOMPARE(w.FilterList().size(), 251);
        QCOMPARE(w.FilterList().last(), QStringLiteral("D0250"));
        QVERIFY(w.Form.ColumnWidth(1) > 0);
        QVERIFY(w.Idle());
    }

    // At progress 500 a second Find and a close are both tried during the run.
    void findAndCloseDuringARun()
    {
        TWindow w(searchfixtures::NumberedSource(1000));
        w.Where("VaMax", ">", "-1");
        bool stillShown = false;
        connect(Child<QProgressBar>(&w.Form, "ProgressBar1"), &QProgressBar::valueChanged, &w.Form, [&](int value) {
            if (value == 500) {
                w.Form.btnFindClick(); // a second run must not start
                w.Form.reject();       // closing waits for the run's end
                // Read just after reject, while the run is still going.
                stillShown = w.Form.isVisible();
            }
        });
        Child<QPushButton>(&w.Form, "btnFind")->click();
        QVERIFY(stillShown);
        // The run completes all 1000 rows and fills the main list, and only then does the window
        // close, without any box.
        QCOMPARE(w.Rows(), 1000);
        QCOMPARE(w.FilterList().size(), 1000);
        QVERIFY(!w.Form.isVisible());
        QVERIFY(Boxes.isEmpty());
    }

    // Each widget's help context as given by HelpContextFor; Cancel and Stop share one.
    void helpContexts()
    {
        TWindow w(searchfixtures::MatchSource());
        const int vh = QueryParmIndex("Vh"), ra = QueryParmIndex("Ra");
        const std::pair<QWidget*, int> cases[] = {
            {ValueEdit(w.Form, std::size_t(vh)), 41},
            {StyleCombo(w.Form, std::size_t(ra)), 42},
            {Child<QRadioButton>(&w.Form, "rbPinoutBasing"), 43},
            {Child<QComboBox>(&w.Form, "comTolerance"), 44},
            {Child<QPushButton>(&w.Form, "btnCancel"), 45},
            {Child<QPushButton>(&w.Form, "btnStop"), 45},
            {Child<QTreeView>(&w.Form, "lvwResults"), 46},
            {Child<QPushButton>(&w.Form, "btnFind"), 32},
            {Child<QComboBox>(&w.Form, "comKind"), 47},
        };
        // Structured bindings take each widget and its expected context in turn.
        for (const auto& [widget, context] : cases)
            QCOMPARE(ruzedo::HelpContextFor(widget), context);
    }

    // The clip loaded by the form has 4 frames of 153 × 41 shown every 300 ms, and frames 1 and 2
    // differ.
    void theAnimationClip()
    {
        TWindow w(searchfixtures::MatchSource());
        auto* a = Child<TAnimate>(&w.Form, "aniTubes");
        QCOMPARE(a->FrameCount(), 4);
        QCOMPARE(a->FrameInterval(), 300);
        QCOMPARE(a->FrameImage(1).size(), QSize(153, 41));
        QVERIFY(a->FrameImage(1) != a->FrameImage(2));
        // The background is left out, so the window colour shows.
        QCOMPARE(qAlpha(a->FrameImage(1).pixel(0, 0)), 0);
        // Play(1, 4) starts at frame 1, and within 2 s the timer moves it to frame 2.
        a->Play(1, 4);
        QVERIFY(a->Active());
        QCOMPARE(a->CurrentFrame(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(a->CurrentFrame(), 2, 2000);
        a->Stop();
        QVERIFY(!a->Active());

        // Found by name without regard to case.
        TAnimate other;
        QVERIFY(other.LoadResource(QStringLiteral("Ani_Tube")));
        QVERIFY(!other.LoadResource(QStringLiteral("no_such_clip")));
        QCOMPARE(other.FrameCount(), 0);
    }

    void aDamagedClipLeavesTheAnimationBlank()
    {
        // The clip's bytes are read from the Qt resource so that damaged copies can be made from
        // them.
        QFile file(QStringLiteral(":/AVI/ANI_TUBE"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray good = file.readAll();
        TAnimate a;
        a.resize(153, 41);
        // Half the clip, its first 100 bytes, a bare "RIFF" header and empty data must each be
        // refused, leave 0 frames, keep Play from starting, and still let the widget paint.
        for (const QByteArray& bad : {good.left(good.size() / 2), good.left(100), QByteArray("RIFF"), QByteArray()}) {
            QVERIFY(!a.LoadClip(bad));
            QCOMPARE(a.FrameCount(), 0);
            a.Play(1, 4);
            QVERIFY(!a.Active());
            QVERIFY(!a.grab().isNull());
        }
        // A byte near the end is overwritten; whether LoadClip accepts it is not checked, only
        // that loading and painting return.
        QByteArray flipped = good;
        flipped[flipped.size() - 40] = char(0xFF);
        a.LoadClip(flipped); // either refused or played; never a crash
        a.grab();
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestSearchWindow)
#include "test_fparam.moc"
