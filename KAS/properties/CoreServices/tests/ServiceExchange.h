#pragma once
// One behaviour request as the host hands it to a service manager: the message composed, the header split
// off again, the body and the header's lists given to ExecuteRequest, the answer read back.
#include "IServiceManager.h"

#include "serialization/BehaviorMessageText.h"

#include <QProcess>

#include <memory>

namespace coreservicestest {

struct Exchange {
    bool handled = false;
    QString text;
    std::unique_ptr<BehaviorBodyMsg> answer;

    int Type() const { return answer != nullptr ? answer->GetMsgType() : -1; }
    QStringList Parameters() const { return answer != nullptr ? *answer->GetParametersList() : QStringList{"<none>"}; }
};

inline Exchange Execute(IServiceManager& manager, const QStringList& keys, const QStringList& values, int method,
                        const QStringList& parameters, int msgType = BehaviorBodyMsg::kRequest) {
    BehaviorHeaderMsg header("SingleSetting", keys, values);
    QString message =
        serialization::ComposeMessageText(header, BehaviorBodyMsg(msgType, method, new QStringList(parameters)));
    QString body;
    std::unique_ptr<BehaviorHeaderMsg> read = serialization::SplitMessageText(message, body);
    Exchange exchange;
    exchange.handled = manager.ExecuteRequest(body, read->GetParamKeys(), read->GetParamValues(), exchange.text);
    exchange.answer = serialization::ReadBody(exchange.text);
    return exchange;
}

// A function request: ";#FCT#;" and the code, then the pairs.
inline QString FunctionText(int code, const QStringList& namesAndValues = {}) {
    QString text = QStringLiteral(";#FCT#;") + QString::number(code);
    for (int i = 0; i + 1 < namesAndValues.size(); i += 2) {
        text += QStringLiteral(";#SEP1#;") + namesAndValues[i] + QStringLiteral(";#SEP2#;") + namesAndValues[i + 1];
    }
    return text;
}

// Runs a system tool over the input; true when it exits with 0, its standard output in output.
inline bool RunTool(const QString& program, const QStringList& arguments, const QByteArray& input,
                    QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (output != nullptr) {
        *output = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The parameters the services file gives the single-setting service.
inline QStringList SingleSettingNames() {
    return {"ConnectorsDescription",
            "SelectWriterDescription",
            "SelectReaderDescription",
            "SyncSelectWriterDescription",
            "isInSupervisedMode",
            "textID1",
            "textID2"};
}
inline QStringList SingleSettingValues(const QString& supervised = "false") {
    return {"DRV,RW*;QL1,RW*;PRN,W*;VAR,RW", "VAR", "VAR", "PRN", supervised, "IDS_RIBBON_1", "IDS_RIBBON_2"};
}

} // namespace coreservicestest
