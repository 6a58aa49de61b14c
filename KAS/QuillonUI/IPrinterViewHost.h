#pragma once
// What the printer list model and its delegate ask of the main window: the criticity ranges, the status
// icons and the ribbon list file of each driver type. GUI thread.
#include <QMap>
#include <QString>

#include <string>

namespace quillonUI1 {

class PrinterItemModel;

class IPrinterViewHost {
public:
    virtual ~IPrinterViewHost() = default;
    // Levels -1 and 1 up to "RangeCri1" hide the ribbon information.
    virtual bool IsCriticalLevel(int level) = 0;
    // The status icon's path of a level.
    virtual QString GetCriticityIcon(int level) = 0;
    // Driver type to its ribbon list file; the model adds an empty entry for a type it does not find.
    virtual QMap<int, std::wstring>& GetRibbonFilePaths() = 0;
    virtual PrinterItemModel* GetPrinterModel() = 0;
};

} // namespace quillonUI1
