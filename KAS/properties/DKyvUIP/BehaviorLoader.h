#pragma once
// Loading a behaviour named by a behaviour item: the plug-in file beside the program, its behaviour-manager
// factory, and the manager of the item's type made with the item's parameters and the services pipe's
// ("PipeRoot" "SP", "PipeID" the data file's "SPID" or else the process id), which are appended to the item.
#include <QString>

class IBehaviorItemManager;
class IBehaviorManager;
class ITransversalServicesProvider;

namespace behaviorloader {

// The services pipe's identifier: the data file's "SPID", or the process id in decimal when that is empty.
QString PipeId(ITransversalServicesProvider* context);

// Makes the item's behaviour manager into manager (owned by the caller, kept even when its Initialize
// fails) and returns whether the manager was made and initialised. The failure is described in reason
// ("no plug-in", "no factory", "no manager", "not initialised"); the plug-in loader's error is logged.
bool Load(ITransversalServicesProvider* context, IBehaviorItemManager* item, IBehaviorManager*& manager,
          QString* reason = nullptr);

} // namespace behaviorloader
