// SPDX-License-Identifier: GPL-3.0-or-later
// What the program remembers between runs, through the whole program on a
// settings folder of the test's own (AppTestSupport.h): every remembered
// thing comes back; a damaged or unreadable file gives the defaults
// without a word; "ruzedo --reset-settings" starts clean.
#include "AppTestSupport.h"
#include "tests/WidgetLookup.h"

#include "app/Program.h"
#include "app/fRuzeDo.h"
#include "paramsearch/fParam.h"
#include "platform/UserSettings.h"
#include "tubeview/fCompare.h"
#include "tubeview/fTubedata.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSplitter>
#include <QtTest>

using widgettest::Child;

// Each slot works on a settings file in a test-only folder. init empties that folder before every
// slot, and Start builds a fresh program, so a second Start in the same slot reads back what the
// first program's close wrote.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everythingRememberedComesBack();
    void theTubeShownIsHighlightedAfterARestart_data();
    void theTubeShownIsHighlightedAfterARestart();
    void damagedFileGivesTheDefaults_data();
    void damagedFileGivesTheDefaults();
    void resetSettingsStartsClean();
    void resetSettingsThatCannotRemoveSaysSo();

private:
    void Start();
    void CheckDefaults();
    QStringList Listed() const;

    // Program owns the windows and Main points into it (frmRuzeDo), so Main is cleared before
    // Program is reset, both here in cleanup and in Start.
    std::unique_ptr<TRuzeDoProgram> Program;
    TfrmRuzeDo* Main = nullptr;
    // Handed to apptest::CountStep and apptest::ShowMainWindow in Start; Start never resets it, so
    // it runs on across both Starts of a slot.
    int Activations = 0;
};

void TestSettings::init()
{
    // FilePath is where the program keeps its settings. The guard stops the slot if that path lies
    // under the real home's .config, because the next line deletes its whole folder.
    const QString path = ruzedo::usersettings::FilePath();
    QVERIFY2(!path.startsWith(QDir::homePath() + QStringLiteral("/.config")), qPrintable(path));
    // Removing and then recreating the folder gives every slot an empty settings folder, so the
    // first Start in each slot finds no file and shows the defaults.
    QDir(QFileInfo(path).path()).removeRecursively();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
}

void TestSettings::cleanup()
{
    // ActivationTrace is a static of TfrmRuzeDo and outlives each slot, so it is cleared before
    // the program it reported on is destroyed.
    TfrmRuzeDo::ActivationTrace = nullptr;
    Main = nullptr;
    Program.reset();
}

void TestSettings::Start()
{
    // The old program is destroyed before the new one is built, so two programs never exist at
    // once and the new one reads what the old one's close left on disk.
    Main = nullptr;
    Program.reset();
    apptest::CountStep("filtered", Activations);
    // The pack is written from the small fixture source; CheckDefaults depends on it, for example
    // the lone "0A2" in the filter list.
    Program = std::make_unique<TRuzeDoProgram>(packwriter::WritePack(fixtures::SmallSource()));
    Main = Program->frmRuzeDo.get();
    apptest::ShowMainWindow(Main, Activations);
}

