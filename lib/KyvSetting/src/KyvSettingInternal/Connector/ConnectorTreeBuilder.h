#pragma once
// The parts the reader and writer factories share: splitting a connectors description into its items,
// reading one item's connector part and flags, building and registering the connector of the item's kind, and
// assembling the tree (composite, selector or the single connector). Header only; the factories give the
// connector types.
#include "Connector/ConnectorBuildContext.h"
#include "IKyvMclInterface.h"
#include "Setting/ConnectorDescriptor.h"
#include "ValueFormattor/FactoryValueFormattor.h"
#include "intersettings/IPrinterSettingsSync.h"

#include <memory>
#include <new>
#include <string>
#include <utility>

namespace KyvSettingInternal {

// What ReadConnectorItem found in one item.
enum class ConnectorItemState {
    kInvalid, // no comma (logged by the caller)
    kSkipped, // the flags do not carry the direction letter
    kWanted,  // the item asks for a connector of this direction
};

// Reads "<connector part>,<flags>": *name gets the connector part, *member whether the flags hold
// "<letter>*". For a wanted item the context's default selection becomes the item when none is chosen yet.
template <typename Connector>
ConnectorItemState ReadConnectorItem(ConnectorBuildContext<Connector>& context, const std::string& item, char letter,
                                     std::string* name, bool* member) {
    const size_t comma = item.rfind(',');
    if (comma == std::string::npos) {
        return ConnectorItemState::kInvalid;
    }
    const std::string flags = item.substr(comma + 1);
    const char memberFlag[] = {letter, '*', '\0'};
    *member = flags.find(memberFlag) != std::string::npos;
    if (flags.find(letter) == std::string::npos) {
        return ConnectorItemState::kSkipped;
    }
    *name = item.substr(0, comma);
    if (!context.defaultChosen) {
        context.defaultChosen = true;
        context.defaultName = *name;
    }
    return ConnectorItemState::kWanted;
}

// Registers a built (non-null) connector under name. A name already taken keeps its first connector; the
// second one is not kept at all (nor made a member).
template <typename Connector>
void AddBuiltConnector(ConnectorBuildContext<Connector>& context, const std::string& name, bool member,
                       std::unique_ptr<Connector> connector) {
    Connector* built = connector.get();
    if (!context.connectors.emplace(name, std::move(connector)).second) {
        return;
    }
    if (member) {
        context.members.push_back(built);
    }
}

// What a handle's connectors are built over: its texts (outliving the tree), the device of the printer
// connectors (may be null), its buffers (each connector that takes one adds its reference; the document buffer
// is the readers' only) and the model's folder of description files.
struct ConnectorSources {
    const char16_t* printerName;
    const char16_t* model;
    IKyvMclInterface* device;
    intersettings::IPrinterSettingsSync* printerBuffer;
    intersettings::IPrinterSettingsSync* documentBuffer;
    intersettings::IPrinterSettingsSync* ql1Buffer;
    const std::u16string& folder;
};

// The connector types of one direction (the readers or the writers): the interface, the direction letter of
// the flags ('R', 'W'), the composite and the selector, and the connector of each kind.
template <typename ConnectorT, char Letter, typename CompositeT, typename SelectorT, typename PrinterT,
          typename DriverT, typename UserInterfaceT, typename RegistryT, typename DevmodeT, typename DevmodeGlobalT,
          typename DriverDocumentT>
struct ConnectorKinds {
    using Connector = ConnectorT;
    static constexpr char kLetter = Letter;
    static constexpr bool kReading = Letter == 'R';
    using Composite = CompositeT;
    using Selector = SelectorT;
    using Printer = PrinterT;
    using Driver = DriverT;
    using UserInterface = UserInterfaceT;
    using Registry = RegistryT;
    using Devmode = DevmodeT;
    using DevmodeGlobal = DevmodeGlobalT;
    using DriverDocument = DriverDocumentT;
};

// The connector of one item, by its kind, added to the context; a "VAR" item asks for the composite. True
// also for an item of the other direction. A failure is handed to fail(function, text) ("BuildSingleReader",
// "invalid parameter"), which logs it under the factory's name.
template <typename Kinds, typename Fail>
bool BuildItemConnector(ConnectorBuildContext<typename Kinds::Connector>& context, const std::string& item,
                        const ConnectorSources& sources, bool* wanted, Fail fail) {
    const char* function = Kinds::kReading ? "BuildSingleReader" : "BuildSingleWriter";
    std::string name;
    bool member = false;
    switch (ReadConnectorItem(context, item, Kinds::kLetter, &name, &member)) {
    case ConnectorItemState::kInvalid:
        fail(function, "invalid parameter");
        return false;
    case ConnectorItemState::kSkipped:
        return true;
    case ConnectorItemState::kWanted:
        break;
    }
    *wanted = true;
    const ConnectorDescriptor descriptor(name);
    std::unique_ptr<ValueFormattor> formattor =
        context.mapFiles != nullptr
            ? FactoryValueFormattor::Build(*context.mapFiles, descriptor.GetKind(), Kinds::kReading)
            : FactoryValueFormattor::Build(sources.folder, descriptor.GetKind(), Kinds::kReading);

    std::unique_ptr<typename Kinds::Connector> connector;
    switch (descriptor.GetKind()) {
    case ConnectorDescriptor::kPrinter:
        connector = std::make_unique<typename Kinds::Printer>(sources.device, member, std::move(formattor));
        break;
    case ConnectorDescriptor::kDriver:
        connector = std::make_unique<typename Kinds::Driver>(member, sources.printerName, sources.printerBuffer,
                                                             std::move(formattor));
        break;
    case ConnectorDescriptor::kUserInterface:
        connector = std::make_unique<typename Kinds::UserInterface>(member, descriptor, sources.printerName,
                                                                    sources.ql1Buffer, std::move(formattor));
        break;
    case ConnectorDescriptor::kRegistry:
        connector =
            std::make_unique<typename Kinds::Registry>(std::move(formattor), descriptor, member, sources.printerName);
        break;
    case ConnectorDescriptor::kDevmode:
        connector = std::make_unique<typename Kinds::Devmode>(member, sources.printerName);
        break;
    case ConnectorDescriptor::kDevmodeGlobal:
        connector = std::make_unique<typename Kinds::DevmodeGlobal>(member, sources.printerName);
        break;
    case ConnectorDescriptor::kDriverDocument:
        // The reader also takes the document's buffer.
        if constexpr (Kinds::kReading) {
            connector = std::make_unique<typename Kinds::DriverDocument>(member, sources.printerName,
                                                                         sources.printerBuffer, sources.documentBuffer,
                                                                         sources.model, std::move(formattor));
        } else {
            connector = std::make_unique<typename Kinds::DriverDocument>(
                member, sources.printerName, sources.printerBuffer, sources.model, std::move(formattor));
        }
        break;
    case ConnectorDescriptor::kVariable:
        context.compositeWanted = true;
        return true;
    default:
        fail(function, "invalid description");
        return false;
    }
    if (connector == nullptr) {
        fail(function, Kinds::kReading ? "null reader" : "null writer");
        return false;
    }
    AddBuiltConnector(context, name, member, std::move(connector));
    return true;
}

// Runs buildItem(item) (bool) on each ";"-separated item of description, then assembles the tree: the
// Composite over the members when a "VAR" item asked for it, a Selector over all connectors (select(selector,
// name) picks the default) when there are several items, else the single connector. Null when an item fails
// or a one-item description gives no connector. May throw std::bad_alloc (the callers catch it).
template <typename Connector, typename Composite, typename Selector, typename BuildItem, typename Select>
std::unique_ptr<Connector> BuildConnectorTree(ConnectorBuildContext<Connector>& context, const std::string& description,
                                              BuildItem buildItem, Select select) {
    size_t start = 0;
    for (size_t separator = description.find(';'); separator != std::string::npos;
         separator = description.find(';', start)) {
        if (!buildItem(description.substr(start, separator - start))) {
            return nullptr;
        }
        context.severalItems = true;
        start = separator + 1;
    }
    if (!buildItem(description.substr(start))) {
        return nullptr;
    }
    if (context.compositeWanted) {
        context.connectors.emplace(ConnectorDescriptor::KindName(ConnectorDescriptor::kVariable),
                                   std::make_unique<Composite>(context.members));
    }
    if (context.severalItems) {
        auto selector = std::make_unique<Selector>(std::move(context.connectors));
        context.connectors.clear();
        if (context.defaultChosen) {
            select(*selector, context.defaultName);
        }
        return selector;
    }
    if (context.connectors.empty()) {
        return nullptr;
    }
    context.singleName = context.connectors.begin()->first;
    std::unique_ptr<Connector> single = std::move(context.connectors.begin()->second);
    context.connectors.clear();
    context.members.clear();
    return single;
}

// A factory's run: the tree of a connectors description over sources (see BuildConnectorTree), *wanted
// true as soon as an item carries the direction letter. select(selector, name) picks the selector's default;
// failures go to fail(function, text) (an item's, or "Build" with "memory allocation failed"). Null on a
// failure.
template <typename Kinds, typename Select, typename Fail>
std::unique_ptr<typename Kinds::Connector>
BuildConnectors(ConnectorBuildContext<typename Kinds::Connector>& context, const std::string& description,
                const ConnectorSources& sources, bool* wanted, Select select, Fail fail) {
    try {
        return BuildConnectorTree<typename Kinds::Connector, typename Kinds::Composite, typename Kinds::Selector>(
            context, description,
            [&](const std::string& item) { return BuildItemConnector<Kinds>(context, item, sources, wanted, fail); },
            select);
    } catch (const std::bad_alloc&) {
        fail("Build", "memory allocation failed");
        return nullptr;
    }
}

} // namespace KyvSettingInternal
