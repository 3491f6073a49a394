// SPDX-License-Identifier: GPL-3.0-or-later
// The search window's export, copy and "Add to comparison", offscreen:
// the CSV of the shown columns and rows (quotes, commas, empty cells), a
// file that cannot be written (a message, and no file), the button and the
// result list's menu.
#include "SearchFixtures.h"

#include "tests/WidgetLookup.h"

#include "../PackFixtures.h"

#include "paramsearch/core/QueryModel.h"
#include "paramsearch/fParam.h"
#include "platform/Files.h"
#include "platform/HelpContext.h"
#include "platform/Messages.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using widgettest::Child;

namespace {

// The matching cases with a note that needs quoting in CSV.
packwriter::TPackSource QuotingSource()
{
    auto s = searchfixtures::MatchSource();
    for (auto& row : s.Ratings)
        if (row.Designator == "ATWO" && row.Values.back() == "first row")
            row.Values.back() = "first, \"quoted\" row";
    return s;
}

struct TWindow {
    TWindow() : Db(fixtures::Load(packwriter::WritePack(QuotingSource()))), Form(*Db) { Form.show(); }

    // VaMax > 0 (each tube's first row that passes), sorted by Vh.
    void Run()
    {
        const int parm = paramsearch::QueryParmIndex("VaMax");
        Child<QComboBox>(&Form, (std::string("com") + paramsearch::QueryParms[std::size_t(parm)].Name + "Style").c_str())
            ->setCurrentText(QStringLiteral(">"));
        Child<QLineEdit>(&Form, (std::string("edt") + paramsearch::QueryParms[std::size_t(parm)].Name).c_str())
            ->setText(QStringLiteral("0"));
        Child<QPushButton>(&Form, "btnFind")->click();
        const auto& columns = Form.Search().Columns();
        const int vh = int(std::find(columns.begin(), columns.end(), "Vh") - columns.begin());
        emit Child<QTreeView>(&Form, "lvwResults")->header()->sectionClicked(vh);
    }

