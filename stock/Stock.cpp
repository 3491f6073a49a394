// SPDX-License-Identifier: GPL-3.0-or-later
// The stock file over SQLite's C interface.
//
// Open: the folder -> the first bytes (an SQLite file at all?) -> the
// application id and user_version (ours? how old?) -> a copy aside and the
// migrations for an older file -> WAL and foreign keys. Every writer runs
// in one BEGIN IMMEDIATE transaction, so a second process waits for the
// write lock (busy timeout) instead of failing half way.
#include "stock/Stock.h"
#include "stock/StockCsv.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <unistd.h>

namespace stock {
namespace {

namespace fs = std::filesystem;

// "Ruzd": marks the file as a stock file rather than another program's database.
constexpr std::int32_t ApplicationId = 0x52757a64;
constexpr int CurrentVersion = 1;
// How long a connection waits on another process's lock before SQLite reports busy and the call
// throws.
constexpr int BusyMilliseconds = 5000;

// The steps from each version to the next; step v turns a file of version
// v into one of version v + 1.
const char* const Migrations[] = {
    // 0 -> 1: the first layout.
    R"sql(
CREATE TABLE items(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  designator TEXT NOT NULL CHECK(designator <> ''),
  type TEXT NOT NULL DEFAULT '',
  maker TEXT NOT NULL DEFAULT '',
  count INTEGER NOT NULL CHECK(count >= 1),
  condition TEXT NOT NULL DEFAULT '',
  location TEXT NOT NULL DEFAULT '',
  bought TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '');
CREATE INDEX items_type ON items(type);
CREATE TABLE measurements(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  item INTEGER NOT NULL REFERENCES items(id),
  tube TEXT NOT NULL DEFAULT '',
  date TEXT NOT NULL DEFAULT '',
  method TEXT NOT NULL DEFAULT '',
  va REAL NOT NULL CHECK(va > 0),
  vg2 REAL,
  vg1 REAL NOT NULL,
  ia REAL,
  s REAL,
  notes TEXT NOT NULL DEFAULT '',
  CHECK(ia IS NOT NULL OR s IS NOT NULL));
CREATE INDEX measurements_item ON measurements(item);
CREATE TABLE sets(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL DEFAULT '');
CREATE TABLE set_members(
  set_id INTEGER NOT NULL REFERENCES sets(id) ON DELETE CASCADE,
  measurement INTEGER NOT NULL REFERENCES measurements(id),
  position INTEGER NOT NULL,
  PRIMARY KEY(set_id, measurement));
CREATE INDEX set_members_measurement ON set_members(measurement);
)sql",
};
// The build fails if a migration is added without raising CurrentVersion, or the other way round.
static_assert(std::size(Migrations) == CurrentVersion);

// What SQLite says went wrong, with the file when another program holds
// the lock past the wait: "database is locked" alone does not say which.
std::string Failure(sqlite3* db)
{
    std::string text = sqlite3_errmsg(db);
    // Extended result codes are switched on in Open, so the low byte gives the primary code. A
    // busy variant such as a busy snapshot also reads as busy here.
    if ((sqlite3_errcode(db) & 0xff) == SQLITE_BUSY) {
        // An in-memory or temporary database has an empty file name; the message then says "the
        // stock".
        const char* file = sqlite3_db_filename(db, "main");
        text += std::string(" (") + (file && *file ? file : "the stock") +
                " is held by another program; try again when it is done)";
    }
    return text;
}

// Owns one prepared statement for its whole lifetime. Every failure to prepare, bind or step
// throws TStockError, so callers never test return codes.
class TStatement {
public:
    TStatement(sqlite3* db, const char* sql) : Db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &S, nullptr) != SQLITE_OK)
            throw TStockError(std::string("The stock cannot run a query: ") + sqlite3_errmsg(db));
    }
    ~TStatement() { sqlite3_finalize(S); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(int i, std::int64_t v) { return Check(sqlite3_bind_int64(S, i, v)); }
    TStatement& Bind(int i, const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away before the
        // statement steps. The explicit length keeps any embedded NUL in the text.
        return Check(sqlite3_bind_text(S, i, v.data(), int(v.size()), SQLITE_TRANSIENT));
    }
    TStatement& Bind(int i, double v) { return Check(sqlite3_bind_double(S, i, v)); }
    TStatement& Bind(int i, const std::optional<double>& v)
    {
        // An empty optional binds NULL, which the schema allows only for vg2, ia and s.
        return v ? Bind(i, *v) : Check(sqlite3_bind_null(S, i));
    }
    // True while there is a row.
    bool Step()
    {
        const int rc = sqlite3_step(S);
        if (rc == SQLITE_ROW)
            return true;
        // Any result other than a row or done throws, with Failure's text. This includes busy once
        // the wait has run out, and a constraint violation.
        if (rc != SQLITE_DONE)
            throw TStockError("The stock cannot be read or written: " + Failure(Db));
        return false;
    }
    // For statements that return no rows. After the step it resets the statement and clears its
    // bindings, so the same statement can be bound and run again; TRowWriter and the loops below
    // rely on this.
    void Run()
    {
        Step();
        sqlite3_reset(S);
        sqlite3_clear_bindings(S);
    }
    // Used after reading only part of a result, such as one row, so the statement can be bound
    // again.
    void Reset()
    {
        sqlite3_reset(S);
        sqlite3_clear_bindings(S);
    }
    std::int64_t Int(int c) const { return sqlite3_column_int64(S, c); }
    double Real(int c) const { return sqlite3_column_double(S, c); }
    std::optional<double> MaybeReal(int c) const
    {
        // A NULL column gives nothing rather than 0.0, which keeps an absent Ia apart from a
        // measured zero.
        return sqlite3_column_type(S, c) == SQLITE_NULL ? std::nullopt : std::optional<double>(Real(c));
    }
    std::string Text(int c) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(S, c));
        // Copies by byte count rather than up to a NUL. A NULL column reads as "".
        return text ? std::string(text, std::size_t(sqlite3_column_bytes(S, c))) : std::string();
    }

