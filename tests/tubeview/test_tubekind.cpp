// SPDX-License-Identifier: GPL-3.0-or-later
// The kind of a tube from its basing's description, its name and its pins,
// and the names users know a base by.
#include "ViewFixtures.h"

#include "tubeview/core/BaseNames.h"
#include "tubeview/core/TubeKind.h"

#include <gtest/gtest.h>

using tubeview::TTubeKind;

// Each row pairs a basing description, or a name's systems as the decoder spells them, with the
// kind KindOfText must find. A text naming several kinds, such as "Triode / Pentode", gives
// Unknown, and so does the empty string.
TEST(TubeKind, FromADescriptionOrANamesSystems)
{
    const struct {
        const char* Text;
        TTubeKind Kind;
    } cases[] = {
        {"Double triode, separate cathodes; heater centre tap on pin 9", TTubeKind::DoubleTriode},
        {"Triode", TTubeKind::Triode},
        {"Directly heated triode", TTubeKind::Triode},
        {"Triple triode", TTubeKind::TripleTriode},
        {"Power pentode with grid 3 on pin 1", TTubeKind::Pentode},
        {"Power pentode (or beam tetrode rated as one); grid 3 connected to the cathode", TTubeKind::Pentode},
        {"Beam power tetrode; beam plates connected to the cathode (pin 8) internally", TTubeKind::BeamTetrode},
        {"Triode and sharp cut-off pentode; pentode grid 3 and internal shield connected", TTubeKind::TriodePentode},
        {"Double diode triode", TTubeKind::DiodeTriode},
        {"Double diode pentode", TTubeKind::DiodePentode},
        {"Double pentode", TTubeKind::DoublePentode},
        {"Triode hexode", TTubeKind::Multigrid},
        {"Pentagrid converter: grid 1 oscillator grid", TTubeKind::Multigrid},
        {"Full-wave rectifier, directly heated", TTubeKind::Rectifier},
        {"Half-wave rectifier for series heater chains; heater tap on pin 6", TTubeKind::Rectifier},
        {"Glow-discharge voltage regulator: anode on pins 1 and 5", TTubeKind::Regulator},
        {"Triode indicator", TTubeKind::Indicator},
        // A basing several kinds share names none.
        {"Triode / Pentode", TTubeKind::Unknown},
        {"Double triode / Triode", TTubeKind::Unknown},
        {"", TTubeKind::Unknown},
        // A name's systems, as the decoder gives them.
        {"triode triode", TTubeKind::DoubleTriode},                       // ECC83
        {"double diode (common cathode) triode", TTubeKind::DiodeTriode}, // EBC81
        {"triode power tetrode or pentode", TTubeKind::TriodePentode},    // ECL82
        {"power tetrode or pentode", TTubeKind::Pentode},                 // EL34
        {"output pentode or beam tetrode", TTubeKind::Pentode},           // 6P3S
        {"triode-pentode", TTubeKind::TriodePentode},                     // 6F1P
        {"triode-heptode or triode-hexode", TTubeKind::Multigrid},        // 6I1P
        {"gas-filled triode (thyratron)", TTubeKind::Thyratron},
        {"rectifier (kenotron)", TTubeKind::Rectifier},
        {"double diode", TTubeKind::Diode},
    };
    // The text is streamed after each check, so a failing row names itself in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(tubeview::KindOfText(c.Text), c.Kind) << c.Text;
}

// The first argument is the kind searched for and the second the tube's own kind. The search takes
// the tube only when every system of the tube is of the searched kind. So Triode takes
// DoubleTriode and TripleTriode but not TriodePentode. The reverse, DoubleTriode searching Triode,
// fails. An Unknown search takes anything, while an Unknown tube meets no named search.
TEST(TubeKind, ASearchForAKindTakesTubesAllOfWhoseSystemsAreOfIt)
{
    EXPECT_TRUE(tubeview::KindTakes(TTubeKind::Triode, TTubeKind::DoubleTriode));
    EXPECT_TRUE(tubeview::KindTakes(TTubeKind::Triode, TTubeKind::TripleTriode));
    EXPECT_FALSE(tubeview::KindTakes(TTubeKind::Triode, TTubeKind::TriodePentode));
    EXPECT_FALSE(tubeview::KindTakes(TTubeKind::DoubleTriode, TTubeKind::Triode));
    EXPECT_TRUE(tubeview::KindTakes(TTubeKind::Pentode, TTubeKind::DoublePentode));
    EXPECT_FALSE(tubeview::KindTakes(TTubeKind::Pentode, TTubeKind::BeamTetrode));
    EXPECT_TRUE(tubeview::KindTakes(TTubeKind::Tetrode, TTubeKind::BeamTetrode));
    EXPECT_FALSE(tubeview::KindTakes(TTubeKind::Triode, TTubeKind::Unknown));
    EXPECT_TRUE(tubeview::KindTakes(TTubeKind::Unknown, TTubeKind::Unknown)); // any kind
    // Round trip over the whole kinds table: both the short key and the display text must resolve
    // back to the entry's kind, and TubeKindKey must return the same key.
    for (const auto& k : tubeview::TubeKinds()) {
        EXPECT_EQ(tubeview::TubeKindByName(k.Key), k.Kind) << k.Key;
        EXPECT_EQ(tubeview::TubeKindByName(k.Text), k.Kind) << k.Text;
        EXPECT_STREQ(tubeview::TubeKindKey(k.Kind), k.Key);
    }
    // Names are matched without regard to case. A word outside the table, or an empty string,
    // gives Unknown rather than failing.
    EXPECT_EQ(tubeview::TubeKindByName("DOUBLE TRIODE"), TTubeKind::DoubleTriode);
    EXPECT_EQ(tubeview::TubeKindByName("valve"), TTubeKind::Unknown);
    EXPECT_EQ(tubeview::TubeKindByName(""), TTubeKind::Unknown);
}

