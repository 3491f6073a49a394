// SPDX-License-Identifier: GPL-3.0-or-later
// Real processes on real files: a writer killed at random moments loses no
// committed change and leaves nothing half written; two writers and the
// test itself on one file at once all get through.
#include "StockFixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using fixtures::Item;
using fixtures::Measurement;
using fixtures::TStockFile;
using namespace stock;

namespace {

pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(STOCK_WRITER));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, STOCK_WRITER, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

std::string IntegrityCheck(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* s = nullptr;
    std::string verdict = "(no answer)";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return verdict;
}

// What the writers' logs say is committed, read line by line.
struct TCommitted {
    std::set<std::int64_t> Items;             // there for certain
    std::set<std::int64_t> Uncertain;         // a delete or a restore was under way
    std::map<std::int64_t, std::int64_t> Measurements; // id -> item
    std::set<std::string> Batches;

    void Read(const std::string& logPath)
    {
        std::ifstream in(logPath);
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof())
                break; // a last line without its line feed was being written
            if (line == "opened")
                continue;
            std::istringstream words(line);
            std::string what;
            std::int64_t id = 0, item = 0;
            words >> what;
            if (what == "batch") {
                std::string n;
                words >> n;
                Batches.insert("batch " + n);
                continue;
            }
            words >> id;
            if (what == "item")
                Items.insert(id);
            else if (what == "measurement") {
                words >> item;
                Measurements[id] = item;
            } else if (what == "deleting") {
                Items.erase(id);
                Uncertain.insert(id);
            } else if (what == "restored") {
                Uncertain.erase(id);
                Items.insert(id);
            }
        }
    }
};

// Everything the log says is committed is in the file; no batch is there in part.
void ExpectCommitted(const std::string& path, const std::string& logPath)
{
    ASSERT_EQ(IntegrityCheck(path), "ok");
    TCommitted committed;
    committed.Read(logPath);
    auto s = TStock::Open(path);
    std::set<std::int64_t> items;
    std::map<std::string, int> batches;
    for (const auto& item : s->Items()) {
        items.insert(item.Id);
        if (!item.Notes.empty())
            ++batches[item.Notes];
    }
    for (auto id : committed.Items)
        EXPECT_TRUE(items.count(id)) << "item " << id << " was committed";
    for (const auto& [id, item] : committed.Measurements) {
        if (!committed.Items.count(item))
            continue;
        const auto ms = s->Measurements(item);
        EXPECT_TRUE(std::any_of(ms.begin(), ms.end(), [&](const TMeasurement& m) { return m.Id == id; }))
            << "measurement " << id << " was committed";
    }
    for (const auto& batch : committed.Batches)
        EXPECT_EQ(batches[batch], 5) << batch << " was committed";
    for (const auto& [batch, count] : batches)
        EXPECT_EQ(count, 5) << batch << " is there in part";
}

} // namespace

