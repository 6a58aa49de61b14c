/*
 * Turns an accepted description into one line of text and writes it to standard output.
 * printDescriptor holds the output lock while PrinterLine builds the line, with Printable escaping
 * the three texts that came from the network.
 */
#include "PrinterLine.h"

#include "criticalsection/AutoCriticalSection.h"
#include "criticalsection/CriticalSection.h"

#include <cstdio>
#include <iostream>

namespace kyvdiscovery {

namespace {

// Keeps every printer line whole; made when the program starts.
criticalsection::CriticalSection g_outputLock;

std::string Printable(const std::string& text) {
    std::string out;
    // Read as unsigned, so bytes from 0x80 up are not taken for negative control values and pass
    // unchanged.
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            // Room for four characters and the end mark: byte 0x0A becomes \x0A.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

} // namespace

std::string PrinterLine(const EthernetPrinterDescriptor& descriptor) {
    std::string line = "###> VERSION:" + std::to_string(descriptor.version) +
                       "|PID:" + std::to_string(descriptor.productId) +
                       "|PN:" + Printable(descriptor.getProductName()) +
                       "|SN:" + Printable(descriptor.getSerialNumber()) + "|HN:" + Printable(descriptor.getHostName()) +
                       "|IP:" + descriptor.getIpAddress() + "|DHCP:" + (descriptor.dhcp ? "1" : "0");
    if (descriptor.version == 2) {
        line += "|OEM:" + std::to_string(descriptor.oem);
    }
    return line;
}

void printDescriptor(EthernetPrinterDescriptor* descriptor) {
    criticalsection::AutoCriticalSection guard(&g_outputLock);
    if (descriptor != nullptr && (descriptor->version == 1 || descriptor->version == 2)) {
        std::cout << PrinterLine(*descriptor) << std::endl;
    }
    // Outside the condition, so a description that is not printed is freed too; deleting null does
    // nothing.
    delete descriptor;
}

} // namespace kyvdiscovery
