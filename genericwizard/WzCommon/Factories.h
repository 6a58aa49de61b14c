#pragma once
// The factories of the framework's objects: callers hold what they get through its interface and own it.
// Each returns null when the object cannot be made.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class IResourceManager;
class ITransversalServicesProvider;
class IWaitDialogHelperManager;
class QWidget;

namespace wizard {

class ILogger;
class IMCommLayer;
class IQLComGlobal;

// Communication types of FactoryCommLayer::Build (WizardContext::commLayerType).
constexpr int kCommLayerPortmem = 0;
constexpr int kCommLayerCentre = 1;

struct FactoryCommLayer {
    // Type 0: a PortmemCommLayer (the name and options are not used); type 1: a QLSCommLayer with printerName
    // as its event suffix (may be empty) and the options with-session flag, owner words 1 and 2, status
    // arguments 1 and 2; any other type: null.
    static std::unique_ptr<IMCommLayer> Build(ILogger* logger, int type, const QString& printerName,
                                              int32_t withSession, int32_t ownerWord1, int32_t ownerWord2,
                                              int32_t statusArgument1, int32_t statusArgument2);
};

struct FactoryQLComGlobal {
    static std::unique_ptr<IQLComGlobal> Build(ILogger* logger);
};

} // namespace wizard

struct FactoryResourceManager {
    static std::unique_ptr<IResourceManager> Build(wizard::ILogger* logger, const QString& baseDir,
                                                   const QString& imageListFile, const QString& htmlRoot,
                                                   const QString& htmlListFile, const QString& messagePattern,
                                                   const QString& fallbackLanguage, const QString& currentLanguage,
                                                   const QStringList& rightToLeftLanguages);
};

struct FactoryTransversalServicesProvider {
    static std::unique_ptr<ITransversalServicesProvider> Build(wizard::ILogger* logger, IResourceManager* resources);
};

struct FactoryWaitDialogHelperManager {
    static std::unique_ptr<IWaitDialogHelperManager> Build(wizard::ILogger* logger, IResourceManager* resources,
                                                           const QStringList& parameterNames,
                                                           const QStringList& parameterValues, QWidget* parent);
};
