/*
 * Looks up a wizard's texts, image paths and HTML page paths, returning an empty string until the
 * core is initialized. The constructor hands the core its two list files and a factory for the
 * translations; the getters then pick a source by kind. Table positions link the two halves: the
 * list order in the constructor has to match the Table enum.
 */
#include "ResourceManager.h"

#include "ILogger.h"

#include <memory>

namespace {

// The tables of Initialize, in this order.
enum Table : size_t { kImageTable, kHtmlTable };

} // namespace

ResourceManager::ResourceManager(wizard::ILogger* logger, const QString& baseDir, const QString& imageListFile,
                                 const QString& htmlRoot, const QString& htmlListFile, const QString& messagePattern,
                                 const QString& fallbackLanguage, const QString& currentLanguage,
                                 const QStringList& rightToLeftLanguages)
    : baseDir_(baseDir), htmlRoot_(htmlRoot),
      core_(qtkit::LogTarget::Of(logger), false, &wizard::LoadDataFile,
            [logger, fallbackLanguage, messagePattern] {
                // The lambda captures copies of the strings, so it stays usable after the
                // constructor's reference parameters are gone.
                return std::make_unique<wizard::TranslationManager>(logger, fallbackLanguage, messagePattern);
            },
            currentLanguage, rightToLeftLanguages, {{imageListFile, false, {}}, {htmlListFile, false, {}}}) {}

QString ResourceManager::GetText(int kind, const QString& id) const {
    if (!core_.IsInitialized()) {
        return QString();
    }
    if (kind == kText) {
        return core_.Text(id);
    }
    if (kind == kImagePath) {
        return core_.PathIn(kImageTable, baseDir_, id);
    }
    return QString();
}

QString ResourceManager::GetSectionText(int kind, const QString& pageId, int section, const QString& suffix) const {
    if (!core_.IsInitialized() || kind != kText) {
        return QString();
    }
    const wizard::SettingsMap& pages = core_.Entries(kHtmlTable);
    const auto it = pages.constFind(pageId);
    if (it == pages.constEnd()) {
        return QString();
    }
    // Section 0 selects the shared folder. For page value "intro", language "en" and suffix ".htm"
    // the path is htmlRoot\Common\en\intro.htm, while section 3 gives htmlRoot\3\en\intro.htm.
    const QString folder = section == 0 ? QLatin1String(kCommonSection) : QString::number(section);
    return htmlRoot_ + "\\" + folder + "\\" + core_.GetLanguage() + "\\" + it.value() + suffix;
}