private:
    TStatement& Check(int rc)
    {
        if (rc != SQLITE_OK)
            throw TStockError(std::string("The stock cannot run a query: ") + sqlite3_errmsg(Db));
        return *this;
    }
    sqlite3* Db;
    sqlite3_stmt* S = nullptr;
};

// The message that sqlite3_exec allocates is freed. The error text comes from Failure instead,
// which names the file when it is locked.
void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        sqlite3_free(error);
        throw TStockError("The stock cannot be read or written: " + Failure(db));
    }
}

// One write transaction: committed by Commit, rolled back otherwise.
class TWrite {
public:
    // BEGIN IMMEDIATE takes the write lock at once. The busy wait therefore happens here, before
    // any row changes, and not between two writes.
    explicit TWrite(sqlite3* db) : Db(db) { Exec(db, "BEGIN IMMEDIATE"); }
    ~TWrite()
    {
        // When Commit was not reached, through an exception or an early return, everything since
        // BEGIN is undone. ROLLBACK's result is ignored because a destructor must not throw.
        if (!Done)
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit()
    {
        // Done is set only after COMMIT succeeds, so a failed COMMIT still rolls back in the
        // destructor.
        Exec(Db, "COMMIT");
        Done = true;
    }

private:
    sqlite3* Db;
    bool Done = false;
};

// A consistent read over several statements.
class TRead {
public:
    // A deferred BEGIN: the snapshot is taken at the first read and held until the destructor's
    // COMMIT, so all statements in between see the same data.
    explicit TRead(sqlite3* db) : Db(db) { Exec(db, "BEGIN"); }
    ~TRead() { sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr); }

private:
    sqlite3* Db;
};

// The column order matches ReadItem's indexes 0 to 8, and MeasurementFields matches
// ReadMeasurement's 0 to 10. The measurement columns carry the m. prefix so that they work in
// joins.
const char* const ItemFields = "id, designator, type, maker, count, condition, location, bought, notes";
const char* const MeasurementFields = "m.id, m.item, m.tube, m.date, m.method, m.va, m.vg2, m.vg1, m.ia, m.s, m.notes";

TItem ReadItem(const TStatement& s)
{
    TItem item;
    item.Id = s.Int(0);
    item.Designator = s.Text(1);
    item.Type = s.Text(2);
    item.Maker = s.Text(3);
    item.Count = int(s.Int(4));
    item.Condition = s.Text(5);
    item.Location = s.Text(6);
    item.Bought = s.Text(7);
    item.Notes = s.Text(8);
    return item;
}

TMeasurement ReadMeasurement(const TStatement& s)
{
    TMeasurement m;
    m.Id = s.Int(0);
    m.ItemId = s.Int(1);
    m.Tube = s.Text(2);
    m.Date = s.Text(3);
    m.Method = s.Text(4);
    // va and vg1 are NOT NULL in the schema, so Real is enough for them. vg2, ia and s may be NULL
    // and go through MaybeReal.
    m.Point.Va = s.Real(5);
    m.Point.Vg2 = s.MaybeReal(6);
    m.Point.Vg1 = s.Real(7);
    m.Ia = s.MaybeReal(8);
    m.S = s.MaybeReal(9);
    m.Notes = s.Text(10);
    return m;
}

// Binds the item's fields to ?1..?8 and its id, when it has one, to ?9.
void BindItem(TStatement& s, const TItem& item)
{
    s.Bind(1, item.Designator).Bind(2, item.Type).Bind(3, item.Maker).Bind(4, std::int64_t(item.Count));
    s.Bind(5, item.Condition).Bind(6, item.Location).Bind(7, item.Bought).Bind(8, item.Notes);
    // An item with Id 0 binds nothing to ?9. Only ItemWithId and the UPDATE in UpdateItem have a
    // ?9.
    if (item.Id)
        s.Bind(9, item.Id);
}

void BindMeasurement(TStatement& s, const TMeasurement& m)
{
    // The same scheme as BindItem: the fields go to ?1 to ?10, and the id goes to ?11 only when it
    // is nonzero.
    s.Bind(1, m.ItemId).Bind(2, m.Tube).Bind(3, m.Date).Bind(4, m.Method).Bind(5, m.Point.Va);
    s.Bind(6, m.Point.Vg2).Bind(7, m.Point.Vg1).Bind(8, m.Ia).Bind(9, m.S).Bind(10, m.Notes);
    if (m.Id)
        s.Bind(11, m.Id);
}

// Called before any transaction starts, so an invalid row is refused without taking the write
// lock.
void CheckItem(const TItem& item)
{
    if (const auto fault = ItemFault(item))
        throw TStockError(*fault);
}

void CheckMeasurement(const TMeasurement& m)
{
    if (const auto fault = MeasurementFault(m))
        throw TStockError(*fault);
}

