// SPDX-License-Identifier: GPL-3.0-or-later
#include "VerView.h"

#include "RuzedoVersion.h"
#include "platform/Settings.h"

namespace ruzedo {

std::unique_ptr<TVersionBlock> VersionInfo;
std::uint16_t VersionInfoSize = 0;
bool VersionInfoLoaded = false;

namespace {

const char* const StringItemNames[] = {
    "CompanyName",  "FileDescription",  "InternalName", "LegalCopyright",
    "LegalTrademarks", "OriginalFilename", "ProductName", "Comments",
};

QString Unknown()
{
    return QStringLiteral("Unknown");
}

} // namespace

std::optional<std::uint32_t> TVersionBlock::QueryTranslation() const
{
    if (Translations.empty())
        return std::nullopt;
    return Translations.front();
}

std::optional<QString> TVersionBlock::QueryValue(const QString& path) const
{
    const auto it = Strings.find(path);
    if (it == Strings.end())
        return std::nullopt;
    return it->second;
}

std::uint16_t TVersionBlock::Size() const
{
    std::size_t size = 6 + (FixedFileInfo ? 52 : 0) + 4 * Translations.size();
    for (const auto& [key, value] : Strings)
        size += 6 + 2 * (key.size() + value.size() + 2);
    return std::uint16_t(std::min<std::size_t>(size, 0xFFFF));
}

TVersionBlock CompiledVersionBlock()
{
    TVersionBlock block;
    block.FixedFileInfo = TFixedFileInfo{build::VersionMajor << 16 | build::VersionMinor,
                                         build::VersionRelease << 16 | build::VersionBuild};
    block.Translations = {0x04E4u << 16 | 0x0809u}; // English (United Kingdom), Windows Latin 1
    const QString table = QStringLiteral("StringFileInfo\\080904E4\\");
    const QString maker = settings::Text(settings::MakerName);
    block.Strings = {
        {table + "CompanyName", maker},
        {table + "FileDescription",
         settings::Text(settings::ProductName) + QLatin1Char(' ') + QString::fromLatin1(build::ProductVersion)},
        {table + "FileVersion", QString::fromLatin1(build::FileVersion)},
        {table + "ProductVersion", QString::fromLatin1(build::ProductVersion)},
        {table + "LegalCopyright",
         QStringLiteral("Copyright ") + settings::Text(settings::CopyrightYears) + QLatin1Char(' ') + maker},
        {table + "InternalName", QString()},
        {table + "LegalTrademarks", QString()},
        {table + "OriginalFilename", QString()},
        {table + "ProductName", QString()},
        {table + "Comments", QString()},
    };
    return block;
}

void ReadVersionInfo(const TVersionSource& source)
{
    VersionInfoLoaded = false;
    std::optional<TVersionBlock> block = source ? source() : std::nullopt;
    VersionInfoSize = block ? block->Size() : 0;
    VersionInfo = std::make_unique<TVersionBlock>();
    if (VersionInfoSize == 0)
        return;
    *VersionInfo = std::move(*block);
    VersionInfoLoaded = true;
}

void FreeVersionInfo()
{
    VersionInfo.reset();
    VersionInfoSize = 0;
    VersionInfoLoaded = false;
}

QString VersionValue(int category)
{
    if (!VersionInfoLoaded || !VersionInfo)
        return Unknown();
    if (category >= icVersion && category <= icBuild) {
        const auto fixed = VersionInfo->QueryRoot();
        if (!fixed)
            return Unknown();
        const unsigned major = fixed->FileVersionMS >> 16, minor = fixed->FileVersionMS & 0xFFFF;
        const unsigned release = fixed->FileVersionLS >> 16, build = fixed->FileVersionLS & 0xFFFF;
        switch (category) {
        case icVersion:
            return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
        case icShortVersion:
            return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release);
        default:
            return QString::number(build);
        }
    }
    if (category < icCompanyName || category > icComments)
        return Unknown();
    QString key;
    if (const auto translation = VersionInfo->QueryTranslation()) {
        // Language first, then code page: 0809 and 04E4 give 080904E4.
        const std::uint32_t swapped = (*translation << 16) | (*translation >> 16);
        key = QStringLiteral("%1").arg(swapped, 8, 16, QLatin1Char('0')).toUpper();
    }
    const QString path = QStringLiteral("StringFileInfo\\") + key + QLatin1Char('\\') +
                         QLatin1String(StringItemNames[category - icCompanyName]);
    return VersionInfo->QueryValue(path).value_or(Unknown());
}

TVersionView::TVersionView(QWidget* parent) : QLabel(parent)
{
    // No background of its own: the picture below shows through.
    setAutoFillBackground(false);
}

void TVersionView::SetCaption(const QString& caption)
{
    CaptionText = caption;
    Refresh();
}

void TVersionView::SetInfoCategory(int category)
{
    InfoCategory = category;
    Refresh();
}

QString TVersionView::GetLabelText()
{
    if (InfoCategory >= icVersion && InfoCategory <= icComments) {
        const QString value = VersionValue(InfoCategory);
        if (value.isEmpty())
            DisplayText = CaptionText;
        else if (CaptionText.isEmpty())
            DisplayText = value;
        else
            DisplayText = CaptionText + QLatin1Char(' ') + value;
    }
    return DisplayText;
}

void TVersionView::SetName(const QString& name)
{
    setObjectName(name);
    Refresh();
}

void TVersionView::Refresh()
{
    setText(GetLabelText());
    adjustSize();
}

void TVersionView::showEvent(QShowEvent* event)
{
    Refresh();
    QLabel::showEvent(event);
}

} // namespace ruzedo
