/*
 * Holds one global pointer to the wizard record, which callers fetch instead of being handed it,
 * and picks the firmware path out of the command line.
 */
#include "FirmwareData.h"

#include <QRegularExpression>
#include <QStringList>

namespace wizard {

namespace {
FirmwareWizardData* g_current = nullptr;
} // namespace

FirmwareWizardData* FirmwareWizardData::Current() {
    return g_current;
}

void FirmwareWizardData::Install(FirmwareWizardData* data) {
    g_current = data;
}

QString FirmwarePathArgument(const QStringList& arguments) {
    static const QRegularExpression kFileArgument(QStringLiteral("^fwfile=(\"?.{1,1024}\"?$)"));
    QString path;
    // There is no early exit: when several arguments match, the last one wins.
    for (int i = 1; i < arguments.size(); ++i) {
        const QRegularExpressionMatch match = kFileArgument.match(arguments[i]);
        if (match.hasMatch()) {
            path = match.captured(1);
        }
    }
    return path;
}

} // namespace wizard
