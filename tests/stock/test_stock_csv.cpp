// SPDX-License-Identifier: GPL-3.0-or-later
// The stock's CSV: the strict reader, the rows it makes, the export, and
// imports that store all rows or none.
#include "PackFixtures.h"
#include "StockFixtures.h"
#include "stock/StockCsv.h"

#include <gtest/gtest.h>

#include <sstream>

using fixtures::ErrorOf;
using fixtures::Item;
using fixtures::Measurement;
using fixtures::TStockFile;
using namespace stock;

namespace {

// The exact heading line an item export starts with, ended by CRLF. The round-trip test checks the
// export against it.
const char* const ItemHeading = "id,designator,type,maker,count,condition,location,bought,notes\r\n";

} // namespace

// Each case gives the fields of every record and the line on which that record starts.
TEST(StockCsv, RecordsFollowRfc4180)
{
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<std::vector<std::string>> Fields;
        std::vector<std::size_t> Lines;
    };
    const TCase cases[] = {
        {"plain LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"CRLF, no last break", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"quoted comma and quote", "\"a,b\",\"say \"\"hi\"\"\"\n", {{"a,b", "say \"hi\""}}, {1}},
        {"line breaks inside quotes", "\"one\ntwo\",x\n\"three\r\nfour\",y\nz,w\n",
         {{"one\ntwo", "x"}, {"three\r\nfour", "y"}, {"z", "w"}}, {1, 3, 5}},
        {"empty fields", ",,\n\"\",x,\n", {{"", "", ""}, {"", "x", ""}}, {1, 2}},
        {"empty lines skipped", "a\n\n\r\nb\n", {{"a"}, {"b"}}, {1, 4}},
        {"byte order mark", "\xEF\xBB\xBF" "a,b\n", {{"a", "b"}}, {1}},
        {"spaces kept", " a , b \n", {{" a ", " b "}}, {1}},
        {"UTF-8 kept", "\xC3\xA9lectron,\"\xE2\x80\x9Cq\xE2\x80\x9D\"\n", {{"\xC3\xA9lectron", "\xE2\x80\x9Cq\xE2\x80\x9D"}}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto records = ParseCsv(c.Text);
        ASSERT_EQ(records.size(), c.Fields.size());
        for (std::size_t r = 0; r < records.size(); ++r) {
            EXPECT_EQ(records[r].Fields, c.Fields[r]);
            EXPECT_EQ(records[r].Line, c.Lines[r]);
        }
    }
}