// The statements that store rows and ask for ids, prepared once per
// transaction: an import runs them for every row.
class TRowWriter {
public:
    // All seven statements are prepared here, so a prepare failure throws before any row of an
    // import is written.
    explicit TRowWriter(sqlite3* db)
        : ItemThere(db, "SELECT 1 FROM items WHERE id = ?1"),
          MeasurementThere(db, "SELECT 1 FROM measurements WHERE id = ?1"),
          SetThere(db, "SELECT 1 FROM sets WHERE id = ?1"),
          NewItem(db, "INSERT INTO items(designator, type, maker, count, condition, location, bought, notes) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
          ItemWithId(db, "INSERT INTO items(designator, type, maker, count, condition, location, bought, notes, id) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
          NewMeasurement(db, "INSERT INTO measurements(item, tube, date, method, va, vg2, vg1, ia, s, notes) "
                             "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"),
          MeasurementWithId(db, "INSERT INTO measurements(item, tube, date, method, va, vg2, vg1, ia, s, notes, "
                                "id) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
          Db(db)
    {
    }

    bool HasItem(std::int64_t id) { return Has(ItemThere, id); }
    bool HasMeasurement(std::int64_t id) { return Has(MeasurementThere, id); }
    bool HasSet(std::int64_t id) { return Has(SetThere, id); }

    // The row under its own id when it has one, else under a new one.
    std::int64_t Insert(const TItem& item)
    {
        // An id the caller gives (from a restore or an import) is kept. With Id 0, SQLite picks
        // the next AUTOINCREMENT id. The rowid returned is the row's id either way.
        auto& s = item.Id ? ItemWithId : NewItem;
        BindItem(s, item);
        s.Run();
        return sqlite3_last_insert_rowid(Db);
    }
    std::int64_t Insert(const TMeasurement& m)
    {
        auto& s = m.Id ? MeasurementWithId : NewMeasurement;
        BindMeasurement(s, m);
        s.Run();
        return sqlite3_last_insert_rowid(Db);
    }

private:
    // One step answers the question. The reset lets the same statement be asked about the next id.
    static bool Has(TStatement& s, std::int64_t id)
    {
        s.Bind(1, id);
        const bool found = s.Step();
        s.Reset();
        return found;
    }

    TStatement ItemThere, MeasurementThere, SetThere, NewItem, ItemWithId, NewMeasurement, MeasurementWithId;
    sqlite3* Db;
};

// SQLite's report of damage, one finding a line, as one short line.
std::string OneLine(std::string text)
{
    // For example, two findings "a\nb" become "a; b". Text longer than 200 characters is cut to
    // 200 and "..." is added. The search resumes at the replaced position, which now holds ';'.
    constexpr std::size_t Most = 200;
    for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "; ");
    if (text.size() > Most)
        text = text.substr(0, Most) + "...";
    return text;
}

std::string ReadAll(std::istream& in)
{
    // Only bad() is tested, because reaching the end of the stream also sets eof and fail.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw TStockError("The CSV file cannot be read");
    return text;
}

} // namespace

// Holds the file path and the open connection. The connection is closed with close_v2 when the
// stock is destroyed.
struct TStock::TData {
    std::string Path;
    sqlite3* Db = nullptr;

    ~TData()
    {
        if (Db)
            sqlite3_close_v2(Db);
    }

    // Every refusal during Open goes through here, so each message names the file and says it was
    // left unchanged.
    [[noreturn]] void FailOpen(const std::string& why) const
    {
        throw TStockError("Cannot open the stock " + Path + ": " + why + "; the file was left as it is");
    }

    // The meaning of SQLite's failure while the file is being opened.
    [[noreturn]] void FailSqlite(int rc) const
    {
        const int primary = rc & 0xff;
        // Before sqlite3_open_v2 has set Db, there is no connection to ask, so the text comes from
        // the result code alone.
        const std::string detail = Db ? sqlite3_errmsg(Db) : sqlite3_errstr(rc);
        // The first bytes were SQLite's: a file SQLite refuses then is damaged.
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            FailOpen("it is damaged (" + detail + ")");
        // Permission-like failures read as "cannot be written". The operating system's errno text
        // is added when SQLite recorded one.
        if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
            primary == SQLITE_AUTH) {
            const int err = Db ? sqlite3_system_errno(Db) : 0;
            FailOpen("it cannot be written (" + detail + (err ? std::string(": ") + std::strerror(err) : "") + ")");
        }
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            FailOpen("another program holds it locked (" + detail + ")");
        // Any other code is reported with SQLite's text alone.
        FailOpen(detail);
    }

    void Try(int rc) const
    {
        if (rc != SQLITE_OK)
            FailSqlite(rc);
    }

    std::int64_t Pragma(const char* sql) const
    {
        sqlite3_stmt* s = nullptr;
        Try(sqlite3_prepare_v2(Db, sql, -1, &s, nullptr));
        const int rc = sqlite3_step(s);
        const std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            FailSqlite(rc);
        return value;
    }

    // Like Exec, but a failure is reported as an open failure through FailSqlite.
    void Run(const char* sql) const
    {
        char* error = nullptr;
        const int rc = sqlite3_exec(Db, sql, nullptr, nullptr, &error);
        sqlite3_free(error);
        if (rc != SQLITE_OK)
            FailSqlite(rc);
    }

