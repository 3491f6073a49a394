// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small packs for the tests, written with the pack writer.

#include "packwriter/PackWriter.h"

#include "datapack/Database.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fixtures {

// The message of the error f raises, or "(no error)".
std::string ErrorOf(const std::function<void()>& f);

// A handful of tubes with every kind of table row and two pictures.
packwriter::TPackSource SmallSource();

// SmallSource with plate-curve models: ECC83 a Koren triode (published,
// 8 % off), 6L6-GT a Koren pentode, 6V6-G a 3/2-power pentode marked
// approximate; 12AX7 (identical to ECC83) and 0A2 have none. Pa max and
// published points (Va, Vg1, Vg2, Ia) beside them.
packwriter::TPackSource CurvesSource();

datapack::TMonoPicture Picture(const std::vector<std::string>& rows); // '#' = black

// A loaded database; fails the test (via exception) when the load fails.
std::unique_ptr<datapack::TDatabase> Load(const std::vector<std::uint8_t>& pack);

struct TLoadResult {
    std::unique_ptr<datapack::TDatabase> Db;
    std::vector<std::string> Statuses;
    std::vector<std::string> Errors;
    bool Failed = false;
};
TLoadResult TryLoad(const std::vector<std::uint8_t>& pack);

// Puts the checksum right after a test has changed bytes on purpose.
void Reseal(std::vector<std::uint8_t>& pack);

std::int32_t GetInt32(const std::vector<std::uint8_t>& pack, std::size_t at);
void SetInt32(std::vector<std::uint8_t>& pack, std::size_t at, std::int32_t value);

} // namespace fixtures

namespace fixtures {

// Hand-made section bytes: byte-level fields, then a bit stream in the
// pack's bit order (bytes from their top bit, fields lowest bit first).
class TRaw {
public:
    TRaw& Int32(std::int32_t v);
    TRaw& UInt16(std::uint16_t v);
    TRaw& Byte(std::uint8_t v);
    TRaw& Text(const std::string& s); // raw bytes, no line end added
    TRaw& Bits(std::uint32_t v, unsigned n);
    std::vector<std::uint8_t> Bytes;

private:
    unsigned Used = 0;
};

} // namespace fixtures