// Every malformed text fails naming the line (and the column where there is one).
TEST(StockCsv, ErrorsNameTheLineAndColumn)
{
    const std::string h = "designator,count,maker\n";
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Message;
    };
    const TCase cases[] = {
        {"quote left open", h + "EL34,1,Mullard\n\"EL84,2,x\nmore\n",
         "line 3, field 1: a quote left open (the field runs to the end of the file)"},
        {"text after closing quote", h + "\"EL34\"x,1,a\n",
         "line 2, field 1: text after the closing quote (a quote inside a field is written twice)"},
        {"quote inside a bare field", h + "EL34,1,Mul\"lard\n",
         "line 2, field 3: a quote inside a field that does not begin with one (quote the whole field and write "
         "the quote twice)"},
        {"carriage return alone", h + "EL34,1\rx\n", "line 2, field 2: a carriage return without a line feed"},
        {"short row", h + "EL34,1,a\nEL84,2\n", "line 3, field 3: 2 fields where the heading line has 3"},
        {"long row", h + "EL34,1,a,b\n", "line 2, field 4: 4 fields where the heading line has 3"},
        {"missing column", "count,maker\n1,a\n",
         "line 1, designator: the column is missing (the heading line needs designator)"},
        {"unknown column", "designator,colour\nEL34,red\n",
         "line 1, field 2: \"colour\" is not a column of this file (the columns are id, designator, type, maker, "
         "count, condition, location, bought, notes)"},
        {"column twice", "designator,Count,count\nEL34,1,1\n", "line 1, count: the column is there twice"},
        {"negative count", h + "EL34,1,a\nEL84,-1,b\n", "line 3, count: -1 is not a count (1 to 1000000)"},
        {"zero count", h + "EL34,0,a\n", "line 2, count: 0 is not a count (1 to 1000000)"},
        {"count not a number", h + "EL34,two,a\n", "line 2, count: \"two\" is not a count"},
        {"count too large for a number", h + "EL34,99999999999,a\n", "line 2, count: \"99999999999\" is not a count"},
        {"no designator", h + "EL34,1,a\n\"\",1,b\n",
         "line 3, designator: empty; an item needs the tube's designator"},
        {"line numbers count breaks in quotes", h + "EL34,1,\"a\n\nb\"\nEL84,-3,c\n",
         "line 5, count: -3 is not a count (1 to 1000000)"},
        {"same id twice", "id,designator\n3,EL34\n4,EL84\n3,6V6\n",
         "line 4, id: 3 is the id of an earlier row too"},
        {"id not positive", "id,designator\n0,EL34\n", "line 2, id: 0 is not an id (1 to 999999999999)"},
        // The largest id SQLite has would leave no id for the next row.
        {"id that leaves no room", "id,designator\n9223372036854775807,EL84\n",
         "line 2, id: 9223372036854775807 is not an id (1 to 999999999999)"},
        {"line break in a designator", h + "\"EL\n34\",1,a\n",
         "line 2, designator: \"EL 34\" holds a control character (a line break, a tab or a NUL)"},
        {"NUL in a designator", h + std::string("EL\0""34,1,a\n", 10),
         "line 2, designator: \"EL 34\" holds a control character (a line break, a tab or a NUL)"},
        {"empty file", "", "line 1: the heading line is missing (the file is empty)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // ErrorOf returns the message of what the lambda throws.
        EXPECT_EQ(ErrorOf([&] { ParseItemsCsv(c.Text); }), c.Message);
    }

    const std::string m = "item,va,vg1,ia,s\n";
    // An unquoted "1,35" splits into six fields and fails on the field count. Quoted, it is one
    // field and is refused as not a number, so a decimal comma is not read here.
    const TCase measurements[] = {
        {"no test point", m + "1,,-2,48,10\n",
         "line 2, va: empty; a measurement needs the anode voltage of its test point (more than 0 V)"},
        {"no figure", m + "1,250,-2,,\n", "line 2, ia: empty, and s too; a measurement needs Ia or S"},
        {"figure not a number", m + "1,250,-2,48,1,35\n", "line 2, field 6: 6 fields where the heading line has 5"},
        {"decimal comma", m + "1,250,-2,48,\"1,35\"\n", "line 2, s: \"1,35\" is not a number"},
        {"not finite", m + "1,250,-2,inf,1\n", "line 2, ia: \"inf\" is not a number"},
        {"two signs", m + "1,+-250,-2,48,10\n", "line 2, va: \"+-250\" is not a number"},
        {"spaces inside", m + "1,2 5 0,-2,48,10\n", "line 2, va: \"2 5 0\" is not a number"},
        {"no item", m + ",250,-2,48,10\n", "line 2, item: empty; a measurement names the id of its item"},
        {"missing va column", "item,ia\n1,48\n", "line 1, va: the column is missing (the heading line needs va)"},
    };
    for (const auto& c : measurements) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorOf([&] { ParseMeasurementsCsv(c.Text); }), c.Message);
    }
}

// Headings match regardless of case and surrounding spaces, so "Location " finds location. An
// absent count defaults to 1 and an absent id to 0. An empty vg2 gives an empty optional, while an
// absent vg1 column gives 0.
TEST(StockCsv, ColumnsMayComeInAnyOrderAndDefaultWhenAbsent)
{
    const auto items = ParseItemsCsv("Location , designator\ndrawer 3,12AX7 WA\n");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Designator, "12AX7 WA");
    EXPECT_EQ(items[0].Location, "drawer 3");
    EXPECT_EQ(items[0].Count, 1);
    EXPECT_EQ(items[0].Id, 0);

    const auto ms = ParseMeasurementsCsv("s,va,item,vg2\n1.35,250,7,\n");
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].ItemId, 7);
    EXPECT_EQ(ms[0].S, 1.35);
    EXPECT_FALSE(ms[0].Ia);
    EXPECT_FALSE(ms[0].Point.Vg2);
    EXPECT_EQ(ms[0].Point.Vg1, 0.0);
}

