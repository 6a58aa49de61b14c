#pragma once
// What the pages of the cleaning, laminator and accessory wizards do alike on the printer: open a link and read
// its status, test a fitted part, check the printer's readiness until it passes or the user gives up, and answer
// a cleaning card's reply (acknowledging the printer's error through the centre service).
#include "PrinterPage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace wizard {

class CleaningFamilyPage : public PrinterPage {
    Q_OBJECT
public:
    using PrinterPage::PrinterPage;

    // Answers of one check or cleaning attempt.
    static constexpr int kPassed = 0;
    static constexpr int kFailed = 1;
    static constexpr int kRetry = 2;

    // Runs attempt() again while it answers kRetry; returns its last answer.
    template <typename Attempt> static int UntilSettled(Attempt&& attempt) {
        int result = attempt();
        while (result == kRetry) {
            result = attempt();
        }
        return result;
    }

protected:
    // The navigation of a wizard's first printer page: Previous (back to the printer selection) enabled and
    // shown only when the selection page is.
    void SetFirstPageFlags();

    // How a failure is raised: the error number and the printer type its text is looked up for.
    struct Error {
        int id;
        int printerType;
    };

    // A new layer opened on the context's printer; on failure logs failTag under method (when given), raises the
    // error and answers null.
    std::unique_ptr<IMCommLayer> OpenLayer(const char16_t* method, const char* failTag, Error error);
    // SendCommand on the open layer; when the exchange fails, logs writeFailTag or readFailTag under method,
    // raises the error and answers false.
    bool Exchanged(std::unique_ptr<IMCommLayer>& layer, const char16_t* method, const std::string& command,
                   uint32_t timeoutMs, std::string* reply, const char* writeFailTag, const char* readFailTag,
                   Error error, uint32_t* count = nullptr);
    // OpenLayer under applyAction, then the status read into status ("[Fail 2]", statusError on failure).
    std::unique_ptr<IMCommLayer> OpenWithStatus(uint8_t* status, Error openError, Error statusError,
                                                const char* openFailTag = "[Fail 1]");
    // Whether the part the page needs is as it should be; otherwise logs "[Fail 3]" under applyAction and raises
    // the error (the layer released).
    bool Require(std::unique_ptr<IMCommLayer>& layer, bool condition, int errorId);

    // One readiness check on an open layer, logged under method (whose entry the caller logs): reads the status
    // (the communication error on failure), passes when ready(status), otherwise asks the warning (kRetry when
    // accepted).
    template <typename Ready>
    int CheckReady(std::unique_ptr<IMCommLayer>& layer, const char16_t* method, Error communication, int warningId,
                   Ready&& ready) {
        uint8_t status[kRawStatusSize] = {};
        if (!layer->ReadStatus(status)) {
            LogStep(method, "[Fail 1]");
            Fail(layer, communication.id, communication.printerType);
            return kFailed;
        }
        if (ready(static_cast<const uint8_t*>(status))) {
            LogStep(method, "[Pass]");
            return kPassed;
        }
        return AskRetry(method, warningId);
    }
    // Asks the warning; kRetry (logged "[Retry]") when accepted, kFailed when declined.
    int AskRetry(const char16_t* method, int warningId);

    // Runs check on the open layer until it settles, releases the layer and completes the page on a pass.
    template <typename Check> bool CompleteCheck(std::unique_ptr<IMCommLayer>& layer, Check&& check) {
        if (UntilSettled([&] { return check(layer); }) == kPassed) {
            LogStep(u"applyAction", "[Pass]");
            Release(layer);
            emitActionComplete();
        } else {
            Release(layer);
        }
        return true;
    }

    // A reply of the cleaning command that asks the user to set the card right and try again.
    struct RetryReply {
        const char* text;
        int warningId;
        int printerType;
        const char* tag; // logged when the user accepts
    };
    // How the cleaning command's reply is answered (logged under retryCleaning).
    struct CleaningReplies {
        RetryReply badCard;
        RetryReply noCard;
        const char* otherTag; // any other reply but "OK"
        Error other;
        Error communication; // the acknowledgement not exchanged
        Error ackRefused;    // the acknowledgement not answered "OK"
    };
    // Answers the cleaning reply on its open layer: kPassed on "OK", kRetry when the user accepts a retry
    // reply's warning, kFailed otherwise; after a retry reply the centre service acknowledges the printer's
    // error whatever the answer. The layer is released (or failed) in every case.
    int AnswerCleaning(std::unique_ptr<IMCommLayer>& layer, const std::string& reply, const CleaningReplies& replies);
};

} // namespace wizard
