#pragma once
// The program-wide client of the centre's notification pipe (client kind 5): which printers the centre
// service supervises.
#include <QObject>

namespace quillonUI1 {

class IPrinterConnectionManager : public QObject {
    Q_OBJECT

public:
    // Starts the background connection; true also while the service is not running.
    virtual bool Initialize() = 0;
};

} // namespace quillonUI1