    // A copy of the file as it is now beside it, under a name no earlier copy has.
    std::string CopyAside(int version) const
    {
        // For example, stock.db at version 0 is copied to stock.db.v0.bak. If that exists, it goes
        // to stock.db.v0.2.bak, then .v0.3.bak and so on, taking the first free name. VACUUM INTO
        // refuses an existing non-empty target, and the copy it writes is consistent, with the
        // WAL's contents included.
        std::string copy = Path + ".v" + std::to_string(version) + ".bak";
        for (int n = 2; fs::exists(copy); ++n)
            copy = Path + ".v" + std::to_string(version) + "." + std::to_string(n) + ".bak";
        sqlite3_stmt* s = nullptr;
        Try(sqlite3_prepare_v2(Db, "VACUUM INTO ?1", -1, &s, nullptr));
        sqlite3_bind_text(s, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            FailOpen("the copy " + copy + " kept before updating it cannot be written (" + sqlite3_errmsg(Db) + ")");
        return copy;
    }

    void Migrate()
    {
        int version = int(Pragma("PRAGMA user_version"));
        if (version >= CurrentVersion)
            return;
        // A file with something in it is copied before the first change.
        std::string copy;
        // A new file, with no schema objects and no application id, has nothing worth keeping, so
        // it gets no copy.
        if (Pragma("SELECT count(*) FROM sqlite_schema") > 0 || Pragma("PRAGMA application_id") != 0)
            copy = CopyAside(version);
        // The write lock means only one process migrates. Another waits here, then sees the raised
        // version below and returns.
        Run("BEGIN IMMEDIATE");
        try {
            // Another process may have updated it meanwhile; then this
            // copy may already show the new layout under the old name.
            version = int(Pragma("PRAGMA user_version"));
            if (version >= CurrentVersion) {
                Run("ROLLBACK");
                if (!copy.empty()) {
                    std::error_code ec;
                    // The copy is of a file that another process has already made current, so it
                    // is dropped. A failure to remove it is ignored.
                    fs::remove(copy, ec);
                }
                return;
            }
            // A file of version v runs the steps v to CurrentVersion - 1 in order. For example,
            // version 0 runs Migrations[0] and ends at version 1.
            for (; version < CurrentVersion; ++version)
                Run(Migrations[version]);
            // The id and version are stamped in the same transaction as the tables, so a file is
            // marked as a stock only once its tables exist.
            Run(("PRAGMA application_id = " + std::to_string(ApplicationId)).c_str());
            Run(("PRAGMA user_version = " + std::to_string(CurrentVersion)).c_str());
            Run("COMMIT");
        } catch (...) {
            // Any failure undoes the partial migration. The file stays at its old version, and the
            // copy stays beside it.
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
};

// The destructor is defaulted here, where TData is complete, because unique_ptr needs the full
// type to delete it.
TStock::TStock() : D(std::make_unique<TData>()) {}
TStock::~TStock() = default;

std::unique_ptr<TStock> TStock::Open(const std::string& path, TOpenMode mode)
{
    const bool readOnly = mode == TOpenMode::ReadOnly;
    std::unique_ptr<TStock> stock(new TStock());
    TData& d = *stock->D;
    // Path is set first so that every FailOpen message below names the file.
    d.Path = path;
    if (path.empty())
        throw TStockError("Cannot open the stock: no file named");

    const fs::path file(path);
    // A bare file name such as "stock.db" has no parent, so its folder is ".".
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    // A reader never creates anything, so a missing file is an error only for it. A writer makes
    // the folder and the file.
    if (readOnly && !fs::exists(file, ec))
        throw TStockError("Cannot open the stock " + path + ": there is no such file");
    if (!readOnly && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec)
            throw TStockError("Cannot open the stock " + path + ": its folder " + folder.string() +
                              " cannot be made (" + ec.message() + ")");
    }
    // WAL needs its journal and index files beside the stock.
    if (!readOnly && ::access(folder.c_str(), W_OK | X_OK) != 0)
        throw TStockError("Cannot open the stock " + path + ": its folder " + folder.string() +
                          " cannot be written (" + std::strerror(errno) + ")");

    const bool existed = fs::exists(file, ec);
    if (existed) {
        if (fs::is_directory(file, ec))
            d.FailOpen("it is a folder");
        std::ifstream in(path, std::ios::binary);
        if (!in)
            d.FailOpen(std::string("it cannot be read (") + std::strerror(errno) + ")");
        char head[16] = {};
        in.read(head, sizeof head);
        const auto got = in.gcount();
        // An empty file is a new database to SQLite; anything else must be one.
        if (got > 0 && (got < 16 || std::memcmp(head, "SQLite format 3", 16) != 0))
            d.FailOpen("it is not a stock database (not an SQLite file)");
        // Checked before SQLite opens the file, so an unwritable file is refused with the system's
        // reason and not opened read-only.
        if (!readOnly && ::access(path.c_str(), W_OK) != 0)
            d.FailOpen(std::string("it cannot be written (") + std::strerror(errno) + ")");
    }

    // A reader opens without CREATE, so SQLite never makes a new file for it.
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.c_str(), &d.Db, flags, nullptr);
    if (rc != SQLITE_OK)
        d.FailSqlite(rc);
    // Failure and FailSqlite mask the code with 0xff, which works only once extended codes are on.
    sqlite3_extended_result_codes(d.Db, 1);
    sqlite3_busy_timeout(d.Db, BusyMilliseconds);
    // Closing the last connection would copy a WAL left beside the file
    // into it: a file refused below must stay exactly as it was.
    d.Try(sqlite3_db_config(d.Db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr));
    // This catches a file that SQLite opened read-only even though access() allowed writing.
    if (!readOnly && sqlite3_db_readonly(d.Db, "main") == 1)
        d.FailOpen("it is read-only");

    // A reader in a folder it cannot write cannot make the WAL's index file
    // beside the stock. With no WAL there, everything is in the file
    // itself and nobody can be writing it (a writer would need the folder),
    // so it is read as a file that does not change.
    if (readOnly) {
        // A probe read: a READONLY or CANTOPEN result here shows that SQLite could not set up the
        // files it needs beside the stock.
        const int primary = sqlite3_exec(d.Db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) & 0xff;
        if ((primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN) && !fs::exists(path + "-wal", ec) &&
            ::access(folder.c_str(), W_OK) != 0) {
            sqlite3_close_v2(d.Db);
            d.Db = nullptr;
            std::string uri = "file:";
            // Every byte other than a letter, a digit or / . - _ ~ is percent-encoded. For
            // example, a space becomes %20, so a "?" or "#" in the path is not taken as URI
            // syntax.
            for (const unsigned char c : fs::absolute(file, ec).string()) {
                if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
                    uri += char(c);
                } else {
                    static const char hex[] = "0123456789ABCDEF";
                    uri += {'%', hex[c >> 4], hex[c & 15]};
                }
            }
            // immutable=1 tells SQLite the file cannot change, so it takes no locks and needs no
            // shared-memory file beside it.
            uri += "?immutable=1";
            d.Try(sqlite3_open_v2(uri.c_str(), &d.Db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr));
            // The reopened connection needs extended codes too. Busy timeout and checkpoint
            // settings are not set again, since an immutable file takes no locks and is never
            // checkpointed.
            sqlite3_extended_result_codes(d.Db, 1);
        }
    }