    std::unique_ptr<datapack::TDatabase> Db;
    TfrmOrvaParam Form;
};

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestSearchExport : public QObject {
    Q_OBJECT

private:
    QStringList Boxes;
    QStringList Asked; // the save dialog's suggested names
    QString Answer;    // what the save dialog answers

private slots:
    void initTestCase()
    {
        ruzedo::SetMessageHook([this](ruzedo::TBoxKind, const QString&, const QString& text) { Boxes << text; });
        ruzedo::SetSaveFileHook([this](const QString&, const QString& suggested) {
            Asked << suggested;
            return Answer;
        });
    }
    void cleanupTestCase()
    {
        ruzedo::SetMessageHook(nullptr);
        ruzedo::SetSaveFileHook(nullptr);
    }
    void init()
    {
        Boxes.clear();
        Asked.clear();
        Answer.clear();
    }

    void exportStandsClearOfTheProgressBarAndTheQuery()
    {
        TWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.Form));
        auto* button = Child<QPushButton>(&w.Form, "btnExport");
        // Before the first run the progress bar shows, and the button beside it.
        auto* progress = Child<QWidget>(&w.Form, "ProgressBar1");
        QVERIFY(progress->isVisible() && button->isVisible());
        for (const char* name : {"ProgressBar1", "gbQuery", "btnFind", "btnCancel"})
            QVERIFY2(!button->geometry().intersects(Child<QWidget>(&w.Form, name)->geometry()), name);
        QCOMPARE(button->x(), Child<QWidget>(&w.Form, "btnCancel")->x());
        // Widened, it keeps clear.
        w.Form.resize(w.Form.width() + 200, w.Form.height() + 100);
        QTest::qWait(20);
        QVERIFY(!button->geometry().intersects(progress->geometry()));
    }

    void exportWritesTheShownColumnsAndRowsAsCsv()
    {
        TWindow w;
        auto* button = Child<QPushButton>(&w.Form, "btnExport");
        QCOMPARE(button->text(), QStringLiteral("Export..."));
        QCOMPARE(ruzedo::HelpContextFor(button), 71);
        QVERIFY2(!button->isEnabled(), "nothing to export before a run");
        w.Run();
        QVERIFY(button->isEnabled());
        QTemporaryDir dir;
        Answer = dir.filePath(QStringLiteral("results.csv"));
        button->click();
        QCOMPARE(Asked, QStringList{"search.csv"});
        QVERIFY2(Boxes.isEmpty(), qPrintable(Boxes.join(QLatin1Char('\n'))));
        // The shown columns (no Match, none without a value), the rows as
        // sorted; a field with a comma or quote quoted, an empty cell empty.
        QCOMPARE(Read(Answer), QByteArray("Designator,Type,Basing,Pinout,Vh,VaMax,Notes\r\n"
                                          "A301,,Octal,7AC,,301,\r\n"
                                          "ATWO,,Octal,7AC,,500,\"first, \"\"quoted\"\" row\"\r\n"
                                          "A300,Double triode,B9A,9A,6.3V,300,\r\n"
                                          "A299,Double triode,B9A,9A,12.6,299,\r\n"));

        // The heading line of the CSV is the list's shown headings.
        QStringList shown;
        auto* header = Child<QTreeView>(&w.Form, "lvwResults")->header();
        for (int v = 0; v < header->count(); ++v)
            if (!header->isSectionHidden(header->logicalIndex(v)))
                shown << header->model()->headerData(header->logicalIndex(v), Qt::Horizontal).toString();
        QCOMPARE(shown.join(QLatin1Char(',')), QStringLiteral("Designator,Type,Basing,Pinout,Vh,VaMax,Notes"));
    }

    void cancelledDialogWritesNothing()
    {
        TWindow w;
        w.Run();
        QTemporaryDir dir;
        Answer.clear();
        Child<QPushButton>(&w.Form, "btnExport")->click();
        QCOMPARE(Asked.size(), 1);
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(Boxes.isEmpty());
    }

    void unwritablePathGivesAMessageAndNoFile_data()
    {
        QTest::addColumn<QString>("name"); // in a fresh folder
        QTest::newRow("a folder that does not exist") << "missing/results.csv";
        QTest::newRow("a folder in the file's place") << "taken";
    }
    void unwritablePathGivesAMessageAndNoFile()
    {
        QFETCH(QString, name);
        TWindow w;
        w.Run();
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
        Answer = dir.filePath(name);
        Child<QPushButton>(&w.Form, "btnExport")->click();
        QCOMPARE(Boxes.size(), 1);
        QVERIFY2(Boxes[0].startsWith(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(Answer) + ": "),
                 qPrintable(Boxes[0]));
        // Nothing written, not even a temporary file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"taken"});
        QVERIFY(QDir(dir.filePath(QStringLiteral("taken"))).isEmpty());
    }

    void resultMenuAddsToComparisonCopiesAndExports()
    {
        TWindow w;
        w.Run();
        auto* menu = Child<QMenu>(&w.Form, "popResults");
        QStringList items;
        for (QAction* a : menu->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{"Add to comparison", "Copy all", "Export..."}));

        auto* list = Child<QTreeView>(&w.Form, "lvwResults");
        QSignalSpy added(&w.Form, &TfrmOrvaParam::AddToComparisonRequested);
        list->setCurrentIndex(list->model()->index(2, 1));
        menu->actions()[0]->trigger();
        QCOMPARE(added.size(), 1);
        QCOMPARE(added[0].at(0).toStringList(), QStringList{"A300"});

        // Ctrl+C: the heading and the selected row, tab-separated.
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Designator\tType\tBasing\tPinout\tVh\tVaMax\tNotes\nA300\tDouble triode\tB9A\t9A\t6.3V\t300\t\n"));
        menu->actions()[1]->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 5); // the heading and four rows

        QTemporaryDir dir;
        Answer = dir.filePath(QStringLiteral("menu.csv"));
        menu->actions()[2]->trigger();
        QVERIFY(Read(Answer).startsWith("Designator,"));
        QVERIFY(Boxes.isEmpty());
    }

    void resultHeadingsCarryTheirUnits()
    {
        TWindow w;
        w.Run();
        const auto* model = Child<QTreeView>(&w.Form, "lvwResults")->model();
        const QList<QPair<QString, QString>> cases{{"Vh", "Vh in V"},     {"Ih", "Ih in A"},   {"VaMax", "VaMax in V"},
                                                  {"Designator", ""},    {"Notes", ""},       {"Mu", ""}};
        for (const auto& [heading, tip] : cases) {
            int column = -1;
            for (int c = 0; c < model->columnCount() && column < 0; ++c)
                if (model->headerData(c, Qt::Horizontal).toString() == heading)
                    column = c;
            QVERIFY2(column >= 0, qPrintable(heading));
            // The list's own tip stays below the unit.
            QCOMPARE(model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(),
                     tip.isEmpty() ? QString() : tip + QStringLiteral("\nClick on column headings to sort"));
        }
    }

    void severalRowsAreSelectedForCopying()
    {
        TWindow w;
        w.Run();
        auto* list = Child<QTreeView>(&w.Form, "lvwResults");
        QSignalSpy shown(&w.Form, &TfrmOrvaParam::ShowDesignatorRequested);
        const auto designator = [&](int row) { return list->model()->index(row, 1).data().toString(); };
        const auto line = [&](int row) {
            QStringList cells;
            for (int c = 1; c < list->model()->columnCount(); ++c)
                if (!list->isColumnHidden(c) && list->columnWidth(c) > 0)
                    cells << list->model()->index(row, c).data().toString();
            return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        };
        const QString heading = QStringLiteral("Designator\tType\tBasing\tPinout\tVh\tVaMax\tNotes\n");
        const auto click = [&](int row, Qt::KeyboardModifiers keys) {
            const QRect cell = list->visualRect(list->model()->index(row, 1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, cell.center());
        };
        const auto copied = [&] {
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
            return QGuiApplication::clipboard()->text();
        };
        QCOMPARE(list->model()->rowCount(), 4);

        click(0, Qt::NoModifier); // a click shows its tube, as ever
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.last().at(0).toString(), designator(0));
        click(2, Qt::ShiftModifier); // a run of rows, showing the row clicked
        QCOMPARE(shown.last().at(0).toString(), designator(2));
        QCOMPARE(copied(), heading + line(0) + line(1) + line(2));
        click(1, Qt::ControlModifier); // Ctrl+click lets one row go
        QCOMPARE(copied(), heading + line(0) + line(2));
        click(3, Qt::ControlModifier); // and takes one in, showing it
        QCOMPARE(shown.last().at(0).toString(), designator(3));
        QCOMPARE(copied(), heading + line(0) + line(2) + line(3));

        QSignalSpy added(&w.Form, &TfrmOrvaParam::AddToComparisonRequested);
        Child<QMenu>(&w.Form, "popResults")->actions()[0]->trigger();
        QCOMPARE(added.last().at(0).toStringList(), (QStringList{designator(0), designator(2), designator(3)}));

        const int before = int(shown.size());
        QTest::keySequence(list, QKeySequence::SelectAll);
        QCOMPARE(shown.size(), before);
        QCOMPARE(copied(), heading + line(0) + line(1) + line(2) + line(3));

        click(1, Qt::NoModifier); // a plain click: that row alone
        QCOMPARE(shown.last().at(0).toString(), designator(1));
        QCOMPARE(copied(), heading + line(1));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 1)).center());
        QCOMPARE(shown.last().at(0).toString(), designator(2));
        QCOMPARE(copied(), heading + line(2));
        QVERIFY(Boxes.isEmpty());
    }
};

QTEST_MAIN(TestSearchExport)
#include "test_export.moc"
