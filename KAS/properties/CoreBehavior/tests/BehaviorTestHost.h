#pragma once
// The host side that the behaviours see in the tests: the service plug-in tests' host context and logger,
// initialized, and a "PrinterItemHelper" whose model folder a test chooses.
#include "IPrinterItemHelperManager.h"
#include "CoreServices/tests/TestHostContext.h"
#include "TestLogger.h"

#include <string>
#include <vector>

class TestPrinterItemHelper : public IPrinterItemHelperManager {
public:
    explicit TestPrinterItemHelper(QString modelFolder) : folder_(std::move(modelFolder)) {}
    bool Initialize() override { return true; }
    QString GetPrinterName() override { return QStringLiteral("Emulated Printer"); }
    QString GetModelPath() override { return QString(); }
    QString GetModelFileName() override { return QString(); }
    QString GetSettingsFileName() override { return QString(); }
    QString GetRibbonFileName() override { return QString(); }
    QString GetFullModelPath() override { return folder_; }
    QString GetDriverTypeID() override { return QString(); }
    bool HasDeviceError() override { return false; }

private:
    QString folder_;
};

struct TestLoggerHolder {
    coreservicestest::TestLogger logger;
};

class BehaviorTestHost : private TestLoggerHolder, public coreservicestest::TestHostContext {
public:
    // withLogger false: the context gives no logger.
    explicit BehaviorTestHost(bool withLogger = true)
        : coreservicestest::TestHostContext(withLogger ? &logger : nullptr) {
        Initialize();
    }

    // Whether some log line holds every one of the texts.
    bool LogHas(const std::vector<std::string>& texts) {
        for (const std::string& line : logger.Lines()) {
            bool all = true;
            for (const std::string& text : texts) {
                all = all && line.find(text) != std::string::npos;
            }
            if (all) {
                return true;
            }
        }
        return false;
    }
};