// Over a pack: the description first, then the name, then the pins.
TEST(TubeKind, EveryDesignatorOfAPack)
{
    // Builds a pack in memory, writes it and loads it back, so DesignatorKinds runs over a real
    // database.
    packwriter::TPackSource s;
    s.Notice = "Kinds";
    s.Created = 45000;
    // Every basing here uses the B9A base. The given pin labels fill Pins from its first slot, so
    // Pins must already have room for as many as are passed.
    auto basing = [](const char* name, const char* description, std::vector<std::string> pins) {
        packwriter::TBasingSource b{name, "B9A", description, {}};
        std::copy(pins.begin(), pins.end(), b.Pins.begin());
        return b;
    };
    // Order matters: the designators below refer to these basings by index, 0 for DT through 4 for
    // COLD.
    s.Basings = {
        basing("DT", "Double triode", {"", "", "Anode (2)", "Grid 1 (2)", "Cathode (2)", "Heater", "Heater",
                                       "Anode (1)", "Grid 1 (1)", "Cathode (1)"}),
        basing("TP", "Triode / Pentode", {"", "", "Anode", "Grid 1", "Cathode", "Heater", "Heater", "Grid 2"}),
        basing("PINS", "", {"", "", "Anode (1)", "Grid 1 (1)", "Cathode (1)", "Heater", "Heater", "Anode (2)",
                            "Grid 2 (2)", "Grid 1 (2)", "Cathode (2)"}),
        basing("RECT", "", {"", "", "Anode (1)", "", "Cathode", "Heater", "Heater", "Anode (2)"}),
        basing("COLD", "", {"", "", "Anode", "", "Cathode"}),
    };
    // The number is the basing's index; -1 gives a designator no pinout, so only its name can
    // decide. ECC81 and XTP share basing 1, whose description names two kinds. The known name
    // settles ECC81, while XTP falls through to its pins. Those pins are an anode, grid 1, cathode
    // and grid 2, which read as a Pentode.
    s.Designators = {{"XDT", 0}, {"ECC81", 1}, {"XTP", 1}, {"XPINS", 2}, {"XRECT", 3}, {"XCOLD", 4},
                     {"EL84", -1}, {"XNONE", -1}};
    s.RatingHeadings = {"Vh", "Notes"};
    s.ShortHeadings = {"Ra", "S"};
    const auto db = fixtures::Load(packwriter::WritePack(s));
    const std::pair<const char*, TTubeKind> kinds[] = {
        {"XDT", TTubeKind::DoubleTriode},   // the description
        {"ECC81", TTubeKind::DoubleTriode}, // a shared basing: the name
        {"XTP", TTubeKind::Pentode},        // a shared basing, no name: the pins
        {"XPINS", TTubeKind::TriodePentode},
        {"XRECT", TTubeKind::Rectifier},
        {"XCOLD", TTubeKind::Regulator},  // no heater
        {"EL84", TTubeKind::Pentode},     // no pinout: the name
        {"XNONE", TTubeKind::Unknown},
    };
    // One kind comes back per designator, in the pack's designator order. The size check guards
    // the indexing below.
    const auto all = tubeview::DesignatorKinds(*db);
    ASSERT_EQ(all.size(), std::size_t(db->Designators().Count));
    // FindDesignator gives the designator's index in the pack, which is also its slot in the list
    // returned by DesignatorKinds.
    for (const auto& [name, kind] : kinds)
        EXPECT_EQ(all[std::size_t(db->Designators().FindDesignator(name))], kind) << name;
}

// BaseOfName matches a typed name against the pack's own bases, ignoring case and accepting other
// names users know. It returns an empty string when nothing matches or the base meant is not in
// the list.
TEST(BaseNames, TheNamesUsersKnowStandForThePacksOwn)
{
    const std::vector<std::string> bases{"B7G", "B9A", "Loctal", "Octal", "Rimlock"};
    const struct {
        const char* Typed;
        const char* Base;
    } cases[] = {
        {"B9A", "B9A"},     {"b9a", "B9A"},     {"Noval", "B9A"}, {"NOVAL", "B9A"},
        {"9-pin miniature", "B9A"},             {"Miniature 7-pin", "B7G"},
        {"Loktal", "Loctal"}, {"octal", "Octal"}, {"B8A", "Rimlock"},
        {"Compactron", ""}, // Duodecar is not in this pack
        {"Nonesuch", ""},   {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tubeview::BaseOfName(c.Typed, bases), c.Base) << c.Typed;
    // Only the other known names come back, comma-separated and without the base's own code. A
    // code with no other names gives an empty string.
    EXPECT_EQ(tubeview::KnownBaseNames("B9A"), "Noval, 9-pin miniature");
    EXPECT_EQ(tubeview::KnownBaseNames("B7G"), "Miniature 7-pin, 7-pin miniature, Button 7");
    EXPECT_EQ(tubeview::KnownBaseNames("A03"), "");
}
