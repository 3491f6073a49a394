// SPDX-License-Identifier: GPL-3.0-or-later
// The writing process of the stock's process tests.
//
//   stock_writer crash FILE LOG   writes changes until it is killed, and
//                                 after each commit appends a line to LOG
//   stock_writer add FILE N TAG   adds N items "TAG-k", each with a
//                                 measurement, and exits
//
// LOG lines: "item ID", "measurement ID ITEM", "batch N" (five items with
// the notes "batch N", imported at once), "deleting ID" (before the
// delete), "deleted ID", "restored ID"; and first "opened".
#include "stock/Stock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

stock::TItem NewItem(const std::string& designator, const std::string& notes = std::string())
{
    stock::TItem item;
    item.Designator = designator;
    item.Type = "EL34";
    item.Count = 2;
    item.Notes = notes;
    return item;
}

stock::TMeasurement NewMeasurement(std::int64_t item, double ia)
{
    stock::TMeasurement m;
    m.ItemId = item;
    m.Point = {250, 250, -13.5};
    m.Ia = ia;
    m.S = 11;
    return m;
}

void Log(int fd, const std::string& line)
{
    const std::string text = line + "\n";
    // One write: a kill lands before or after it, not inside it.
    if (::write(fd, text.data(), text.size()) != ssize_t(text.size()))
        std::exit(3);
}

int Crash(const std::string& path, const std::string& logPath)
{
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log < 0)
        return 2;
    auto stock = stock::TStock::Open(path);
    Log(log, "opened");
    const int start = ::getpid() * 1000;
    std::int64_t last = 0;
    for (int i = start;; ++i) {
        switch (i % 4) {
        case 0:
            last = stock->AddItem(NewItem("C" + std::to_string(i)));
            Log(log, "item " + std::to_string(last));
            break;
        case 1: {
            const auto id = stock->AddMeasurement(NewMeasurement(last, 40 + i % 20));
            Log(log, "measurement " + std::to_string(id) + " " + std::to_string(last));
            break;
        }
        case 2: {
            std::string csv = "designator,count,notes\r\n";
            for (int k = 0; k < 5; ++k)
                csv += "B" + std::to_string(i) + "-" + std::to_string(k) + ",1,batch " + std::to_string(i) + "\r\n";
            std::istringstream in(csv);
            stock->ImportItemsCsv(in);
            Log(log, "batch " + std::to_string(i));
            break;
        }
        default: {
            Log(log, "deleting " + std::to_string(last));
            const auto deleted = stock->DeleteItem(last);
            Log(log, "deleted " + std::to_string(last));
            stock->Restore(deleted);
            Log(log, "restored " + std::to_string(last));
        }
        }
    }
}

int Add(const std::string& path, int n, const std::string& tag)
{
    auto stock = stock::TStock::Open(path);
    for (int k = 0; k < n; ++k) {
        const auto id = stock->AddItem(NewItem(tag + "-" + std::to_string(k)));
        stock->AddMeasurement(NewMeasurement(id, 40 + k % 20));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "crash" && argc == 4)
            return Crash(argv[2], argv[3]);
        if (mode == "add" && argc == 5)
            return Add(argv[2], std::atoi(argv[3]), argv[4]);
        std::cerr << "usage: stock_writer crash FILE LOG | add FILE N TAG\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "stock_writer: " << e.what() << "\n";
        return 1;
    }
}
