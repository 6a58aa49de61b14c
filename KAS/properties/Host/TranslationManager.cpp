/*
 * Binds the kit's translation store to the host's XML reader and turns its change callback into
 * the Qt signal LanguageChanged.
 */
#include "TranslationManager.h"

#include "ConfigFunctions.h"
#include "../Include/ILogger.h"

namespace quillonUI1 {

namespace {

const qtkit::TranslationStyle kStyle{u"quillonUI1::", true, false, qtkit::LanguageMarker::LowestArg, &ReadXmlDataFile};

} // namespace

TranslationManager::TranslationManager(ILogger* logger, const QString& defaultLanguage, const QString& filePattern)
    : QObject(nullptr),
      texts_(qtkit::LogTarget::Of(logger), kStyle, defaultLanguage, filePattern, [this] { emit LanguageChanged(); }) {}

// Uses the same marker rule as kStyle, so "text_%1.xml" with "de" gives "text_de.xml".
QString TranslationManager::FileForLanguage(const QString& pattern, const QString& language) {
    return qtkit::FileForLanguage(pattern, language, qtkit::LanguageMarker::LowestArg);
}

} // namespace quillonUI1