QStringList TestSettings::Listed() const
{
    QStringList texts;
    // lbFilter is the frame's filter list; Listed returns the item texts in row order.
    auto* list = Child<QListWidget>(Main->TubeFrame, "lbFilter");
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

void TestSettings::CheckDefaults()
{
    QCOMPARE(Listed(), QStringList{"0A2"});
    QCOMPARE(Main->TubeFrame->ShownDesignator(), QStringLiteral("0A2"));
    QVERIFY(Program->frmCompare->Tubes().isEmpty());
    TfrmOrvaParam* search = Program->frmOrvaParam.get();
    for (const auto& parm : paramsearch::QueryParms) {
        // Each QueryParms entry names its combo; for a parm named VaMax this gives
        // "comVaMaxStyle", the combo the remembering test sets.
        const QByteArray name = QByteArray("com") + parm.Name + "Style";
        QVERIFY2(Child<QComboBox>(search, name.constData())->currentText().isEmpty(), name.constData());
    }
    // With no settings the tolerance combo sits at index 3 and the pinout choice is "don't care".
    QCOMPARE(Child<QComboBox>(search, "comTolerance")->currentIndex(), 3);
    QVERIFY(Child<QRadioButton>(search, "rbPinoutDontcare")->isChecked());
}

// Sets one value of every remembered kind, closes, starts again and checks that each value came
// back, with no message box in either run.
void TestSettings::everythingRememberedComesBack()
{
    apptest::TBoxRecorder boxes;
    Start();
    CheckDefaults();

    // With the fixture, prefix "EC" lists "ECC83" and "ecc83b", so showing "ecc83b" puts it at row
    // 1. The restart then checks the row as well as the designator.
    Main->TubeFrame->FilterByPrefix(QStringLiteral("EC"));
    Main->TubeFrame->ShowDesignator(QStringLiteral("ecc83b"));
    Child<QSplitter>(Main->TubeFrame, "Splitter1")->setSizes({170, 400});
    Main->resize(720, 530);
    TfrmOrvaParam* search = Program->frmOrvaParam.get();
    Child<QComboBox>(search, "comVaMaxStyle")->setCurrentText(QStringLiteral(">"));
    Child<QLineEdit>(search, "edtVaMax")->setText(QStringLiteral("250"));
    Child<QComboBox>(search, "comTolerance")->setCurrentIndex(1);
    // The tolerance is compared by its text after the restart, not by the index it was set with.
    const QString tolerance = Child<QComboBox>(search, "comTolerance")->currentText();
    Child<QRadioButton>(search, "rbPinoutPinout")->setChecked(true);
    Program->frmCompare->SetTubes({"EL500", "ECC83"});
    // The two other windows' sizes, larger than they open.
    const QSize searchSize = search->size() + QSize(37, 23);
    // Both sizes are taken before resizing so they can be compared exactly after the restart.
    const QSize compareSize = Program->frmCompare->size() + QSize(41, 19);
    search->resize(searchSize);
    Program->frmCompare->resize(compareSize);
    // Closing the main window is what writes the file; the next line checks that it exists before
    // the second Start.
    Main->close();
    QVERIFY(QFileInfo::exists(ruzedo::usersettings::FilePath()));

    Start();
    QCOMPARE(Listed(), (QStringList{"ECC83", "ecc83b"}));
    QCOMPARE(Main->TubeFrame->ShownDesignator(), QStringLiteral("ecc83b"));
    QCOMPARE(Child<QListWidget>(Main->TubeFrame, "lbFilter")->currentRow(), 1);
    QCOMPARE(Main->size(), QSize(720, 530));
    QCOMPARE(Child<QSplitter>(Main->TubeFrame, "Splitter1")->sizes().value(0), 170); // the filter list's width
    QCOMPARE(Child<QComboBox>(search = Program->frmOrvaParam.get(), "comVaMaxStyle")->currentText(), QStringLiteral(">"));
    QCOMPARE(Child<QLineEdit>(search, "edtVaMax")->text(), QStringLiteral("250"));
    // With its style restored to ">", the value field must also come back enabled, not only
    // holding "250".
    QVERIFY(Child<QLineEdit>(search, "edtVaMax")->isEnabled());
    QCOMPARE(Child<QComboBox>(search, "comTolerance")->currentText(), tolerance);
    QVERIFY(Child<QRadioButton>(search, "rbPinoutPinout")->isChecked());
    QCOMPARE(Program->frmCompare->Tubes(), (QStringList{"EL500", "ECC83"}));
    QCOMPARE(search->size(), searchSize);
    QCOMPARE(Program->frmCompare->size(), compareSize);
    QVERIFY(boxes.Boxes.empty());
}

void TestSettings::theTubeShownIsHighlightedAfterARestart_data()
{
    QTest::addColumn<QString>("prefix"); // the find command's list
    QTest::addColumn<QString>("shown");  // then shown from a tab, a search or the list
    QTest::addColumn<QStringList>("listed");
    // The shown tube is in the "EC" list, so the restored list is that list.
    QTest::newRow("in the list") << "EC" << "ecc83b" << QStringList{"ECC83", "ecc83b"};
    // Reached from another list: the list of every tube holds it.
    QTest::newRow("not in the list") << "EC" << "6L6-GT" << QStringList{};
}

void TestSettings::theTubeShownIsHighlightedAfterARestart()
{
    QFETCH(QString, prefix);
    QFETCH(QString, shown);
    QFETCH(QStringList, listed);
    apptest::TBoxRecorder boxes;
    Start();
    Main->TubeFrame->FilterByPrefix(prefix);
    Main->TubeFrame->ShowDesignator(shown);
    Main->close();

    Start();
    QCOMPARE(Main->TubeFrame->ShownDesignator(), shown);
    auto* list = Child<QListWidget>(Main->TubeFrame, "lbFilter");
    // An empty listed column marks a tube from outside the "EC" list. After the restart the list
    // must hold it and the prefix must be an empty string: value_or turns an absent prefix into
    // "none", which fails the compare.
    if (!listed.isEmpty()) {
        QCOMPARE(Listed(), listed);
    } else {
        QVERIFY(Listed().contains(shown));
        QCOMPARE(Main->TubeFrame->FilterPrefix().value_or(QStringLiteral("none")), QString()); // every tube
    }
    // The shown tube must be the current item, the only selected one, and scrolled into the list's
    // visible area.
    QVERIFY(list->currentItem() != nullptr);
    QCOMPARE(list->currentItem()->text(), shown);
    QVERIFY(list->currentItem()->isSelected());
    QCOMPARE(Main->TubeFrame->SelectedDesignators(), QStringList{shown});
    QVERIFY(list->visualItemRect(list->currentItem()).intersects(list->viewport()->rect()));
    QVERIFY(boxes.Boxes.empty());
}

void TestSettings::damagedFileGivesTheDefaults_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a folder where the file goes
    // The explicit length 27 keeps the bytes after the embedded zero, where the one-argument
    // constructor would stop.
    QTest::newRow("bytes that are no settings") << QByteArray("\x00\xff[[[\n=\x01\x02\n[Tube\nShown=\xfe\n", 27);
    // Known sections and keys, each with a value of the wrong kind or naming a tube that the
    // fixture lacks.
    QTest::newRow("values of the wrong kind")
        << QByteArray("[MainWindow]\nGeometry=not a geometry\nSplitter=12\n[Tube]\nFilter=ZZZ\nShown=NO SUCH\n"
                      "[Compare]\nTubes=NO SUCH, NOR THIS\nGeometry=@ByteArray(1)\n[Search]\nGeometry=12\nVaMax\\Match=?\nTolerance=300\nPinoutChoice=sideways\n");
    // Empty content selects the folder case in the test below.
    QTest::newRow("a folder in its place") << QByteArray();
}

