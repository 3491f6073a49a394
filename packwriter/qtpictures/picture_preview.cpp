// SPDX-License-Identifier: GPL-3.0-or-later
// Draws every generated picture of a data folder as PNG files for review:
//   picture_preview DATA_DIR OUT_DIR [RATIO]
// base-NAME.png for each row of bases.csv, basing-NAME.png for each row of
// basings.csv, hand-NAME.png for each hand-made picture in DATA_DIR/pictures
// (as the pack will hold it: one bit per pixel). With a RATIO above 1 the
// generated pictures are drawn as a screen of that device pixel ratio shows
// them.

#include "packwriter/Csv.h"
#include "packwriter/qtpictures/Pictures.h"

#include <QImage>
#include <QString>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Looks the column up by its heading and throws when the header row lacks it. A row shorter than
// the header gives an empty text for the missing field rather than failing, so a short line still
// gets drawn.
std::string Field(const packwriter::TCsvFile& file, const packwriter::TCsvRow& row, const std::string& column)
{
    const int at = file.Column(column);
    if (at < 0)
        throw std::runtime_error(file.Path + ": there is no column \"" + column + "\"");
    return std::size_t(at) < row.Fields.size() ? row.Fields[std::size_t(at)] : std::string();
}

// Names like "Mazda octal" become file names without spaces or slashes.
std::string FileName(const std::string& prefix, const std::string& name)
{
    // Keeps letters, digits, '-' and '_' and turns every other byte into '_': prefix "base" with
    // "Mazda octal" gives "base-Mazda_octal.png". The cast to unsigned char keeps bytes above 127
    // from reaching isalnum as negative values.
    std::string out = prefix + "-";
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return out + ".png";
}

// Colour index 0 is white and 1 is black, so each black pixel of the picture is set to index 1 and
// the PNG holds exactly the pack's bits.
void Save(const datapack::TMonoPicture& picture, const fs::path& path)
{
    QImage image(picture.Width, picture.Height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0); // the padding bits of each row too, so the files repeat byte for byte
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            image.setPixel(x, y, picture.Black(x, y) ? 1 : 0);
    if (!image.save(QString::fromStdString(path.string()), "PNG"))
        throw std::runtime_error(path.string() + ": cannot be written");
}

// The image drawn at a higher ratio is converted to one bit per pixel before saving, so these
// files are two-colour PNGs like the pack pictures.
void Save(const QImage& image, const fs::path& path)
{
    if (!image.convertToFormat(QImage::Format_Mono).save(QString::fromStdString(path.string()), "PNG"))
        throw std::runtime_error(path.string() + ": cannot be written");
}

// Bases are read first because each basing looks up its base by name. The abbreviations must also
// be loaded before any diagram is drawn.
int Run(const fs::path& data, const fs::path& out, qreal ratio)
{
    fs::create_directories(out);

    std::map<std::string, packwriter::TBaseInfo> bases;
    const auto baseFile = packwriter::ReadCsv((data / "bases.csv").string());
    for (const auto& row : baseFile.Rows) {
        packwriter::TBaseInfo base{Field(baseFile, row, "base"), Field(baseFile, row, "layout"), 0};
        try {
            // A pin count that std::stoi cannot parse leaves Pins at 0 and only warns, so the
            // picture is still written.
            base.Pins = std::stoi(Field(baseFile, row, "pins"));
        } catch (const std::exception&) {
            std::cerr << baseFile.Path << ":" << row.Line << ": the pin count is not a number\n";
        }
        // The map is keyed by name, so a repeated base name replaces the earlier entry and is
        // counted once in the summary.
        bases[base.Name] = base;
        // Only a ratio above 1 takes the screen drawing; at exactly 1 the pack's own picture is
        // saved.
        if (ratio > 1)
            Save(packwriter::DrawBaseImage(base, ratio), out / FileName("base", base.Name));
        else
            Save(packwriter::DrawBasePicture(base), out / FileName("base", base.Name));
    }

    // A function listed twice keeps the abbreviation of its last row.
    std::map<std::string, std::string> abbreviations;
    const auto functionFile = packwriter::ReadCsv((data / "pinfunctions.csv").string());
    for (const auto& row : functionFile.Rows)
        abbreviations[Field(functionFile, row, "function")] = Field(functionFile, row, "abbreviation");

    const auto basingFile = packwriter::ReadCsv((data / "basings.csv").string());
    // Two top caps and then pins 1 to 12, in the order of the indices of basing.Pins.
    static const char* const pinColumns[14] = {"TC1", "TC2", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    int count = 0;
    for (const auto& row : basingFile.Rows) {
        packwriter::TBasingInfo basing;
        basing.Name = Field(basingFile, row, "basing");
        basing.Base = Field(basingFile, row, "base");
        for (std::size_t i = 0; i < 14; ++i)
            basing.Pins[i] = Field(basingFile, row, pinColumns[i]);
        const auto base = bases.find(basing.Base);
        if (base == bases.end())
            std::cerr << basingFile.Path << ":" << row.Line << ": unknown base \"" << basing.Base
                      << "\", drawn as a plain circle\n";
        // A basing whose base is unknown is still drawn, against a made-up base of layout "other"
        // with 12 pins.
        const packwriter::TBaseInfo info = base != bases.end() ? base->second : packwriter::TBaseInfo{basing.Base, "other", 12};
        if (ratio > 1)
            Save(packwriter::DrawBasingImage(basing, info, abbreviations, ratio), out / FileName("basing", basing.Name));
        else
            Save(packwriter::DrawBasingDiagram(basing, info, abbreviations), out / FileName("basing", basing.Name));
        // Counts every basing row, including those drawn against the made-up base.
        ++count;
    }

    int hand = 0;
    const fs::path pictures = data / "pictures";
    // Without a pictures folder the count stays 0. An unreadable file makes LoadPictureFile throw,
    // and that ends the run through main.
    if (fs::is_directory(pictures))
        for (const auto& entry : fs::directory_iterator(pictures))
            if (entry.is_regular_file()) {
                Save(packwriter::LoadPictureFile(entry.path().string()),
                     out / FileName("hand", entry.path().stem().string()));
                ++hand;
            }

    std::cout << bases.size() << " base pictures, " << count << " basing diagrams, " << hand
              << " hand-made pictures written to " << out.string() << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // strtod gives 0 for text that is not a number, and the range test then rejects it. The
    // negated form also rejects NaN, since both comparisons are false for it.
    qreal ratio = 1;
    if (argc == 4)
        ratio = std::strtod(argv[3], nullptr);
    if ((argc != 3 && argc != 4) || !(ratio >= 1 && ratio <= 8)) {
        std::cerr << "usage: picture_preview DATA_DIR OUT_DIR [RATIO from 1 to 8]\n";
        return 2;
    }
    // Exit codes: 0 on success, 1 when Run throws (a CSV or column error, or an unwritable file),
    // 2 on bad usage.
    try {
        return Run(argv[1], argv[2], ratio);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
