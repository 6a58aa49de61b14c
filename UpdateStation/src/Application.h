#pragma once
// The start of the tool, in order: the message handler, the library's logging (debug level, its file in the
// log folder), the translation of the system locale from ":/i18n", the window.
#include <QTranslator>

namespace updatestation {

// Installs the message handler, switches the library's log on and loads the translation for the locale
// into translator (installed when found). True when a translation was found.
bool startUp(QTranslator* translator, const QLocale& locale);

// The raw print processor's default option tables, for the life of the program: built by the constructor,
// released by the destructor.
class ProcessorTables {
public:
    ProcessorTables();
    ~ProcessorTables();
    ProcessorTables(const ProcessorTables&) = delete;
    ProcessorTables& operator=(const ProcessorTables&) = delete;
};

} // namespace updatestation
