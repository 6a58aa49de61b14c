#include "EthernetPrinterDescriptor.h"

#include <cstring>

namespace kyvdiscovery {

namespace {

// Walks the fields of a description; every field is checked against the received count before it is read.
class FieldReader {
public:
    FieldReader(const unsigned char* data, size_t count) : data_(data), count_(count) {}

    // The next field when its length byte and its last data byte lie inside the received bytes and its length
    // is not 0 (and equals wanted when wanted is not 0). False leaves the reader where it was.
    bool next(size_t wanted, const unsigned char** field, size_t* length) {
        if (offset_ >= count_) {
            return false;
        }
        const size_t l = data_[offset_];
        if (l == 0 || (wanted != 0 && l != wanted) || offset_ + l >= count_) {
            return false;
        }
        *field = data_ + offset_ + 1;
        *length = l;
        offset_ += l + 1;
        return true;
    }

private:
    const unsigned char* data_;
    size_t count_;
    size_t offset_ = 0;
};

unsigned int BigEndian16(const unsigned char* field) {
    return (static_cast<unsigned int>(field[0]) << 8) | field[1];
}

// The text runs to the first zero byte, never beyond the field.
std::string FieldText(const unsigned char* field, size_t length) {
    const void* zero = std::memchr(field, 0, length);
    const size_t size = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - field) : length;
    return std::string(reinterpret_cast<const char*>(field), size);
}

} // namespace

EthernetPrinterDescriptor::EthernetPrinterDescriptor(const unsigned char* data, size_t count) {
    if (data == nullptr || !decode(data, count)) {
        reset();
    }
}

EthernetPrinterDescriptor::~EthernetPrinterDescriptor() = default;

bool EthernetPrinterDescriptor::decode(const unsigned char* data, size_t count) {
    FieldReader reader(data, count);
    const unsigned char* field = nullptr;
    size_t length = 0;

    if (!reader.next(2, &field, &length)) {
        return false;
    }
    const unsigned int formatVersion = BigEndian16(field);
    if (formatVersion != 1 && formatVersion != 2) {
        return false;
    }
    if (!reader.next(2, &field, &length)) {
        return false;
    }
    productId = BigEndian16(field);
    std::string* texts[] = {&productName_, &serialNumber_, &hostName_};
    for (std::string* text : texts) {
        if (!reader.next(0, &field, &length)) {
            return false;
        }
        *text = FieldText(field, length);
    }
    if (!reader.next(4, &field, &length)) {
        return false;
    }
    ipAddress_ = std::to_string(field[0]) + "." + std::to_string(field[1]) + "." + std::to_string(field[2]) + "." +
                 std::to_string(field[3]);
    if (!reader.next(1, &field, &length)) {
        return false;
    }
    dhcp = field[0] == 1;
    oem = 0;
    if (formatVersion == 2) {
        if (!reader.next(1, &field, &length)) {
            return false;
        }
        oem = field[0];
    }
    version = static_cast<int>(formatVersion);
    return true;
}

void EthernetPrinterDescriptor::reset() {
    version = 0;
    productId = 0;
    dhcp = false;
    oem = 0;
    productName_.clear();
    serialNumber_.clear();
    hostName_.clear();
    ipAddress_.clear();
}

} // namespace kyvdiscovery
