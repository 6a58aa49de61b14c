/*
 * Supplies 1-bit rasters from a bitmap file or from a printer's driver data, fitted to the
 * requested media. A reader only stores its name (and printer) on update; the source is opened
 * anew on each read, which returns a buffer the caller must release, or null. The set fills its
 * slots through the factory according to its kind, so the kind should be set before names are
 * assigned.
 */
#include "processor/MonochromeReaders.h"

#include "infra/Allocator.h"
#include "infra/Trace.h"
#include "parser/CR80BmpParser.h"
#include "parser/Resizers.h"
#include "store/GDMemoryManager.h"

namespace kyvgdi {

FileMonochromeReader::FileMonochromeReader(const std::string& fileName) {
    update(nullptr, fileName);
}

FileMonochromeReader::~FileMonochromeReader() {
    trace("[KYVERN UNIDRIVER MEM] MonochromeReader FREE - \t\tPTR: %lx\r\n", this);
}

void FileMonochromeReader::update(IPrinterHandle*, const std::string& name) {
    fileName_ = name;
    trace("[KYVERN UNIDRIVER][FileMonochromeReader::update] Init\tPTR: %lx - filename: %S\r\n", this, fileName_);
}

uint8_t* FileMonochromeReader::read(const MediaDefinition* media) {
    if (media == nullptr || fileName_.empty() || fileName_.size() > kMaxName) {
        return nullptr;
    }
    GDMemoryManager memory;
    // The parser fills a store that lives only for this call, and works on a copy of the media
    // because the caller's is const. An image the parser reports with an orientation other than 0
    // is refused.
    CR80BmpParser parser(&memory, false);
    MediaDefinition target = *media;
    if (!parser.parseFile(fileName_, nullptr, &target) || parser.hasFailed() || parser.getOrientation() != 0) {
        return nullptr;
    }
    // The local store goes away on return, so the caller is given a copy of its contents.
    return memory.copy();
}

RegMonochromeReader::RegMonochromeReader(IPrinterHandle* printer, const std::string& valueName) {
    update(printer, valueName);
}

RegMonochromeReader::~RegMonochromeReader() {
    trace("[KYVERN UNIDRIVER MEM] MonochromeReader FREE - \t\tPTR: %lx\r\n", this);
}

void RegMonochromeReader::update(IPrinterHandle* printer, const std::string& name) {
    printer_ = printer;
    // A longer name is cut to 259 bytes here, whereas the file reader keeps the full name and
    // refuses it on reading.
    valueName_ = name.substr(0, kMaxName);
    trace("[KYVERN UNIDRIVER][RegMonochromeReader::update] Init\tPTR: %lx - hPrinter: %lx - key: %S\r\n", this,
          printer_, valueName_);
}

uint8_t* RegMonochromeReader::read(const MediaDefinition* media) {
    if (media == nullptr || !media->isValid()) {
        return nullptr;
    }
    auto* buffer = static_cast<uint8_t*>(Allocator::alloc(kStoredSize));
    if (buffer == nullptr) {
        return nullptr;
    }
    uint32_t needed = 0;
    // Without a printer the error is 6, so the read takes the same failure path as a refused call.
    const uint32_t error =
        printer_ != nullptr ? printer_->getPrinterDataA(valueName_, buffer, kStoredSize, &needed) : 6;
    trace("[KYVERN UNIDRIVER][RegMonochromeReader::read] GetPrinterDataA\tPTR: %lx - hPrinter: %lx - key: %S - "
          "size: %d - dwNeeded: %d\r\n",
          this, printer_, valueName_, kStoredSize, needed);
    // Only a value of exactly the stored size is accepted: (1016 + 31) >> 5 = 32 words, 128 bytes
    // a row, times 648 rows = 82944. The resizer below relies on that layout.
    if (error != 0 || needed != kStoredSize) {
        Allocator::desalloc(buffer);
        return nullptr;
    }
    // At the stored size no copy is needed, and the buffer itself passes to the caller.
    if (media->width == 1016 && media->height == 648) {
        return buffer;
    }
    uint8_t* resized = nullptr;
    if (!resize_nearest_neighbour_mono(buffer, 1016, 648, &resized, media->width, media->height)) {
        trace("[KYVERN UNIDRIVER][RegMonochromeReader::read] WARNING - resizers::resize failed\r\n");
        resized = nullptr;
    }
    // The stored raster is released whether or not the resize worked; after a failure the caller
    // gets null.
    Allocator::desalloc(buffer);
    return resized;
}

std::unique_ptr<IMonochromeReader> FactoryMonochromeReader(int kind, const std::string& name, IPrinterHandle* printer) {
    std::unique_ptr<IMonochromeReader> reader;
    if (kind == MonochromeReaderSet::kRegistry) {
        reader = std::make_unique<RegMonochromeReader>(printer, name);
    } else if (kind == MonochromeReaderSet::kFile) {
        reader = std::make_unique<FileMonochromeReader>(name);
    }
    if (reader) {
        trace("[KYVERN UNIDRIVER MEM] ALLOCATOR MEM - NEW MonochromeReader \tPTR: %lx\r\n", reader.get());
    }
    return reader;
}

// Setting the same kind again keeps the readers and their names. A real change empties all four
// slots, and each stays empty until the next assign.
void MonochromeReaderSet::setKind(int kind) {
    if (kind == kind_) {
        return;
    }
    kind_ = kind;
    for (auto& reader : readers_) {
        reader.reset();
    }
}

void MonochromeReaderSet::assign(int slot, const std::string& name, IPrinterHandle* printer) {
    if (slot < 0 || slot >= 4) {
        return;
    }
    // An existing reader is updated in place, so pointers obtained from get stay valid across a
    // rename.
    if (readers_[slot]) {
        readers_[slot]->update(printer, name);
        return;
    }
    // For a kind the factory doesn't know, the slot stays empty.
    readers_[slot] = FactoryMonochromeReader(kind_, name, printer);
    trace("[KYVERN UNIDRIVER][FactoryMonochromeReader]\tobj: %lx - key: %S - previous: %lx\r\n", readers_[slot].get(),
          name, nullptr);
}

} // namespace kyvgdi
