#pragma once
#include <QString>

class ITransversalServicesProvider;

namespace modelfolder {

// The path of a file in the selected printer's model folder, as the host's "PrinterItemHelper" gives it:
// the folder, "\", then the file name (an empty folder gives "\" and the name). Empty when the host has no
// such helper.
QString PathOf(ITransversalServicesProvider* host, const QString& fileName);

} // namespace modelfolder
