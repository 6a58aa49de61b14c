#pragma once
// Flow 1 of the broker pipe: the language monitor of a print job. One 24-byte LMComMessage per connection:
// open the job's printer session (command 1), report a checkpoint of the job (command 2), close the session
// (command 3). Each request is checked against the printer through the status manager, keeps the ribbon and
// cleaning information current, and leaves a request and a result line in the print log. The answer is the
// request with its result (1 go on, 0 stop) and, for an opening, the session number.
#include "BidiCom/ComRequest.h"
#include "ExtCom/GenericComFlowSupervisor.h"
#include "ExtCom/SDKComFlowSupervisor.h"
#include "centrepipes/LMComMessage.h"

#include <array>
#include <cstdint>
#include <string>

namespace quillon {

class PrinterStatus;

// The record and its constants, as the flow names them.
using centrepipes::kLmCheckpointConnectivity;
using centrepipes::kLmCheckpointDocDuplex;
using centrepipes::kLmCheckpointEnd;
using centrepipes::kLmCheckpointEndDoc;
using centrepipes::kLmCheckpointOptionDpi;
using centrepipes::kLmCheckpointSe;
using centrepipes::kLmCheckpointSs;
using centrepipes::kLmCheckpointStartMag;
using centrepipes::kLmCommandCheckpoint;
using centrepipes::kLmCommandCloseSession;
using centrepipes::kLmCommandOpenSession;
using centrepipes::kLmMessageSize;

// Check flags handed to the status manager.
constexpr int kCheckFlagSe = 0;
constexpr int kCheckFlagOpeningConnectivity = 1;
constexpr int kCheckFlagConnectivity = 2;
constexpr int kCheckFlagNotBusy = 3;
constexpr int kCheckFlagStartMag = 4;
constexpr int kCheckFlagOptionDpi = 5;
constexpr int kCheckFlagEndDoc = 6;
constexpr int kCheckFlagEnd = 7;
constexpr int kCheckFlagDocDuplex = 8;

class LMComFlowSupervisor : public GenericComFlowSupervisor {
public:
    explicit LMComFlowSupervisor(ILogger* logger);
    ~LMComFlowSupervisor() override;

    void ThreadProcessing() override;

private:
    enum class Stage { Opening, CardStart, DocumentEnd, Closing };

    void OpenSession(centrepipes::LMComMessage& message);
    void Checkpoint(centrepipes::LMComMessage& message);
    void CloseSession(centrepipes::LMComMessage& message);

    bool Supervised() const;
    void UseAbortEvents(ComRequest* request, int count);
    bool AbortSignalled() const;
    int32_t Check(ComRequest* request, int flag, uint32_t jobId);
    void ReadStatus(ComRequest* request, PrinterStatus* status, int32_t force, int32_t retry);
    void RefreshRibbon(ComRequest* request, const PrinterStatus& status, Stage stage);
    // After a document or at closing: the ribbon, then the cleaning figures unless the flow is aborted.
    void RefreshRibbonAndCleaning(ComRequest* request, const PrinterStatus& status, Stage stage);
    // A spooler job's request in the record's session, with every abort event.
    void UseJobSession(ComRequest* request, const centrepipes::LMComMessage& message);
    void LogStep(const char16_t* step);
    void PrintLog(const char16_t* format);

    ClientFlowEvents events_;
    std::array<platform::Waitable*, 3> abortEvents_{};
    const char16_t* commandText_ = u"";
    std::u16string printerName_;
    std::u16string documentName_;
    std::u16string machineName_;
    std::u16string userName_;
    uint32_t jobId_ = 0;
};

} // namespace quillon
