// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a tube's name says about it, read from the name alone by the three
// naming systems the program knows: the European (Mullard-Philips) letters
// and numbers, the American (RETMA) heater number, serial letters and
// element count, and the Soviet heater number, kind letter, serial and
// envelope letter.
//
// The rules are old and makers did not always keep to them, and other
// makers' names look much the same; so the decoder claims only what a rule
// says for sure, says nothing where a letter or number means different
// things, and refuses names it cannot place (CV4004, KT88, 300B, 5751). No
// Qt, no pack: the tool, the tests and the windows use it as it is.

#include <string>
#include <string_view>
#include <vector>

namespace tubeview {

enum class TNameSystem { None, European, American, Soviet };

// The base families a name can give; Unknown where the rule says none
// for sure.
enum class TBaseFamily { Unknown, Loktal, Octal, Rimlock, Noval, Miniature7, Magnoval };

// What the heater of a name is measured in, for a comparison with the data.
enum class THeaterMeasure {
    None,     // the name says nothing of the heater
    Volts,    // HeaterLow..HeaterHigh volts
    Amps,     // a series heater: HeaterLow..HeaterHigh amperes
    NoHeater, // a cold-cathode tube
};

struct TDesignation {
    std::string Designator; // as given
    TNameSystem System = TNameSystem::None;

    std::string Heater; // "6.3 V", "300 mA series", "none (cold cathode)"; empty when not said
    THeaterMeasure HeaterMeasure = THeaterMeasure::None;
    double HeaterLow = 0, HeaterHigh = 0;
    // The number gives the whole heater's volts, so a centre-tapped heater
    // may be rated at half of them (American and Soviet names; a European
    // letter gives the volts of the halves in parallel).
    bool HeaterMayBeHalved = false;

    std::vector<std::string> Systems; // the electrode systems, in the order the name gives them
    std::string Serial;               // the serial part: "83", "SN" (American letters), "2" (Soviet)
    int Elements = 0;                 // American: the count of useful elements; 0 elsewhere
    TBaseFamily BaseFamily = TBaseFamily::Unknown;
    std::string Base;     // "noval (B9A)"; empty when not known
    std::string Envelope; // "glass tubular"; empty when not said
    bool SpecialQuality = false;
    std::vector<std::string> Notes;

    bool Recognised() const { return System != TNameSystem::None; }
};

// "European (Mullard-Philips)", "American (RETMA)", "Soviet", or "" for None.
const char* NameSystemText(TNameSystem system);
const char* BaseFamilyText(TBaseFamily family);

// Reads a designator (all capitals or all small letters; hyphens and
// spaces between its parts are ignored, as in 6SN7-GT). Mixed case marks a
// house name (Pen20), which no system here covers. A name no system fits comes back with
// System None and nothing else but the designator.
TDesignation Decode(std::string_view designator);

// A few lines of plain English for display, one fact a line, ending with
// a line feed; for a name no system fits, one line that says so.
std::string DescribeDesignation(const TDesignation& d);

} // namespace tubeview
