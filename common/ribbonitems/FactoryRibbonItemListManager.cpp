/*
 * Creates an unloaded ribbon list and turns an allocation failure, also one inside its
 * constructor, into null.
 */
#include "FactoryRibbonItemListManager.h"

#include "RibbonItemListManager.h"

#include <new>

std::unique_ptr<IRibbonItemListManager> FactoryRibbonItemListManager::Build(const std::wstring& filePath) {
    try {
        return std::make_unique<RibbonItemListManager>(filePath);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
