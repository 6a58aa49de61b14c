#pragma once
// How every sheet widget reads its page parameters and writes its log lines. A parameter is the value at the
// first occurrence of its name (exact case); a missing name keeps the default; a number is base 10 (0 when
// no number); a flag is true only for "true".
#include "../Include/ILogger.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/IResourceManager.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

namespace sheetui {

constexpr const char16_t* kLevelInfo = u"INFO   ";
constexpr const char16_t* kLevelDebug = u"DEBUG  ";
constexpr const char16_t* kLevelError = u"ERROR  ";

class SheetUIParameters {
public:
    SheetUIParameters(const QStringList* names, const QStringList* values) : names_(names), values_(values) {}

    QString Text(const char* name, const QString& fallback = QString()) const {
        const int index = names_ != nullptr ? names_->indexOf(QLatin1String(name)) : -1;
        return index >= 0 && values_ != nullptr && index < values_->size() ? values_->at(index) : fallback;
    }
    int Int(const char* name, int fallback = 0) const { return Has(name) ? Text(name).toInt(nullptr, 10) : fallback; }
    bool Bool(const char* name, bool fallback = false) const {
        return Has(name) ? Text(name) == QLatin1String("true") : fallback;
    }
    bool Has(const char* name) const { return names_ != nullptr && names_->contains(QLatin1String(name)); }
    // The numbered parameter prefix<number> ("textID" and 3 read "textID3").
    QString NumberedText(const char* prefix, int number, const QString& fallback = QString()) const {
        return Text(Numbered(prefix, number).constData(), fallback);
    }
    int NumberedInt(const char* prefix, int number, int fallback = 0) const {
        return Int(Numbered(prefix, number).constData(), fallback);
    }
    // The numbered parameters prefix1 to prefix<count> into out[0] to out[count - 1].
    void Texts(const char* prefix, QString* out, int count) const {
        for (int i = 0; i < count; ++i) {
            out[i] = NumberedText(prefix, i + 1);
        }
    }
    void Ints(const char* prefix, int* out, int count) const {
        for (int i = 0; i < count; ++i) {
            out[i] = NumberedInt(prefix, i + 1);
        }
    }

private:
    static QByteArray Numbered(const char* prefix, int number) {
        return QByteArray(prefix) + QByteArray::number(number);
    }

    const QStringList* names_;
    const QStringList* values_;
};

// "[<level>] [<className>] [<step>] {<className>::<method>}" through the host's logger, when there is one.
inline void LogLine(ITransversalServicesProvider* context, const char16_t* level, const char16_t* className,
                    const char16_t* step, const char16_t* method) {
    quillonUI1::ILogger* logger = context != nullptr ? context->GetLogger() : nullptr;
    if (logger == nullptr) {
        return;
    }
    const std::u16string format = std::u16string(u"[%s] [") + className + u"] [" + step + u"] {%s}";
    logger->Log(format.c_str(), level, std::u16string(className) + u"::" + method);
}

inline bool IsRightToLeft(ITransversalServicesProvider* context) {
    IResourceManager* resources = context != nullptr ? context->GetResourceManager() : nullptr;
    return resources != nullptr && resources->IsRightToLeft();
}

inline QString Text(ITransversalServicesProvider* context, const QString& id) {
    IResourceManager* resources = context != nullptr ? context->GetResourceManager() : nullptr;
    return resources != nullptr ? resources->GetResource(IResourceManager::kText, id) : QString();
}

} // namespace sheetui
