// SPDX-License-Identifier: GPL-3.0-or-later
// Files the stock must not take: not SQLite, another program's database, a
// newer layout, damage, a folder it cannot write. Each is refused with a
// message and left byte for byte as it was. And an older file is copied
// aside before it is brought up to date.
#include "StockFixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using fixtures::FileBytes;
using fixtures::Item;
using fixtures::Measurement;
using fixtures::TStockFile;
using namespace stock;

namespace {

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs statements on a file of our own making, without the library.
void Sql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::int64_t SqlValue(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return value;
}

std::string OpenError(const std::string& path)
{
    try {
        TStock::Open(path);
    } catch (const TStockError& e) {
        return e.what();
    }
    return "(opened)";
}

// A stock with a few rows, closed, so that everything is in the main file.
void FillStock(const std::string& path)
{
    auto s = TStock::Open(path);
    std::string items = "designator,count,notes\n", measurements = "item,va,ia,s\n";
    for (int i = 0; i < 300; ++i) {
        items += "EL" + std::to_string(i) + "," + std::to_string(1 + i % 4) + "," +
                 std::string(200, char('a' + i % 26)) + "\n";
        measurements += std::to_string(i + 1) + ",250," + std::to_string(40 + i % 10) + ",10\n";
    }
    std::istringstream itemsIn(items), measurementsIn(measurements);
    s->ImportItemsCsv(itemsIn);
    s->ImportMeasurementsCsv(measurementsIn);
}

} // namespace

TEST(StockFiles, RefusedFilesAreLeftAsTheyWere)
{
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Make;
        std::string Message; // after "Cannot open the stock PATH: "
    };
    const TCase cases[] = {
        {"text file", [](const std::string& p) { WriteBytes(p, "designator,count\nEL34,2\n"); },
         "it is not a stock database (not an SQLite file)"},
        {"short file", [](const std::string& p) { WriteBytes(p, "SQLite"); },
         "it is not a stock database (not an SQLite file)"},
        {"another program's database",
         [](const std::string& p) { Sql(p, "CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('x');"); },
         "it is not a stock database (an SQLite file of another program)"},
        {"another program's id",
         [](const std::string& p) { Sql(p, "PRAGMA application_id = 1234; PRAGMA user_version = 1;"); },
         "it is not a stock database (an SQLite file of another program)"},
        {"newer layout",
         [](const std::string& p) {
             FillStock(p);
             Sql(p, "PRAGMA user_version = 7;");
         },
         "it was written by a newer version of the program (stock layout 7, this version knows up to 1)"},
        {"damaged pages",
         [](const std::string& p) {
             FillStock(p);
             std::string bytes = FileBytes(p);
             // Past the first pages, in the middle of the tables' trees.
             for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 9000 && i < bytes.size(); ++i)
                 bytes[i] = char(i * 37);
             WriteBytes(p, bytes);
         },
         "it is damaged (*** in database main ***; Page "},
        {"cut short",
         [](const std::string& p) {
             FillStock(p);
             const std::string bytes = FileBytes(p);
             WriteBytes(p, bytes.substr(0, bytes.size() / 2));
         },
         "it is damaged (database disk image is malformed)"},
        {"damaged header",
         [](const std::string& p) {
             FillStock(p);
             std::string bytes = FileBytes(p);
             bytes[16] = 0x7f; // a page size no SQLite writes
             bytes[17] = 0x01;
             WriteBytes(p, bytes);
         },
         "it is damaged (file is not a database)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStockFile file("stock-refused");
        c.Make(file.Path);
        const std::string before = FileBytes(file.Path);
        const std::string message = OpenError(file.Path);
        EXPECT_EQ(message.rfind("Cannot open the stock " + file.Path + ": " + c.Message, 0), 0u) << message;
        EXPECT_NE(message.find("the file was left as it is"), std::string::npos) << message;
        EXPECT_EQ(FileBytes(file.Path), before);
        // Twice: the first refusal changed nothing that lets the second through.
        EXPECT_EQ(OpenError(file.Path), message);
    }
}