    // Read before anything is written: whose file, which version, whole.
    // One snapshot, since another process may be making the file meanwhile.
    d.Run("BEGIN");
    const auto applicationId = d.Pragma("PRAGMA application_id");
    const auto version = d.Pragma("PRAGMA user_version");
    const auto objects = d.Pragma("SELECT count(*) FROM sqlite_schema");
    d.Run("COMMIT");
    // Any other id is foreign. A file with id 0 is foreign too when it has tables or a version.
    // Only an empty file, with id 0, version 0 and no objects, is accepted as new.
    if (applicationId != ApplicationId && (applicationId != 0 || objects > 0 || version != 0))
        d.FailOpen("it is not a stock database (an SQLite file of another program)");
    if (version > CurrentVersion)
        d.FailOpen("it was written by a newer version of the program (stock layout " + std::to_string(version) +
                   ", this version knows up to " + std::to_string(CurrentVersion) + ")");
    // The check runs only on a file with objects. Its first row is "ok", or else the first of its
    // findings.
    if (objects > 0) {
        sqlite3_stmt* s = nullptr;
        d.Try(sqlite3_prepare_v2(d.Db, "PRAGMA quick_check", -1, &s, nullptr));
        int step = sqlite3_step(s);
        const std::string verdict =
            step == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : std::string();
        sqlite3_finalize(s);
        if (step != SQLITE_ROW)
            d.FailSqlite(step);
        if (verdict != "ok")
            d.FailOpen("it is damaged (" + OneLine(verdict) + ")");
    }

    // All of the reader's checks are done; nothing below writes for it.
    if (readOnly) {
        // Bringing a file up to date writes it; a reader takes it as it is.
        if (version < CurrentVersion)
            d.FailOpen(objects > 0 ? "its stock layout " + std::to_string(version) +
                                         " is older than this version's and updating it needs a change"
                                   : std::string("it holds no stock yet"));
        return stock;
    }
    // The file has been accepted, so closing may checkpoint the WAL into it again.
    d.Try(sqlite3_db_config(d.Db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr));
    // This is set for each connection. It makes the references between tables hold and lets ON
    // DELETE CASCADE remove a set's members.
    d.Run("PRAGMA foreign_keys = ON");
    // WAL needs the writable folder checked at the top; readers then are not blocked by a writer.
    d.Run("PRAGMA journal_mode = WAL");
    // A change is on the disk when its transaction returns.
    d.Run("PRAGMA synchronous = FULL");
    d.Migrate();
    return stock;
}

const std::string& TStock::Path() const { return D->Path; }
int TStock::SchemaVersion() { return CurrentVersion; }

std::vector<TItem> TStock::Items() const
{
    // Sorted by designator regardless of ASCII case, then by id so that equal designators keep a
    // stable order.
    TStatement s(D->Db, (std::string("SELECT ") + ItemFields +
                         " FROM items ORDER BY designator COLLATE NOCASE, id").c_str());
    std::vector<TItem> items;
    while (s.Step())
        items.push_back(ReadItem(s));
    return items;
}

std::optional<TItem> TStock::Item(std::int64_t id) const
{
    TStatement s(D->Db, (std::string("SELECT ") + ItemFields + " FROM items WHERE id = ?1").c_str());
    s.Bind(1, id);
    if (!s.Step())
        return std::nullopt;
    return ReadItem(s);
}

std::int64_t TStock::AddItem(const TItem& item)
{
    // The id is forced to 0, so adding always makes a new row, even when the caller passes a copy
    // of an existing item.
    TItem fresh = item;
    fresh.Id = 0;
    CheckItem(fresh);
    TWrite write(D->Db);
    const std::int64_t id = TRowWriter(D->Db).Insert(fresh);
    write.Commit();
    return id;
}

void TStock::UpdateItem(const TItem& item)
{
    // Validated before the lock is taken. No changed row means there is no item with that id; the
    // throw then rolls back.
    CheckItem(item);
    TWrite write(D->Db);
    TStatement s(D->Db, "UPDATE items SET designator = ?1, type = ?2, maker = ?3, count = ?4, condition = ?5, "
                        "location = ?6, bought = ?7, notes = ?8 WHERE id = ?9");
    BindItem(s, item);
    s.Run();
    if (sqlite3_changes(D->Db) == 0)
        throw TStockError("id: no item " + std::to_string(item.Id) + " in the stock");
    write.Commit();
}

