/*
 * Gives page tests a host to run against, objects and markup to feed it, and a way to see what the
 * test plug-ins did. A test sets up the public tables of TestHost, then either builds a sheet
 * record directly with MakeSheet or nests the text builders, Behavior inside Sheet inside Page
 * inside Description, and stores the result with WriteFile. Afterwards it reads the plug-ins'
 * records and narrows them with Matching. Those records live in the plug-ins, not here, so
 * ClearRecords separates one step from the next.
 */
#pragma once
// What the pages tests share: a host context with a recording logger, a table configuration and table
// resources; description texts built from a few lines; the test plug-ins' records.
#include "TestPaths.h"
#include "../../Include/ITransversalServicesProvider.h"
#include "PageUIItemManager.h"
#include "SheetUIItemManager.h"
#include "BehaviorItemManager.h"
#include "TestLogger.h"
#include "UiTestSupport.h"

#include <QFile>
#include <QMap>
#include <QMetaObject>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace pagestest {

// Hands out pointers to its own members, so it must outlive the code under test that keeps them.
// The members are public so that a test can fill the tables beforehand and inspect them
// afterwards.
class TestHost : public ITransversalServicesProvider {
public:
    bool Initialize() override { return true; }
    bool RegisterHelper(const QString& name, void* helper) override {
        // The first registration of a name wins; a second one is refused and leaves the stored
        // pointer alone until UnregisterHelper frees the name. Helpers are stored as bare pointers
        // and not deleted here.
        if (helpers.contains(name)) {
            return false;
        }
        helpers.insert(name, helper);
        return true;
    }
    bool UnregisterHelper(const QString& name) override { return helpers.remove(name) > 0; }
    // Null stands both for an unknown name and for a helper registered as null.
    void* GetHelper(const QString& name) override { return helpers.value(name, nullptr); }
    quillonUI1::ILogger* GetLogger() override { return logging ? &logger : nullptr; }
    IAppConfigManager* GetAppConfigManager() override { return &config; }
    IResourceManager* GetResourceManager() override { return &resources; }

    coreservicestest::TestLogger logger;
    bool logging = true; // false: no logger (the recording logger keeps every line)
    uitest::TableConfig config;
    uitest::TableResources resources;
    QMap<QString, void*> helpers;
};

// Looked up once per test program, during static initialisation, so the variables must be set
// before the program starts.
inline const QString kBehaviorPlugin = QString::fromStdString(kyvtest::TestPath("KYV_TEST_BEHAVIOR_PLUGIN"));
inline const QString kWidgetPlugin = QString::fromStdString(kyvtest::TestPath("KYV_TEST_WIDGET_PLUGIN"));
inline const QString kCoreSheetUIPlugin = QString::fromStdString(kyvtest::TestPath("KYV_CORESHEETUI_PLUGIN"));

// The records of a test plug-in (its root object is made again when a frame deleted it).
inline QStringList Records(const QString& plugin) {
    QStringList records;
    // Called by name through the meta-object, so the tests need no header of the plug-in. The
    // temporary loader does not unload the library when it goes, and loaders of one file share its
    // root object, so records survive from call to call. If the call fails, the list stays empty.
    QMetaObject::invokeMethod(QPluginLoader(plugin).instance(), "Records", Q_RETURN_ARG(QStringList, records));
    return records;
}
// Clears the behaviour and the widget plug-in together, since a sheet from MakeSheet uses both by
// default.
inline void ClearRecords() {
    QMetaObject::invokeMethod(QPluginLoader(kBehaviorPlugin).instance(), "Clear");
    QMetaObject::invokeMethod(QPluginLoader(kWidgetPlugin).instance(), "Clear");
}
// The records starting with prefix, in order.
inline QStringList Matching(const QStringList& records, const QString& prefix) {
    QStringList found;
    for (const QString& each : records) {
        if (each.startsWith(prefix)) {
            found.append(each);
        }
    }
    return found;
}

// A sheet record of kind and type on the test widget plug-in with one scripted behaviour.
inline SheetUIItemManager* MakeSheet(const QString& factoryType, const QString& type, const QStringList& sheetParams,
                                     const QStringList& behaviorParams, const QString& widgetFile = kWidgetPlugin) {
    // Neither object is deleted here: the sheet passes to the caller, the behaviour to the sheet's
    // list.
    auto* sheet = new SheetUIItemManager();
    sheet->SetFactoryType(factoryType);
    sheet->SetType(type);
    sheet->SetFile(widgetFile);
    // The list alternates key and value: {"a", "1", "b"} sets a=1 and skips "b", which has no
    // partner. An empty list sets nothing.
    for (int i = 0; i + 1 < sheetParams.size(); i += 2) {
        sheet->AddParam(sheetParams.at(i), sheetParams.at(i + 1));
    }
    auto* behavior = new BehaviorItemManager(QStringLiteral("scripted"), kBehaviorPlugin, {}, {});
    for (int i = 0; i + 1 < behaviorParams.size(); i += 2) {
        behavior->SetParamList(behaviorParams.at(i), behaviorParams.at(i + 1));
    }
    sheet->AddBehaviorItem(behavior);
    return sheet;
}

