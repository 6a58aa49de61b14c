/*
 * Connects the shared translation store to Qt, supplying the wizard's style settings and turning
 * the store's change callback into the LanguageChanged signal.
 */
#include "TranslationManager.h"

#include "ILogger.h"

namespace wizard {

namespace {

const qtkit::TranslationStyle kStyle{u"wizard::", false, true, qtkit::LanguageMarker::PercentOne, &LoadDataFile};

} // namespace

TranslationManager::TranslationManager(ILogger* logger, const QString& language, const QString& messagePattern,
                                       QObject* parent)
    : QObject(parent),
      texts_(qtkit::LogTarget::Of(logger), kStyle, language, messagePattern, [this] { emit LanguageChanged(); }) {}

} // namespace wizard
