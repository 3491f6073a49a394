// SPDX-License-Identifier: GPL-3.0-or-later
// The search results as CSV: RFC 4180 fields and records, and only the
// columns the search window shows.
#include "paramsearch/core/ResultCsv.h"

#include <gtest/gtest.h>

using namespace paramsearch;

// Each case pairs a text with the field CsvField must return. Quotes are added only when the text
// holds a comma, a double quote, a LF or a CR, and a quote inside is written twice. Spaces at
// either end and a semicolon leave the field bare.
TEST(ResultCsv, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    struct TCase {
        std::string Text, Field;
    };
    for (const auto& c : std::vector<TCase>{
             {"6SN7-GT", "6SN7-GT"},
             {"", ""},
             {" spaced ", " spaced "},
             {"a,b", "\"a,b\""},
             {"say \"ah\"", "\"say \"\"ah\"\"\""},
             {"\"", "\"\"\"\""},
             {"two\nlines", "\"two\nlines\""},
             {"cr\r", "\"cr\r\""},
             {"semi;colon", "semi;colon"}}) {
        // SCOPED_TRACE names the text of a failing case in the gtest output.
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(CsvField(c.Text), c.Field);
    }
}

TEST(ResultCsv, RecordsEndWithCrLfAndKeepEmptyFields)
{
    // Empty fields show as neighbouring commas, and a trailing one leaves a comma before CRLF. A
    // record of one empty field is just the CRLF.
    EXPECT_EQ(CsvRecord({"a", "", "c,d", ""}), "a,,\"c,d\",\r\n");
    EXPECT_EQ(CsvRecord({""}), "\r\n");
}

TEST(ResultCsv, OnlyTheColumnsTheWindowShows)
{
    const std::vector<std::string> captions = {"Match", "Designator", "Type", "Vh", "Ia", "Notes"};
    const std::vector<std::vector<std::string>> rows = {
        {"0.5", "6SN7", "Double triode", "6.3", "", ""},
        {"", "EL34, EL34B", "", "6.3", "", "says \"hot\"\nnew line"},
        {"", "X"}, // a short row: the rest is empty
    };
    // Match (0) and Ia (4) are empty in every row, so 1, 2, 3 and 5 are kept. The short third row
    // counts as empty past its two cells.
    EXPECT_EQ(ShownColumns(captions, rows), (std::vector<std::size_t>{1, 2, 3, 5}));
    // The header and every row keep only the shown columns, and the short row's missing cells
    // become empty fields.
    EXPECT_EQ(ResultsCsv(captions, rows), "Designator,Type,Vh,Notes\r\n"
                                          "6SN7,Double triode,6.3,\r\n"
                                          "\"EL34, EL34B\",,6.3,\"says \"\"hot\"\"\nnew line\"\r\n"
                                          "X,,,\r\n");
}

TEST(ResultCsv, NoRowsShowNoColumn)
{
    // With no rows every column is empty, so not even the header line is written.
    EXPECT_EQ(ResultsCsv({"Match", "Designator"}, {}), "");
}