// Typed elements of the description format.
inline std::string Str(const std::string& name, const std::string& text) {
    // The text goes in as it stands, so a caller must write "&" as "&amp;" and "<" as "&lt;" to
    // keep the XML well formed.
    return "<" + name + " type=\"String\" version=\"1.0\">" + text + "</" + name + ">";
}
// Pairs keep their order and duplicates are written twice; no pairs give an empty paramList
// element.
inline std::string Params(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text = "<paramList type=\"List\" version=\"1.0\">";
    for (const auto& pair : pairs) {
        text += "<item type=\"Pair\" version=\"1.0\">" + Str("key", pair.first) + Str("value", pair.second) + "</item>";
    }
    return text + "</paramList>";
}
inline std::string Behavior(const std::string& file, const std::vector<std::pair<std::string, std::string>>& params) {
    return "<behaviorItemList type=\"List\" version=\"1.0\"><item type=\"BehaviorItem\" version=\"1.0\">" +
           Str("type", "scripted") + Str("file", file) + Params(params) + "</item></behaviorItemList>";
}
// behaviors is finished markup, usually from Behavior, and an empty string leaves the behaviour
// list out. The other texts are plain values that Str wraps.
inline std::string Sheet(const std::string& factoryType, const std::string& type, const std::string& file,
                         const std::string& containerID, const std::string& hostContainerID,
                         const std::vector<std::pair<std::string, std::string>>& params, const std::string& behaviors) {
    return "<item type=\"SheetUIItem\" version=\"1.0\">" + Str("factoryType", factoryType) + Str("type", type) +
           Str("file", file) + Str("containerID", containerID) + Str("hostContainerID", hostContainerID) +
           Params(params) + behaviors + "</item>";
}
// A page with the usual look; fields replace or drop ("-" as value) a field of that name.
inline std::string Page(int pageID, const std::string& sheets,
                        const std::vector<std::pair<std::string, std::string>>& fields = {},
                        const std::vector<std::pair<std::string, std::string>>& params = {}) {
    // Doubles as the list of names that fields can change: a name that is not here is ignored, not
    // added.
    std::vector<std::pair<std::string, std::string>> all = {{"pageID", std::to_string(pageID)},
                                                            {"titleBgImageID", "TitleBg"},
                                                            {"titleBgImageIDRtL", "TitleBgRtL"},
                                                            {"iconID", "PageIcon"},
                                                            {"descriptionID", "PageTitle"},
                                                            {"minWidth", "410"},
                                                            {"hasFixedSize", "true"},
                                                            {"minHostHeight", "380"},
                                                            {"defaultSheetUIMinWidth", "404"},
                                                            {"defaultSheetUIHasFixedSize", "true"}};
    std::string text = "<item type=\"PageUIItem\" version=\"1.0\">";
    for (auto& field : all) {
        // With fields {{"minWidth", "500"}, {"iconID", "-"}} the page gets minWidth 500 and no
        // iconID element. If a name is given twice, the later entry wins.
        for (const auto& change : fields) {
            if (change.first == field.first) {
                field.second = change.second;
            }
        }
        if (field.second != "-") {
            text += Str(field.first, field.second);
        }
    }
    return text + Params(params) + "<sheetUIItemList type=\"List\" version=\"1.0\">" + sheets +
           "</sheetUIItemList></item>";
}
// rest lands beside the page list, inside Model, so it can hold further elements of the
// description.
inline std::string Description(const std::string& pages, const std::string& rest = "") {
    return "<?xml version=\"1.0\"?>\n<Model><PageUIItemList type=\"List\" version=\"1.0\">" + pages +
           "</PageUIItemList>" + rest + "</Model>\n";
}

inline void WriteFile(const QString& path, const std::string& text) {
    QFile file(path);
    // Opened without the Text flag, so line ends are written unchanged; the file is closed, and so
    // flushed, when the function returns.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.data(), static_cast<qint64>(text.size()));
}

} // namespace pagestest
