// SPDX-License-Identifier: GPL-3.0-or-later
// The version block and the version labels: every item of the compiled-in
// block, the joining of caption and value, and "Unknown" wherever the
// block or one of its queries gives nothing.
#include "app/VerView.h"

#include <QtTest>

using namespace ruzedo;

namespace {

// Each helper returns the compiled block with one part removed; label's source column picks them
// by index 1 to 3.
TVersionBlock WithoutTranslation()
{
    TVersionBlock block = CompiledVersionBlock();
    block.Translations.clear();
    return block;
}

TVersionBlock WithoutFixedInfo()
{
    TVersionBlock block = CompiledVersionBlock();
    block.FixedFileInfo.reset();
    return block;
}

TVersionBlock WithoutCompanyName()
{
    TVersionBlock block = CompiledVersionBlock();
    // Only this string item goes; the other strings and the translation table stay.
    block.Strings.erase(QStringLiteral("StringFileInfo\\080904E4\\CompanyName"));
    return block;
}

} // namespace

class TestVerView : public QObject {
    Q_OBJECT
private slots:
    // Freeing the version info after each slot makes every slot read it anew.
    void cleanup() { FreeVersionInfo(); }

    void label_data();
    void label();
    void noVersionInformation();
    void unknownCategoryKeepsTheLastText();
    void captionChangeShowsAtTheNextRequest();
};

void TestVerView::label_data()
{
    QTest::addColumn<int>("source"); // 0 compiled, 1 no translation, 2 no fixed info, 3 no company
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("text");

    QTest::newRow("version") << 0 << "Version:" << int(icVersion) << "Version: 1.1.1.40";
    QTest::newRow("short version") << 0 << "Version:" << int(icShortVersion) << "Version: 1.1.1";
    QTest::newRow("build") << 0 << "Build" << int(icBuild) << "Build 40";
    QTest::newRow("file description") << 0 << "" << int(icFileDescription) << "ORVA Personal Edition 1.1.1";
    // Caption and value are joined by one space. An empty caption gives the value alone; an empty
    // value gives the caption alone, for example "Name:".
    QTest::newRow("empty caption shows the value alone") << 0 << "" << int(icVersion) << "1.1.1.40";
    QTest::newRow("empty item shows the caption alone") << 0 << "Name:" << int(icInternalName) << "Name:";
    QTest::newRow("empty comments") << 0 << "Comments" << int(icComments) << "Comments";
    QTest::newRow("company names the maker") << 0 << "" << int(icCompanyName) << "Ruzedo developers";
    // Without a translation table every string item reads "Unknown", while the version still comes
    // from the fixed info.
    QTest::newRow("no translation table: string items unknown")
        << 1 << "By" << int(icCompanyName) << "By Unknown";
    QTest::newRow("no translation table: version still read") << 1 << "Version:" << int(icVersion)
                                                               << "Version: 1.1.1.40";
    QTest::newRow("no fixed file info") << 2 << "Version:" << int(icVersion) << "Version: Unknown";
    QTest::newRow("no fixed file info: build") << 2 << "" << int(icBuild) << "Unknown";
    QTest::newRow("missing string item") << 3 << "By" << int(icCompanyName) << "By Unknown";
}

void TestVerView::label()
{
    QFETCH(int, source);
    QFETCH(QString, caption);
    QFETCH(int, category);
    QFETCH(QString, text);
    // The array order must match the 0 to 3 meanings of the source column.
    const TVersionSource sources[] = {CompiledVersionBlock, WithoutTranslation, WithoutFixedInfo,
                                      WithoutCompanyName};
    ReadVersionInfo(sources[source]);
    QVERIFY(VersionInfoLoaded);
    QVERIFY(VersionInfoSize > 0);

    TVersionView view;
    view.SetInfoCategory(category);
    view.SetCaption(caption);
    QCOMPARE(view.GetLabelText(), text);
    // After the setters, GetLabelText, text() and DisplayText must all hold the same string.
    QCOMPARE(view.text(), text);
    QCOMPARE(view.DisplayText, text);
}

void TestVerView::noVersionInformation()
{
    // A source that returns no block leaves nothing loaded, a size of 0, and "Unknown" for every
    // category from icVersion through icComments.
    ReadVersionInfo([] { return std::optional<TVersionBlock>(); });
    QVERIFY(!VersionInfoLoaded);
    QCOMPARE(VersionInfoSize, std::uint16_t(0));
    for (int category = icVersion; category <= icComments; ++category)
        QCOMPARE(VersionValue(category), QStringLiteral("Unknown"));

    TVersionView view;
    view.SetCaption(QStringLiteral("Version:"));
    QCOMPARE(view.GetLabelText(), QStringLiteral("Version: Unknown"));
}

void TestVerView::unknownCategoryKeepsTheLastText()
{
    ReadVersionInfo();
    TVersionView view;
    view.SetCaption(QStringLiteral("Version:"));
    QCOMPARE(view.GetLabelText(), QStringLiteral("Version: 1.1.1.40"));
    // Category numbers outside the known ones, such as 11 and -1, keep the last text rather than
    // showing "Unknown".
    view.InfoCategory = 11;
    QCOMPARE(view.GetLabelText(), QStringLiteral("Version: 1.1.1.40"));
    view.InfoCategory = -1;
    QCOMPARE(view.GetLabelText(), QStringLiteral("Version: 1.1.1.40"));
}

void TestVerView::captionChangeShowsAtTheNextRequest()
{
    ReadVersionInfo();
    TVersionView view;
    view.SetCaption(QStringLiteral("Version:"));
    view.SetInfoCategory(icBuild);
    // Changing the category keeps the caption, so the label becomes "Version: 40"; the new caption
    // shows at the next text() call.
    QCOMPARE(view.text(), QStringLiteral("Version: 40"));
    view.SetCaption(QStringLiteral("Build"));
    QCOMPARE(view.text(), QStringLiteral("Build 40"));
    view.SetName(QStringLiteral("VersionLabel"));
    QCOMPARE(view.objectName(), QStringLiteral("VersionLabel"));
}

QTEST_MAIN(TestVerView)
#include "test_verview.moc"