// FigureText never uses an exponent, even for 6.02e23 or 1e-7. Each text parses back to exactly
// the same double, 0.30000000000000004 included.
TEST(StockCsv, FiguresReadBackExactly)
{
    for (double v : {1.35, 0.1, 250.0, -1.5, 1e-7, 123456789.125, 0.30000000000000004, 6.02e23}) {
        SCOPED_TRACE(v);
        const std::string text = FigureText(v);
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
        EXPECT_EQ(ParseMeasurementsCsv("item,va,s,vg1\n1,250,1," + text + "\n")[0].Point.Vg1, v);
    }
    // Exact values still come out short: 1.35 stays "1.35" and 250 has no decimal point.
    EXPECT_EQ(FigureText(1.35), "1.35");
    EXPECT_EQ(FigureText(250), "250");
    EXPECT_EQ(CsvField("plain"), "plain");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    // Unlike plain text, a leading space makes this CsvField quote the field.
    EXPECT_EQ(CsvField(" lead"), "\" lead\"");
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
}

// Export, import into an empty file, export again: the same bytes.
TEST(StockCsv, RoundTripLosesNothing)
{
    // The first item carries commas, quotes, CRLF, spaces at both ends and UTF-8, so the export
    // has to quote and the import has to undo every case.
    TStockFile first("stock-roundtrip-1");
    auto a = first.Open();
    TItem odd = Item("12ax7 wa", 3, "12AX7");
    odd.Maker = "Sylvania, \"gold brand\"";
    odd.Condition = "  used  ";
    odd.Location = "drawer 3\r\nback row";
    odd.Bought = "2024-05-01";
    odd.Notes = "\xC3\xA9t\xC3\xA9 \xE2\x80\x94 one, two\nthree \"\"";
    const auto i1 = a->AddItem(odd);
    const auto i2 = a->AddItem(Item("EL34"));
    // Deleting a fresh item leaves a gap in the ids. The export must then be the same bytes again,
    // so the import keeps the exported ids.
    a->DeleteItem(a->AddItem(Item("gone"))); // a gap in the ids
    auto m = Measurement(i1, 1.2, 1.35, "A");
    m.Point.Vg2 = 100.5;
    m.Notes = "hum, a little";
    a->AddMeasurement(m);
    a->AddMeasurement(Measurement(i2, std::nullopt, 0.30000000000000004));
    a->AddMeasurement(Measurement(i1, 0, 0, "B"));

    std::ostringstream items1, measurements1;
    a->ExportItemsCsv(items1);
    a->ExportMeasurementsCsv(measurements1);

    TStockFile second("stock-roundtrip-2");
    auto b = second.Open();
    std::istringstream itemsIn(items1.str()), measurementsIn(measurements1.str());
    // Two items, because the deleted one is not exported, and all three measurements.
    EXPECT_EQ(b->ImportItemsCsv(itemsIn).Rows, 2u);
    EXPECT_EQ(b->ImportMeasurementsCsv(measurementsIn).Rows, 3u);
    std::ostringstream items2, measurements2;
    b->ExportItemsCsv(items2);
    b->ExportMeasurementsCsv(measurements2);
    EXPECT_EQ(items2.str(), items1.str());
    EXPECT_EQ(measurements2.str(), measurements1.str());
    // Beyond equal bytes, the notes and the spaces around the condition come back exactly.
    EXPECT_EQ(b->Item(i1)->Notes, odd.Notes);
    EXPECT_EQ(b->Item(i1)->Condition, odd.Condition);
    EXPECT_EQ(items1.str().substr(0, std::string(ItemHeading).size()), ItemHeading);
}

// A text cell a spreadsheet would run as a formula leaves with the
// spreadsheets' text mark before it and comes back without; figures, a
// negative grid voltage among them, leave as they are.
TEST(StockCsv, TextsThatLookLikeFormulasAreMarkedAndComeBack)
{
    // Texts starting with =, -, @ or + get a ' before them. A text that already starts with ' gets
    // a second one, so removing one on reading gives back what was typed.
    TItem item = Item("EL34");
    item.Maker = "=HYPERLINK(\"http://x\",\"Mullard\")";
    item.Condition = "-- cracked";
    item.Location = "@shelf";
    item.Bought = "+2 spares";
    item.Notes = "'=kept as typed";
    const std::string items = ItemsCsv({item});
    for (const char* cell : {"\"'=HYPERLINK(\"\"http://x\"\",\"\"Mullard\"\")\"", ",'-- cracked,", ",'@shelf,",
                             ",'+2 spares,", ",''=kept as typed\r\n"})
        EXPECT_NE(items.find(cell), std::string::npos) << cell << " in " << items;
    const auto back = ParseItemsCsv(items);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Maker, item.Maker);
    EXPECT_EQ(back[0].Condition, item.Condition);
    EXPECT_EQ(back[0].Location, item.Location);
    EXPECT_EQ(back[0].Bought, item.Bought);
    EXPECT_EQ(back[0].Notes, item.Notes);

    TMeasurement m = Measurement(1, 48, std::nullopt, "-A-");
    m.Point.Vg1 = -14;
    const std::string measurements = MeasurementsCsv({m});
    EXPECT_NE(measurements.find(",'-A-,"), std::string::npos) << measurements;
    // Vg1 of −14 is a figure and leaves bare, while the tube name "-A-" is text and gets the mark.
    EXPECT_NE(measurements.find(",250,,-14,48,"), std::string::npos) << measurements;
    EXPECT_EQ(ParseMeasurementsCsv(measurements)[0].Tube, "-A-");
    // A spreadsheet's own text mark is taken off as well.
    EXPECT_EQ(ParseItemsCsv("designator,notes\nEL34,'-5 dB\n")[0].Notes, "-5 dB");
}

