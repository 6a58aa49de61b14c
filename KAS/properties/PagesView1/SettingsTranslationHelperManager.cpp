/*
 * Loads a map of translations from an XML file once and then answers lookups from memory.
 * Initialize fills mappings_ and sets state_ to 1; until that has succeeded, GetTranslation
 * returns an empty string. With a logger given, construction, loading and destruction each leave a
 * log line.
 */
#include "SettingsTranslationHelperManager.h"

#include "../Include/ILogger.h"
#include "../Include/LogLevel.h"
#include "XmlDataFile.h"

#include <new>

namespace {
constexpr const char16_t* kInitialize = u"SettingsTranslationHelperManager::Initialize";
}

std::unique_ptr<SettingsTranslationHelperManager>
FactorySettingsTranslationHelperManager::Build(quillonUI1::ILogger* logger, const QString& filePath) {
    return std::unique_ptr<SettingsTranslationHelperManager>(new (std::nothrow)
                                                                 SettingsTranslationHelperManager(logger, filePath));
}

SettingsTranslationHelperManager::SettingsTranslationHelperManager(quillonUI1::ILogger* logger, const QString& filePath)
    : logger_(logger), filePath_(filePath) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [SettingsTranslationHelperManager] [Creating] {%s}", quillonUI1::kLevelInfo,
                     u"SettingsTranslationHelperManager::SettingsTranslationHelperManager");
    }
}

SettingsTranslationHelperManager::~SettingsTranslationHelperManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [SettingsTranslationHelperManager] [Destructing] {%s}", quillonUI1::kLevelInfo,
                     u"SettingsTranslationHelperManager::~SettingsTranslationHelperManager");
    }
    // The outer map holds plain pointers, so its own destructor would not free the inner maps.
    qDeleteAll(mappings_);
}

bool SettingsTranslationHelperManager::Initialize() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [SettingsTranslationHelperManager] [Initialize] {%s}", quillonUI1::kLevelInfo, kInitialize);
    }
    if (state_ == 1) {
        return true;
    }
    // An empty path fails without a read. On failure state_ stays 0, so a later call tries the
    // file again.
    if (filePath_.isEmpty() || !ReadXmlDataMap(filePath_, mappings_)) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [SettingsTranslationHelperManager] [Initialize] [fail] {%s}", quillonUI1::kLevelError,
                         kInitialize);
        }
        return false;
    }
    state_ = 1;
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [SettingsTranslationHelperManager] [Initialize] [pass] {%s}", quillonUI1::kLevelInfo,
                     kInitialize);
    }
    return true;
}

QString SettingsTranslationHelperManager::GetTranslation(const QString& mappingName, const QString& value, int index) {
    if (state_ != 1) {
        return QString();
    }
    // The default null tells an unknown mapping name apart from a mapping that is there but lacks
    // the value.
    const QMap<QString, QString>* mapping = mappings_.value(mappingName, nullptr);
    if (mapping == nullptr) {
        return QString();
    }
    // For a value the mapping lacks, QMap::value yields an empty string, and that is what
    // GetListItem receives with the index.
    return GetListItem(mapping->value(value), index);
}
