/*
 * Carries the items of one group between memory and the stream, where Load and Save each make one
 * pass over the items between the stream's Open and Close. An item that fails turns the result to
 * false but does not end the pass, so the items after it are still handled. The changed flag links
 * the calls: Load sets it, and Save clears it once an item has been taken.
 */
#include "AbstractPrinterDataGroupManager.h"

#include "PrinterDataConstants.h"

#include <vector>

namespace printerdata {

AbstractPrinterDataGroupManager::AbstractPrinterDataGroupManager(ItemMap items,
                                                                 std::unique_ptr<IPrinterDataGroupStream> stream)
    : stream_(std::move(stream)), items_(std::move(items)) {}

bool AbstractPrinterDataGroupManager::Load() {
    if (!stream_ || !stream_->Open(kModeRead)) {
        return false;
    }
    bool result = true;
    for (auto& entry : items_) {
        IPrinterDataManager* item = GetItem(entry.first);
        if (item == nullptr) {
            result = false;
            continue;
        }
        if (!stream_->Read(item)) {
            result = false;
        }
        // A loaded group is written whole at the next save, whatever was stored.
        item->SetChanged(true);
    }
    stream_->Close();
    return result;
}

bool AbstractPrinterDataGroupManager::Save() {
    if (!stream_ || !stream_->Open(kModeWrite)) {
        return false;
    }
    bool result = true;
    // The stream also accepts a disabled item, which may be unchanged. Only items that were
    // changed are kept here, so a failed store gives back just the flags that this pass cleared.
    std::vector<IPrinterDataManager*> written;
    for (auto& entry : items_) {
        IPrinterDataManager* item = entry.second.get();
        if (item != nullptr && stream_->Write(item)) {
            if (item->IsChanged()) {
                written.push_back(item);
            }
            item->SetChanged(false);
        } else {
            result = false;
        }
    }
    // The store itself happens in Close, so the flags cleared in the loop are provisional until it
    // succeeds.
    if (!stream_->Close()) {
        // Nothing reached the spooler: the items stay to be written.
        for (IPrinterDataManager* item : written) {
            item->SetChanged(true);
        }
        result = false;
    }
    return result;
}

bool AbstractPrinterDataGroupManager::Reset() {
    bool result = true;
    for (auto& entry : items_) {
        if (entry.second) {
            entry.second->ResetToDefault();
        } else {
            result = false;
        }
    }
    return result;
}

IPrinterDataManager* AbstractPrinterDataGroupManager::GetItem(int id) {
    auto found = items_.find(id);
    return found == items_.end() ? nullptr : found->second.get();
}

} // namespace printerdata