void TestSettings::damagedFileGivesTheDefaults()
{
    QFETCH(QByteArray, content);
    const QString path = ruzedo::usersettings::FilePath();
    if (content.isEmpty()) {
        // mkpath on the file's own path puts a directory where the file goes, so the program can
        // neither read nor write it.
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    apptest::TBoxRecorder boxes;
    Start();
    // Whatever the damage, the program must start on the defaults without a message box.
    CheckDefaults();
    // Closing writes what it can, silently.
    Main->close();
    QVERIFY(boxes.Boxes.empty());
}

namespace {

// The program itself, with its settings in folder.
struct TRun {
    // Starts the built program as a separate process. XDG_CONFIG_HOME points at folder, so its
    // settings file is folder/ruzedo/ruzedo.conf, the path the tests use. The offscreen platform
    // needs no display.
    explicit TRun(const QString& folder, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Process.setProcessEnvironment(env);
        Process.start(QStringLiteral(RUZEDO_TEST_PROGRAM), arguments);
    }
    // A process still running when the TRun goes out of scope is killed and awaited for up to 30
    // seconds, so it does not outlive the slot.
    ~TRun()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(30000);
        }
    }
    QProcess Process;
};

} // namespace

void TestSettings::resetSettingsStartsClean()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ruzedo/ruzedo.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Any content will do; the test only checks that the file disappears.
    file.write("[Tube]\nShown=ECC83\n");
    file.close();

    TRun run(folder.path(), {QStringLiteral("--reset-settings")});
    QVERIFY(run.Process.waitForStarted(30000));
    // QTRY_VERIFY_WITH_TIMEOUT polls until the file is gone, failing after 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(path), 30000);
    // ... and goes on to start the program rather than exit.
    QTest::qWait(300);
    // The 300 ms wait gives a process that was going to exit time to stop before its state is
    // checked.
    QCOMPARE(run.Process.state(), QProcess::Running);

    TRun help(folder.path(), {QStringLiteral("--help")});
    QVERIFY(help.Process.waitForFinished(30000));
    // --help finishes on its own, and its output must mention the reset option.
    QVERIFY(help.Process.readAllStandardOutput().contains("ruzedo --reset-settings"));
}

void TestSettings::resetSettingsThatCannotRemoveSaysSo()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ruzedo/ruzedo.conf"));
    // The "inside" subfolder leaves a non-empty directory at the file's path, so the reset cannot
    // remove it.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    TRun run(folder.path(), {QStringLiteral("--reset-settings")});
    QVERIFY(run.Process.waitForFinished(30000));
    QCOMPARE(run.Process.exitCode(), 1);
    // Standard error is split into lines, so the message must be a whole line ending in the path.
    const QStringList errors = QString::fromLocal8Bit(run.Process.readAllStandardError()).split(QLatin1Char('\n'));
    QVERIFY2(errors.contains(QStringLiteral("ruzedo: cannot remove the settings file ") + path),
             qPrintable(errors.join(QLatin1Char('\n'))));
    // The failed reset must leave the directory in place.
    QVERIFY(QFileInfo(path).isDir());

    TRun extra(folder.path(), {QStringLiteral("--reset-settings"), QStringLiteral("more")});
    QVERIFY(extra.Process.waitForFinished(30000));
    // An extra argument after --reset-settings gives exit code 2, apart from code 1 for a removal
    // that failed.
    QCOMPARE(extra.Process.exitCode(), 2);
}

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
