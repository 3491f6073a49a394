// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's version information and the label that shows one item of
// it (the splash and About windows each carry one).
//
// Linux executables carry no version resource, so the block is compiled in
// from the project version (app/VersionBlock.h.in). It keeps the shape of
// one: fixed file information (the four 16-bit parts of the file version),
// a translation table, and string items under "StringFileInfo\<language and
// code page>\<name>". Every lookup goes that way and gives "Unknown" for
// anything missing.

#include <QLabel>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ruzedo {

struct TFixedFileInfo {
    std::uint32_t FileVersionMS = 0; // major << 16 | minor
    std::uint32_t FileVersionLS = 0; // release << 16 | build
};

struct TVersionBlock {
    std::optional<TFixedFileInfo> FixedFileInfo;
    // Each entry: language in the low 16 bits, code page in the high 16.
    std::vector<std::uint32_t> Translations;
    // Keyed by the full path, e.g. "StringFileInfo\080904E4\CompanyName".
    std::map<QString, QString> Strings;

    // The queries of a version block; nothing when the item is missing.
    std::optional<TFixedFileInfo> QueryRoot() const { return FixedFileInfo; }
    std::optional<std::uint32_t> QueryTranslation() const;
    std::optional<QString> QueryValue(const QString& path) const;
    // A size in bytes, as a reader of the block would allocate.
    std::uint16_t Size() const;
};

// The block of this build: file version from the project version,
// translation 0809/04E4, the string items.
TVersionBlock CompiledVersionBlock();

// The process-wide version block, read once at program start.
extern std::unique_ptr<TVersionBlock> VersionInfo;
extern std::uint16_t VersionInfoSize;
extern bool VersionInfoLoaded;

// Where the block comes from; nothing: the executable has none.
using TVersionSource = std::function<std::optional<TVersionBlock>()>;
void ReadVersionInfo(const TVersionSource& source = CompiledVersionBlock);
void FreeVersionInfo();

enum TInfoCategory {
    icVersion,
    icShortVersion,
    icBuild,
    icCompanyName,
    icFileDescription,
    icInternalName,
    icLegalCopyright,
    icLegalTrademarks,
    icOriginalFilename,
    icProductName,
    icComments,
};

// The value of one item of the process-wide block; "Unknown" when missing.
QString VersionValue(int category);

// A label showing its caption, a space and one item of the version block.
class TVersionView : public QLabel {
    Q_OBJECT
public:
    explicit TVersionView(QWidget* parent = nullptr);

    int InfoCategory = icVersion;
    QString DisplayText;

    void SetCaption(const QString& caption);
    QString Caption() const { return CaptionText; }
    void SetInfoCategory(int category);
    // The text to display: caption and value, worked out anew each time.
    QString GetLabelText();
    void SetName(const QString& name);
    // Shows GetLabelText() and sizes the label to it.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString CaptionText;
};

} // namespace ruzedo