TEST(StockProcesses, AWriterKilledAtRandomLosesNothingCommitted)
{
    TStockFile file("stock-crash");
    const std::string log = file.Dir.File("commits.log");
    auto lines = [&] {
        std::ifstream in(log);
        return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
    };
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> micros(0, 20000), changes(0, 4);
    const int runs = 200;
    for (int run = 0; run < runs; ++run) {
        const auto before = lines();
        const pid_t pid = Spawn({"crash", file.Path, log});
        ASSERT_GT(pid, 0);
        // Every other run is killed while it opens the file (or makes it);
        // the others after "opened" and a few changes, however fast the
        // machine, and then at a random moment.
        if (run % 2 == 1) {
            const auto target = before + 1 + changes(random);
            for (int wait = 0; wait < 40000 && lines() < target; ++wait)
                std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(micros(random) / (run % 2 ? 4 : 1)));
        ::kill(pid, SIGKILL);
        const int status = Wait(pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: status " << status;
        if (!std::filesystem::exists(file.Path))
            continue; // killed before it made the file
        if (run % 20 == 19 || run == runs - 1) {
            SCOPED_TRACE(run);
            ExpectCommitted(file.Path, log);
        } else {
            ASSERT_EQ(IntegrityCheck(file.Path), "ok") << "after run " << run;
        }
    }
    // The kills fell among the changes, not only before the first.
    TCommitted committed;
    committed.Read(log);
    EXPECT_GT(committed.Items.size() + committed.Batches.size(), std::size_t(runs / 4));
    std::cout << lines() << " lines logged over " << runs << " kills\n";
}

TEST(StockProcesses, TwoWritersAndAReaderOnOneFile)
{
    TStockFile file("stock-two");
    // Both start on a file that is not there yet: they also race to make it.
    const int n = 120;
    const pid_t a = Spawn({"add", file.Path, std::to_string(n), "A"});
    const pid_t b = Spawn({"add", file.Path, std::to_string(n), "B"});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // The test writes too, for as long as either child runs.
    std::size_t seen = 0;
    int own = 0, sa = -1, sb = -1;
    {
        auto s = file.Open();
        auto running = [](pid_t pid, int& status) { return status == -1 && ::waitpid(pid, &status, WNOHANG) == 0; };
        while (own < n || running(a, sa) || running(b, sb)) {
            const auto id = s->AddItem(Item("T-" + std::to_string(own++)));
            s->AddMeasurement(Measurement(id, 40, 10));
            seen = std::max(seen, s->Items().size());
        }
    }
    ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0) << "status " << sa;
    ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0) << "status " << sb;
    EXPECT_GT(seen, std::size_t(own)); // the others' items showed up while the test wrote

    auto s = file.Open();
    const auto items = s->Items();
    ASSERT_EQ(items.size(), std::size_t(2 * n + own));
    std::map<char, int> perTag;
    std::size_t measurements = 0;
    for (const auto& item : items) {
        ++perTag[item.Designator[0]];
        measurements += s->Measurements(item.Id).size();
    }
    EXPECT_EQ(perTag['A'], n);
    EXPECT_EQ(perTag['B'], n);
    EXPECT_EQ(perTag['T'], own);
    EXPECT_EQ(measurements, items.size());
    EXPECT_EQ(IntegrityCheck(file.Path), "ok");
}

// A file the stock refuses, in WAL mode with the WAL a killed writer left
// beside it: opening it, to write or to read, and giving up leave both as
// they were (closing the connection would have copied the WAL in).
TEST(StockProcesses, ARefusedFileKeepsTheWalAKilledWriterLeft)
{
    const struct {
        const char* Name;
        const char* Tag;
        std::string Marks;   // what makes the file one the stock refuses
        std::string Message; // after "Cannot open the stock PATH: "
    } cases[] = {
        {"another program's", "stock-wal-other", "PRAGMA application_id = 1234;",
         "it is not a stock database (an SQLite file of another program)"},
        {"a newer version's", "stock-wal-newer", "PRAGMA application_id = 1383430756; PRAGMA user_version = 99;",
         "it was written by a newer version of the program (stock layout 99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStockFile file(c.Tag);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(file.Path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            const std::string sql = "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                    "CREATE TABLE songs(title TEXT); " + c.Marks +
                                    "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 200) "
                                    "INSERT INTO songs SELECT hex(randomblob(40)) FROM n;";
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                ::_exit(3);
            ::kill(::getpid(), SIGKILL); // the connection is never closed
            ::_exit(4);
        }
        const int status = Wait(writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        const std::string wal = file.Path + "-wal";
        ASSERT_TRUE(std::filesystem::exists(wal));
        const std::string before = fixtures::FileBytes(file.Path), walBefore = fixtures::FileBytes(wal);
        ASSERT_GT(walBefore.size(), before.size()) << "the rows are in the WAL only";

        for (const auto mode : {TOpenMode::ReadWrite, TOpenMode::ReadOnly}) {
            std::string message = "(opened)";
            try {
                TStock::Open(file.Path, mode);
            } catch (const TStockError& e) {
                message = e.what();
            }
            EXPECT_EQ(message.rfind("Cannot open the stock " + file.Path + ": " + c.Message, 0), 0u) << message;
            EXPECT_EQ(fixtures::FileBytes(file.Path), before);
            ASSERT_TRUE(std::filesystem::exists(wal));
            EXPECT_EQ(fixtures::FileBytes(wal), walBefore);
        }
    }
}

// A writer that waited its time for another's lock says which file it was.
TEST(StockProcesses, ALockHeldPastTheWaitNamesTheFile)
{
    TStockFile file("stock-locked");
    auto s = file.Open();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.Path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string message;
    try {
        s->AddItem(Item("EL34"));
    } catch (const TStockError& e) {
        message = e.what();
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(message, "The stock cannot be read or written: database is locked (" + file.Path +
                           " is held by another program; try again when it is done)");
    EXPECT_GT(s->AddItem(Item("EL34")), 0);
}
