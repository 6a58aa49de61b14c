#pragma once
// An emulated spooler printer in a private machine root for the printer access tests, with the commands it
// received.
#include "TempMachineRoot.h"
#include "process_support/CentreProcess.h"

#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace coreservicestest {

class EmulatedPrinterTest : public ::testing::Test {
protected:
    // bidi: whether the centre service would supervise the printer.
    void StartPrinter(const std::string& name, bool bidi = true);

    // The command texts the printer received since the last ClearCommands, in order, without the claim and
    // session commands of the device library.
    std::vector<std::string> Commands();
    void ClearCommands();
    // Waits (bounded) until the printer shows no claim.
    bool WaitUnclaimed(int timeoutMs = 5000);
    int PrinterSession();

    QString Name() const { return QString::fromStdString(printer_->Name()); }
    std::u16string Name16() const { return Name().toStdU16String(); }

    kyvtest::TempMachineRoot root_;
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
};

// ESC text CR.
inline std::string Framed(const std::string& text) {
    return "\x1b" + text + "\r";
}

} // namespace coreservicestest