// Faults found by the text or by the stock both stop an import before any row is stored.
TEST(StockCsv, AFailingImportStoresNothing)
{
    TStockFile file("stock-import-fails");
    auto s = file.Open();
    const auto existing = s->AddItem(Item("EL34"));
    s->AddMeasurement(Measurement(existing, 48, 10));
    auto import = [&](const std::string& text, bool items) {
        std::istringstream in(text);
        return ErrorOf([&] { items ? s->ImportItemsCsv(in) : s->ImportMeasurementsCsv(in); });
    };

    // The stock, not the text, refuses these: they are checked before anything is stored too.
    EXPECT_EQ(import("id,designator\n\n5,6V6\n" + std::to_string(existing) + ",EL84\n", true),
              "line 4, id: item " + std::to_string(existing) +
                  " is in the stock already (leave the id empty to add the row as a new item)");
    EXPECT_EQ(import("item,va,s\n" + std::to_string(existing) + ",250,4\n99,250,4\n", false),
              "line 3, item: no item 99 in the stock");
    // The measurement added above holds id 1, so a row giving id 1 is refused.
    EXPECT_EQ(import("id,item,va,s\n1,1,250,4\n", false),
              "line 2, id: measurement 1 is in the stock already (leave the id empty to add the row as a new "
              "measurement)");

    // 100,000 rows with a fault in the last.
    std::string big = "designator,count,location\n";
    for (int i = 0; i < 99999; ++i)
        big += "EL" + std::to_string(i) + ",2,\"drawer, " + std::to_string(i % 40) + "\"\n";
    EXPECT_EQ(import(big + "EL84,-2,x\n", true), "line 100001, count: -2 is not a count (1 to 1000000)");
    EXPECT_EQ(import(big + "\"EL84,2,x\n", true),
              "line 100001, field 1: a quote left open (the field runs to the end of the file)");

    // After all the failed imports the stock holds only what the test added first.
    EXPECT_EQ(s->Items().size(), 1u);
    EXPECT_EQ(s->Measurements(existing).size(), 1u);

    // And the whole of it, without the fault, goes in.
    std::istringstream in(big);
    // Without the faulty row every line goes in: 99999 rows plus the existing item make 100000.
    EXPECT_EQ(s->ImportItemsCsv(in).Rows, 99999u);
    EXPECT_EQ(s->Items().size(), 100000u);
}

TEST(StockCsv, ASpreadsheetsRowsAreLinkedToThePacksTypes)
{
    TStockFile file("stock-import-link");
    auto s = file.Open();
    std::istringstream in("designator,type,count\n12ax7 wa,,2\nECC83,ECC83,1\nKT-999,,1\n");
    // The link gives the pack's type for a written designator, or an empty string when the pack
    // lacks it.
    const auto link = [](std::string_view written) {
        return written == "12ax7 wa" ? std::string("12AX7") : std::string();
    };
    // Only rows with an empty type are linked: ECC83 keeps the type it gives, and KT-999 stays
    // empty.
    EXPECT_EQ(s->ImportItemsCsv(in, link).Rows, 3u);
    const auto items = s->Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Type, "12AX7");   // found
    EXPECT_EQ(items[1].Type, "ECC83");   // given
    EXPECT_EQ(items[2].Type, "");        // the pack lacks it
    // The 12ax7 wa row's count of 2 now counts under 12AX7.
    EXPECT_EQ(s->Summary("12AX7").Tubes, 2);
}
