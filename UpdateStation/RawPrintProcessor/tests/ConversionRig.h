/*
 * Wires one OptionsConverter to inputs and outputs held in memory, so that a test can run a
 * conversion and look at each result. A test fills the features after construction, calls
 * convert() on the converter, then reads the option sets, the slots and the rectangle lists. The
 * converter is given addresses of the rig's own members, so the rig must stay in place while it is
 * in use.
 */
#pragma once
// A job's features and everything a conversion writes to, for the converter tests.
#include "kyvprn/processor/raw/OptionsConverter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rawtest {

class MapFeatures : public kyvprn::processor::raw::GpdFeatureSource {
public:
    std::map<std::string, std::string> values;
    std::map<std::string, const void*> bundles; // bundle-mode values
    uint32_t bufferSize = 1024;

    // A name in both maps is answered from bundles. The text returned points into the map, so it
    // holds until that entry is changed or removed; an unknown name gives null.
    const char* getFeature(const char* name, uint32_t) override {
        auto bundle = bundles.find(name);
        if (bundle != bundles.end()) {
            return static_cast<const char*>(bundle->second);
        }
        auto found = values.find(name);
        return found == values.end() ? nullptr : found->second.c_str();
    }
    uint32_t getBufferSize() override { return bufferSize; }
};

struct ConversionRig {
    explicit ConversionRig(int32_t familyKind, const kyvprn::processor::raw::OptionTable* defaults = nullptr,
                           const platform::DEVMODEW* devMode = nullptr, int32_t readerKind = 0)
        : resources(readerKind, familyKind), manager(&frontRects, &backRects) {
        // The slot arrays have a fixed length of 9, so kAggregatorSlots must not exceed it.
        for (int i = 0; i < kyvprn::processor::raw::kAggregatorSlots; ++i) {
            slots[i] = std::make_unique<kyvprn::processor::raw::InternalBufferAggregator>();
            slotPointers[i] = slots[i].get();
        }
        kyvprn::processor::raw::GDataOptionsSet set;
        set.document = &document;
        set.duvo = &card;
        set.front = &front;
        set.back = &back;
        converter = std::make_unique<kyvprn::processor::raw::OptionsConverter>(
            defaults, set, &features, slotPointers, &manager, devMode, familyKind, &resources);
    }

    // The entries of a slot: bytes, order and flag.
    struct Entry {
        std::string bytes;
        uint16_t order;
        int32_t flag;
        bool operator==(const Entry& o) const { return bytes == o.bytes && order == o.order && flag == o.flag; }
    };
    std::vector<Entry> slot(int index) const {
        std::vector<Entry> entries;
        for (auto* n = slots[index]->head(); n != nullptr; n = n->next) {
            // Built with the stored length, so zero bytes inside an entry are kept.
            entries.push_back({std::string(reinterpret_cast<const char*>(n->data), n->length), n->order, n->flag});
        }
        return entries;
    }

    MapFeatures features;
    kyvprn::processor::raw::GDataOptions document, card, front, back;
    std::unique_ptr<kyvprn::processor::raw::InternalBufferAggregator> slots[9];
    kyvprn::processor::raw::InternalBufferAggregator* slotPointers[9] = {};
    kyvprn::processor::raw::ResourceReaders resources;
    kyvprn::processor::raw::graphic::rectangle::StdLGRect frontRects, backRects;
    kyvprn::processor::raw::graphic::rectangle::StdLGRectManager manager;
    // Declared last and so destroyed first, while the objects it was given still exist.
    std::unique_ptr<kyvprn::processor::raw::OptionsConverter> converter;
};

} // namespace rawtest
