#pragma once
// The virtual language monitor (see IVirtualLMManager). It follows the stream with the tag scanner, forwards
// it to the printer port piece by piece (each piece ends with a tag's '>' or a payload's last byte; every byte
// is written as it is), and after the piece that ends with a DUVO, /DUVO, MAG, /DOC, END, DOC Duplex=1 or
// OPTION Dpi=600x300/1200x300 tag asks the centre to process the matching checkpoint. A centre that cannot be
// reached never stops a job by itself (the exchange is bypassed); only an answer with result 0 cancels it.
//
// States: 0 created, 1 initialised, 2 document open.
#include "ConfigurationList.h"
#include "IParserManager.h"
#include "IPrinterJobPort.h"
#include "IVirtualLMManager.h"
#include "centrepipes/LMComMessage.h"

#include <memory>

namespace Tarn {

constexpr const char* kKeyLMPrintingTimeout = "VirtualLMManager.printingtimeout";

class VirtualLMManager : public IVirtualLMManager {
public:
    static constexpr int kStateCreated = 0;
    static constexpr int kStateInitialized = 1;
    static constexpr int kStateDocument = 2;
    // The printer instance field holds 220 UTF-16 units with the terminator.
    static constexpr size_t kPrinterInstanceUnits = 219;

    // A new monitor; "VirtualLMManager.printingtimeout" (ms, ',' allowed as thousands separator; missing or not
    // a number: none) becomes the port's command time-out. portFactory makes the printer port (null: the
    // centre's SDK flow). Null when memory is exhausted.
    static std::unique_ptr<IVirtualLMManager> Create(const ConfigList& names, const ConfigList& values,
                                                     PrinterJobPortFactory portFactory = nullptr);
    ~VirtualLMManager() override;

    bool Initialize(const std::string& printerName) override;
    bool StartDoc() override;
    bool EndDoc() override;
    bool WriteDoc(const uint8_t* data, uint32_t size, uint32_t* written) override;

    int GetState() const { return state_; }
    int32_t GetSessionId() const { return sessionId_; }
    bool IsConnected() const { return connected_; }
    uint32_t GetPrintingTimeout() const { return printingTimeout_; }

private:
    VirtualLMManager(const ConfigList& names, const ConfigList& values, PrinterJobPortFactory portFactory);

    // One request and its answer on a connection of its own; false when the centre could not be reached.
    bool CommunicateWithQL(centrepipes::LMComMessage* message);
    // Asks for a checkpoint; false when the centre answered "cancel" (the stop flag is then set).
    bool Checkpoint(int32_t type);
    // The checkpoint that a complete tag calls for, 0 for none.
    int32_t CheckpointOfTag(const ParserContext& context) const;
    // Writes the piece the scanner has just delimited. False when it could not be written: *result and
    // *written are then what WriteDoc returns.
    bool ForwardPiece(const char16_t* what, bool* result, uint32_t* written);
    bool RetryPending(const uint8_t* data, uint32_t size, bool* result, uint32_t* written);
    void Log(const char16_t* operation, const std::u16string& event) const;

    int state_ = kStateCreated;
    std::u16string printerInstance_;
    int32_t jobId_ = 0;
    ParserContext context_;
    int32_t sessionId_ = -1;
    bool connected_ = false;
    uint32_t printingTimeout_ = 0;
    PrinterJobPortFactory portFactory_;
    std::unique_ptr<IPrinterJobPort> port_;
    std::unique_ptr<IParserManager> scanner_;
};

} // namespace Tarn
