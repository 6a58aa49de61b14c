#pragma once
#include "IPrinterDataGroupManager.h"
#include "IPrinterDataGroupStream.h"
#include "IPrinterDataManager.h"

#include <map>
#include <memory>

namespace printerdata {

// The items of a group in ascending id and the stream they are loaded and saved through.
class AbstractPrinterDataGroupManager : public IPrinterDataGroupManager {
public:
    using ItemMap = std::map<int, std::unique_ptr<IPrinterDataManager>>;

    bool Load() override;
    bool Save() override;
    bool Reset() override;
    IPrinterDataManager* GetItem(int id) override;

protected:
    // Takes the items and the stream (which may be null: Load and Save then fail).
    AbstractPrinterDataGroupManager(ItemMap items, std::unique_ptr<IPrinterDataGroupStream> stream);

private:
    std::unique_ptr<IPrinterDataGroupStream> stream_;
    ItemMap items_;
};

} // namespace printerdata
