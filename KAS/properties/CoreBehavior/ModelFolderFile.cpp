/*
 * Joins a file name to the model folder that the host's helper reports, with an empty result when
 * host or helper is null.
 */
#include "ModelFolderFile.h"

#include "IPrinterItemHelperManager.h"
#include "../Include/ITransversalServicesProvider.h"

namespace modelfolder {

QString PathOf(ITransversalServicesProvider* host, const QString& fileName) {
    if (host == nullptr) {
        return QString();
    }
    // The cast is unchecked, so the helper registered under this name must be an
    // IPrinterItemHelperManager.
    auto* helper = static_cast<IPrinterItemHelperManager*>(host->GetHelper(QStringLiteral("PrinterItemHelper")));
    if (helper == nullptr) {
        return QString();
    }
    return helper->GetFullModelPath() + QLatin1Char('\\') + fileName;
}

} // namespace modelfolder