namespace {

// where is appended as it stands. id is bound only when where holds ?1, so the export passes
// "ORDER BY m.id" and an unused 0.
std::vector<TMeasurement> MeasurementsWhere(sqlite3* db, const std::string& where, std::int64_t id)
{
    TStatement s(db, (std::string("SELECT ") + MeasurementFields + " FROM measurements m " + where).c_str());
    if (!where.empty() && where.find("?1") != std::string::npos)
        s.Bind(1, id);
    std::vector<TMeasurement> out;
    while (s.Step())
        out.push_back(ReadMeasurement(s));
    return out;
}

// The sets that hold one of the measurements, with their members, read
// before they are removed.
std::vector<TMatchedSet> SetsHolding(sqlite3* db, const std::vector<std::int64_t>& measurements)
{
    std::vector<TMatchedSet> sets;
    // Each measurement's sets are collected, then sorted and de-duplicated. For example,
    // measurements in sets 3 and 5 and in set 3 give [3, 5].
    TStatement holding(db, "SELECT DISTINCT set_id FROM set_members WHERE measurement = ?1");
    std::vector<std::int64_t> ids;
    for (auto m : measurements) {
        holding.Bind(1, m);
        while (holding.Step())
            ids.push_back(holding.Int(0));
        holding.Reset();
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    TStatement name(db, "SELECT name FROM sets WHERE id = ?1");
    // Members are read in position order, so Restore puts them back in the same positions.
    TStatement members(db, "SELECT measurement FROM set_members WHERE set_id = ?1 ORDER BY position");
    for (auto id : ids) {
        TMatchedSet set;
        set.Id = id;
        name.Bind(1, id);
        if (name.Step())
            set.Name = name.Text(0);
        name.Reset();
        members.Bind(1, id);
        while (members.Step())
            set.Members.push_back(members.Int(0));
        members.Reset();
        sets.push_back(std::move(set));
    }
    return sets;
}

// Deleting a set removes its set_members rows through ON DELETE CASCADE, which works because Open
// switches foreign keys on.
void RemoveSets(sqlite3* db, const std::vector<TMatchedSet>& sets)
{
    TStatement s(db, "DELETE FROM sets WHERE id = ?1");
    for (const auto& set : sets) {
        s.Bind(1, set.Id);
        s.Run();
    }
}

std::int64_t InsertSet(sqlite3* db, const TMatchedSet& set)
{
    // A set with an id keeps it, as when restoring; a set without one gets a new id. Members are
    // stored with positions 0, 1 and so on, in vector order.
    TStatement s(db, set.Id ? "INSERT INTO sets(name, id) VALUES(?1, ?2)" : "INSERT INTO sets(name) VALUES(?1)");
    s.Bind(1, set.Name);
    if (set.Id)
        s.Bind(2, set.Id);
    s.Run();
    const std::int64_t id = sqlite3_last_insert_rowid(db);
    TStatement member(db, "INSERT INTO set_members(set_id, measurement, position) VALUES(?1, ?2, ?3)");
    for (std::size_t i = 0; i < set.Members.size(); ++i) {
        member.Bind(1, id).Bind(2, set.Members[i]).Bind(3, std::int64_t(i));
        member.Run();
    }
    return id;
}

} // namespace

// Everything happens in one write. The item, its measurements, and every set holding any of them
// are copied into TDeleted and then removed.
TDeleted TStock::DeleteItem(std::int64_t id)
{
    TWrite write(D->Db);
    TDeleted deleted;
    const auto item = Item(id);
    if (!item)
        throw TStockError("id: no item " + std::to_string(id) + " in the stock");
    deleted.Item = *item;
    deleted.Measurements = MeasurementsWhere(D->Db, "WHERE m.item = ?1 ORDER BY m.id", id);
    std::vector<std::int64_t> ids;
    for (const auto& m : deleted.Measurements)
        ids.push_back(m.Id);
    deleted.Sets = SetsHolding(D->Db, ids);
    // Sets go first, then measurements, then the item. Each table refers to the next, and foreign
    // keys would refuse a row that is still referred to.
    RemoveSets(D->Db, deleted.Sets);
    TStatement measurements(D->Db, "DELETE FROM measurements WHERE item = ?1");
    measurements.Bind(1, id);
    measurements.Run();
    TStatement items(D->Db, "DELETE FROM items WHERE id = ?1");
    items.Bind(1, id);
    items.Run();
    write.Commit();
    return deleted;
}

void TStock::Restore(const TDeleted& deleted)
{
    // An empty TDeleted has Id 0, so there is nothing to put back.
    if (deleted.Item.Id <= 0)
        throw TStockError("id: nothing deleted to put back");
    CheckItem(deleted.Item);
    for (const auto& m : deleted.Measurements)
        CheckMeasurement(m);
    TWrite write(D->Db);
    TRowWriter rows(D->Db);
    // The item is restored under its old id. If another item holds that id now, the whole restore
    // is refused.
    if (rows.HasItem(deleted.Item.Id))
        throw TStockError("id: item " + std::to_string(deleted.Item.Id) + " is in the stock already");
    rows.Insert(deleted.Item);
    // Measurements keep their old ids too. If one of those ids is taken, the insert fails on the
    // primary key and everything is rolled back.
    for (const auto& m : deleted.Measurements)
        rows.Insert(m);
    // A set whose other members went away since is not brought back half.
    for (const auto& set : deleted.Sets) {
        // For example, a pair whose other measurement was deleted meanwhile is not restored.
        bool whole = true;
        for (auto member : set.Members)
            whole = whole && rows.HasMeasurement(member);
        // A set id that was reused meanwhile is left to its new set.
        if (whole && !rows.HasSet(set.Id))
            InsertSet(D->Db, set);
    }
    write.Commit();
}

std::vector<TMeasurement> TStock::Measurements(std::int64_t itemId) const
{
    return MeasurementsWhere(D->Db, "WHERE m.item = ?1 ORDER BY m.date, m.id", itemId);
}

std::vector<TMeasurement> TStock::MeasurementsOfType(const std::string& type) const
{
    // Matches the item's type exactly, so an item with an empty type never appears for a named
    // type.
    TStatement s(D->Db, (std::string("SELECT ") + MeasurementFields +
                         " FROM measurements m JOIN items i ON i.id = m.item WHERE i.type = ?1 ORDER BY m.id")
                            .c_str());
    s.Bind(1, type);
    std::vector<TMeasurement> out;
    while (s.Step())
        out.push_back(ReadMeasurement(s));
    return out;
}

std::int64_t TStock::AddMeasurement(const TMeasurement& m)
{
    TMeasurement fresh = m;
    fresh.Id = 0;
    CheckMeasurement(fresh);
    TWrite write(D->Db);
    TRowWriter rows(D->Db);
    // The item is checked inside the write, so no other process can remove it between the check
    // and the insert.
    if (!rows.HasItem(m.ItemId))
        throw TStockError("item: no item " + std::to_string(m.ItemId) + " in the stock");
    const std::int64_t id = rows.Insert(fresh);
    write.Commit();
    return id;
}

void TStock::UpdateMeasurement(const TMeasurement& m)
{
    CheckMeasurement(m);
    TWrite write(D->Db);
    if (!TRowWriter(D->Db).HasItem(m.ItemId))
        throw TStockError("item: no item " + std::to_string(m.ItemId) + " in the stock");
    TStatement s(D->Db, "UPDATE measurements SET item = ?1, tube = ?2, date = ?3, method = ?4, va = ?5, vg2 = ?6, "
                        "vg1 = ?7, ia = ?8, s = ?9, notes = ?10 WHERE id = ?11");
    BindMeasurement(s, m);
    s.Run();
    if (sqlite3_changes(D->Db) == 0)
        throw TStockError("id: no measurement " + std::to_string(m.Id) + " in the stock");
    write.Commit();
}

void TStock::DeleteMeasurement(std::int64_t id)
{
    TWrite write(D->Db);
    // Every set holding the measurement is deleted whole, so a pair never shrinks to one member.
    // If the measurement does not exist, the throw below undoes this.
    RemoveSets(D->Db, SetsHolding(D->Db, {id}));
    TStatement s(D->Db, "DELETE FROM measurements WHERE id = ?1");
    s.Bind(1, id);
    s.Run();
    if (sqlite3_changes(D->Db) == 0)
        throw TStockError("id: no measurement " + std::to_string(id) + " in the stock");
    write.Commit();
}

namespace {

// A null type gives all sets. Otherwise it gives the sets with at least one member whose item has
// that type. TRead keeps the sets and their members to one snapshot.
std::vector<TMatchedSet> ReadSets(sqlite3* db, const std::string* type)
{
    TRead read(db);
    std::vector<TMatchedSet> sets;
    {
        TStatement s(db, type ? "SELECT s.id, s.name FROM sets s WHERE EXISTS (SELECT 1 FROM set_members x "
                                "JOIN measurements m ON m.id = x.measurement JOIN items i ON i.id = m.item "
                                "WHERE x.set_id = s.id AND i.type = ?1) ORDER BY s.id"
                              : "SELECT id, name FROM sets ORDER BY id");
        if (type)
            s.Bind(1, *type);
        while (s.Step()) {
            TMatchedSet set;
            set.Id = s.Int(0);
            set.Name = s.Text(1);
            sets.push_back(std::move(set));
        }
    }
    TStatement members(db, (std::string("SELECT ") + MeasurementFields +
                            " FROM set_members x JOIN measurements m ON m.id = x.measurement "
                            "WHERE x.set_id = ?1 ORDER BY x.position")
                               .c_str());
    for (auto& set : sets) {
        members.Bind(1, set.Id);
        std::vector<TMeasurement> ms;
        while (members.Step())
            ms.push_back(ReadMeasurement(members));
        members.Reset();
        for (const auto& m : ms)
            set.Members.push_back(m.Id);
        // The spread is computed from the members' measurements in position order.
        set.Spread = SpreadOf(ms);
    }
    return sets;
}

} // namespace

std::vector<TMatchedSet> TStock::Sets() const { return ReadSets(D->Db, nullptr); }
std::vector<TMatchedSet> TStock::SetsOfType(const std::string& type) const { return ReadSets(D->Db, &type); }

std::int64_t TStock::AddSet(const std::string& name, const std::vector<std::int64_t>& members)
{
    // A set has exactly 2 or 4 members. Duplicates are found on a sorted copy, so the caller's
    // order is what gets stored as positions.
    if (members.size() != 2 && members.size() != 4)
        throw TStockError("members: a matched set is a pair (2) or a quad (4), not " +
                          std::to_string(members.size()));
    auto sorted = members;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        throw TStockError("members: a measurement is named twice");
    TWrite write(D->Db);
    std::optional<std::string> type;
    // An item with no type is compared by its designator. For example, an item typed "6SN7" and an
    // untyped item with designator "6SN7" both give "6SN7".
    TStatement typeOf(D->Db, "SELECT CASE i.type WHEN '' THEN i.designator ELSE i.type END FROM measurements m "
                             "JOIN items i ON i.id = m.item WHERE m.id = ?1");
    for (auto member : members) {
        typeOf.Bind(1, member);
        if (!typeOf.Step())
            throw TStockError("members: no measurement " + std::to_string(member) + " in the stock");
        const std::string t = typeOf.Text(0);
        typeOf.Reset();
        if (type && *type != t)
            throw TStockError("members: a set holds tubes of one type, not " + *type + " and " + t);
        type = t;
    }
    // Id 0, so the set gets a new id. The spread is left empty, since it is worked out when sets
    // are read.
    const auto id = InsertSet(D->Db, TMatchedSet{0, name, members, {}});
    write.Commit();
    return id;
}

void TStock::DeleteSet(std::int64_t id)
{
    TWrite write(D->Db);
    TStatement s(D->Db, "DELETE FROM sets WHERE id = ?1");
    s.Bind(1, id);
    s.Run();
    // The members go with the set through the cascade. No changed row means there was no such set.
    if (sqlite3_changes(D->Db) == 0)
        throw TStockError("id: no matched set " + std::to_string(id) + " in the stock");
    write.Commit();
}

TStockSummary TStock::Summary(const std::string& type) const
{
    TRead read(D->Db);
    TStockSummary summary;
    // The sum over no rows is NULL, which column_int64 reads as 0. A larger sum is capped at
    // INT_MAX.
    TStatement tubes(D->Db, "SELECT sum(count) FROM items WHERE type = ?1");
    tubes.Bind(1, type);
    if (tubes.Step())
        summary.Tubes = int(std::min<std::int64_t>(tubes.Int(0), std::numeric_limits<int>::max()));
    // This gives the full member count of each set that has at least one member of the type, one
    // row per set. A count of 2 is a pair and 4 is a quad; any other size is not counted.
    TStatement sets(D->Db, "SELECT count(*) FROM (SELECT DISTINCT x.set_id FROM set_members x "
                           "JOIN measurements m ON m.id = x.measurement JOIN items i ON i.id = m.item "
                           "WHERE i.type = ?1) t JOIN set_members y ON y.set_id = t.set_id "
                           "GROUP BY t.set_id");
    sets.Bind(1, type);
    while (sets.Step()) {
        if (sets.Int(0) == 2)
            ++summary.Pairs;
        else if (sets.Int(0) == 4)
            ++summary.Quads;
    }
    return summary;
}

std::vector<std::string> TStock::Types() const
{
    // Items with no type are left out.
    TStatement s(D->Db, "SELECT DISTINCT type FROM items WHERE type <> '' ORDER BY type");
    std::vector<std::string> types;
    while (s.Step())
        types.push_back(s.Text(0));
    return types;
}

void TStock::ExportItemsCsv(std::ostream& out) const
{
    // Rows are ordered by id, unlike Items' order by designator, so a re-import keeps the ids in
    // order.
    TStatement s(D->Db, (std::string("SELECT ") + ItemFields + " FROM items ORDER BY id").c_str());
    std::vector<TItem> items;
    while (s.Step())
        items.push_back(ReadItem(s));
    out << ItemsCsv(items);
}

void TStock::ExportMeasurementsCsv(std::ostream& out) const
{
    out << MeasurementsCsv(MeasurementsWhere(D->Db, "ORDER BY m.id", 0));
}

TImportResult TStock::ImportItemsCsv(std::istream& in)
{
    return ImportItemsCsv(in, nullptr);
}

TImportResult TStock::ImportItemsCsv(std::istream& in, const std::function<std::string(std::string_view)>& linkType)
{
    std::vector<std::size_t> lines;
    // lines[r] is the CSV line number of items[r], used in the error messages below.
    auto items = ParseItemsCsv(ReadAll(in), &lines);
    // Fills only empty types, and may leave them empty. For example, a row "6SN7GT" with no type
    // gets whatever linkType returns for "6SN7GT".
    if (linkType)
        for (auto& item : items)
            if (item.Type.empty())
                item.Type = linkType(item.Designator);
    TWrite write(D->Db);
    TRowWriter rows(D->Db);
    // The whole file is one transaction: the first bad row throws and no row of the file is kept.
    for (std::size_t r = 0; r < items.size(); ++r) {
        const auto& item = items[r];
        // Only rows that carry an id are checked. Two rows with the same id in one file are
        // refused too, since the first is already inserted when the second is checked.
        if (item.Id && rows.HasItem(item.Id))
            throw TStockError("line " + std::to_string(lines[r]) + ", id: item " + std::to_string(item.Id) +
                              " is in the stock already (leave the id empty to add the row as a new item)");
        rows.Insert(item);
    }
    write.Commit();
    return {items.size()};
}

TImportResult TStock::ImportMeasurementsCsv(std::istream& in)
{
    std::vector<std::size_t> lines;
    const auto measurements = ParseMeasurementsCsv(ReadAll(in), &lines);
    TWrite write(D->Db);
    TRowWriter rows(D->Db);
    for (std::size_t r = 0; r < measurements.size(); ++r) {
        const auto& m = measurements[r];
        const std::string line = "line " + std::to_string(lines[r]);
        // The item must already be in the stock. Measurements follow the same all-or-nothing rule
        // as items.
        if (!rows.HasItem(m.ItemId))
            throw TStockError(line + ", item: no item " + std::to_string(m.ItemId) + " in the stock");
        if (m.Id && rows.HasMeasurement(m.Id))
            throw TStockError(line + ", id: measurement " + std::to_string(m.Id) +
                              " is in the stock already (leave the id empty to add the row as a new measurement)");
        rows.Insert(m);
    }
    write.Commit();
    return {measurements.size()};
}

} // namespace stock