TEST(StockFiles, AFolderThatCannotBeWrittenIsSaid)
{
    TStockFile file("stock-readonly");
    const auto folder = file.Dir.Path() / "locked";
    std::filesystem::create_directories(folder);
    const std::string existing = (folder / "stock.sqlite").string();
    FillStock(existing);
    const std::string before = FileBytes(existing);
    const std::string fresh = (folder / "new.sqlite").string();
    const std::string deeper = (folder / "sub" / "stock.sqlite").string();
    ::chmod(folder.c_str(), 0555);

    // The superuser writes anywhere: the opening is tried by a child that
    // has given up its rights, and tells its messages through a pipe.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        std::string out;
        for (const auto& path : {existing, fresh, deeper})
            out += OpenError(path) + "\n";
        // What cannot be written can still be read.
        try {
            auto s = TStock::Open(existing, TOpenMode::ReadOnly);
            out += std::to_string(s->Items().size()) + " items read\n";
            s->AddItem(Item("EL84"));
        } catch (const TStockError& e) {
            out += std::string(e.what()) + "\n";
        }
        if (::write(pipe[1], out.data(), out.size()) != ssize_t(out.size()))
            ::_exit(4);
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, std::size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const std::string expected =
        "Cannot open the stock " + existing + ": its folder " + folder.string() +
        " cannot be written (Permission denied)\n"
        "Cannot open the stock " + fresh + ": its folder " + folder.string() + " cannot be written (Permission denied)\n"
        "Cannot open the stock " + deeper + ": its folder " + (folder / "sub").string() +
        " cannot be made (Permission denied)\n"
        "300 items read\n"
        "The stock cannot be read or written: attempt to write a readonly database\n";
    EXPECT_EQ(got, expected);
    EXPECT_EQ(FileBytes(existing), before);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    // And with the rights back, the same file opens with what it held.
    EXPECT_EQ(TStock::Open(existing)->Items().size(), 300u);
}

TEST(StockFiles, AnOlderFileIsCopiedAsideBeforeItIsUpdated)
{
    TStockFile file("stock-migrate");
    // A file of layout 0: the stock's mark, no tables yet.
    Sql(file.Path, "PRAGMA application_id = 1383430756; PRAGMA user_version = 0; CREATE TABLE t(x); DROP TABLE t;");
    // A copy from an earlier update stays as it is.
    const std::string earlier = file.Path + ".v0.bak";
    WriteBytes(earlier, "an earlier copy");

    auto s = file.Open();
    s->AddItem(Item("EL34"));
    s.reset();

    const std::string copy = file.Path + ".v0.2.bak";
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(SqlValue(copy, "PRAGMA user_version"), 0);
    EXPECT_EQ(SqlValue(copy, "PRAGMA application_id"), 1383430756);
    EXPECT_EQ(SqlValue(copy, "SELECT count(*) FROM sqlite_schema"), 0);
    EXPECT_EQ(FileBytes(earlier), "an earlier copy");
    EXPECT_EQ(SqlValue(file.Path, "PRAGMA user_version"), TStock::SchemaVersion());
    EXPECT_EQ(SqlValue(file.Path, "SELECT count(*) FROM items"), 1);

    // Up to date, it is not copied again.
    file.Open();
    EXPECT_FALSE(std::filesystem::exists(file.Path + ".v0.3.bak"));
    EXPECT_FALSE(std::filesystem::exists(file.Path + ".v1.bak"));
}

TEST(StockFiles, NewAndEmptyFilesNeedNoCopy)
{
    TStockFile file("stock-new");
    // The folder is made, and an empty file is a new stock.
    const std::string nested = file.Dir.File("a/b/stock.sqlite");
    TStock::Open(nested)->AddItem(Item("6V6"));
    EXPECT_EQ(TStock::Open(nested)->Items().size(), 1u);
    WriteBytes(file.Path, "");
    TStock::Open(file.Path)->AddItem(Item("6V6"));
    EXPECT_EQ(SqlValue(file.Path, "SELECT journal_mode = 'wal' FROM pragma_journal_mode"), 1);
    for (const auto& entry : std::filesystem::directory_iterator(file.Dir.Path()))
        EXPECT_EQ(entry.path().string().find(".bak"), std::string::npos) << entry.path();
    EXPECT_EQ(OpenError(""), "Cannot open the stock: no file named");
}
