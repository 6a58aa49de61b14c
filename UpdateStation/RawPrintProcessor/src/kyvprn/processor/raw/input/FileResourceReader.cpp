/*
 * Loads a resource from a stored path, either as the file's raw bytes or as a bitmap parsed into
 * panel memory, as chosen at construction. The parsed way builds a memory manager and a parser for
 * that one read and copies the finished buffer out before dropping both; the raw way measures the
 * file and reads it in one call. Both put their bytes in result_, which is replaced only when the
 * new bytes are complete.
 */
#include "kyvprn/processor/raw/input/FileResourceReader.h"

#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/datamanager/GDMemoryManager.h"
#include "kyvprn/processor/raw/input/CR80BmpParser.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {

FileResourceReader::FileResourceReader(const char* path, int32_t familyKind, bool parse)
    : familyKind_(familyKind), parse_(parse) {
    if (path != nullptr) {
        // strncpy writes no terminator when it fills its limit, so the last byte is set
        // explicitly; a longer path is cut, not refused.
        std::strncpy(path_, path, sizeof(path_) - 1);
        path_[sizeof(path_) - 1] = '\0';
    }
    Allocator::trace(u"[RAWPROCESSOR] [FileResourceReader::FileResourceReader] [Object LifeLine] [+FileResourceReader "
                     u"(%lx) \tDependancy: char(%lx)]\r\n",
                     this, path);
}

FileResourceReader::~FileResourceReader() {
    Allocator::dealloc(result_);
    Allocator::trace(
        u"[RAWPROCESSOR] [FileResourceReader::~FileResourceReader] [Object LifeLine] [-FileResourceReader (%lx)]\r\n",
        this);
}

const uint8_t* FileResourceReader::read(const graphic::MediaDefinition& media, uint32_t& size) {
    size = 0;
    if (!parse_) {
        return readRaw(size);
    }
    std::unique_ptr<datamanager::IGDataMemoryManager> memory(datamanager::buildMemoryManager());
    if (!memory) {
        return nullptr;
    }
    // The parser keeps a plain pointer to the manager, so it is declared second and also goes
    // first on an early return.
    std::unique_ptr<IGDataParser> parser(buildDataParser(memory.get(), 0));
    if (!parser) {
        return nullptr;
    }
    const uint8_t* found = nullptr;
    if (parser->parseFileName(path_, nullptr, media) && !parser->hasError()) {
        // The copy must outlive the manager, which is dropped below. A failed read leaves the
        // previous result_ allocated, although the caller gets null.
        uint8_t* copy = memory->copyBuffer();
        if (copy != nullptr) {
            Allocator::dealloc(result_);
            result_ = copy;
            size = memory->getSize();
            found = result_;
        }
    }
    Allocator::trace(u"[RAWPROCESSOR] [FileResourceReader::read] [MEM] [FREE - \t PTR: %lx]\r\n", parser.get());
    parser.reset();
    Allocator::trace(u"[RAWPROCESSOR] [FileResourceReader::read] [MEM] [FREE - \t PTR: %lx]\r\n", memory.get());
    memory.reset();
    return found;
}

const uint8_t* FileResourceReader::readRaw(uint32_t& size) {
    std::FILE* file = std::fopen(path_, "rb");
    if (file == nullptr) {
        Allocator::trace(u"[RAWPROCESSOR] [FileResourceReader::read] [Unable to open file]\r\n");
        return nullptr;
    }
    const uint8_t* found = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    // An empty file (length 0) and a failed seek or ftell (-1) both end here with null; the upper
    // bound keeps the later cast to 32 bits exact.
    if (length > 0 && uint64_t(length) <= UINT32_MAX && std::fseek(file, 0, SEEK_SET) == 0) {
        auto* bytes = static_cast<uint8_t*>(Allocator::alloc(static_cast<size_t>(length)));
        // A short read fails as a whole: the partial buffer is released and size stays 0.
        if (bytes != nullptr && std::fread(bytes, 1, static_cast<size_t>(length), file) == size_t(length)) {
            Allocator::dealloc(result_);
            result_ = bytes;
            size = static_cast<uint32_t>(length);
            found = result_;
        } else {
            Allocator::dealloc(bytes);
            Allocator::trace(u"[RAWPROCESSOR] [FileResourceReader::read] [Unable to read file]\r\n");
        }
    }
    std::fclose(file);
    return found;
}

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
