#pragma once
// The device object of the driver host: owns the adapter, refers to the option source, and describes the page
// being rendered.
#include "options/IExternalInterSettingsReader.h"
#include "parser/PageDump.h"

#include <memory>

namespace kyvgdi {

class UniDriverAdapter;

class COemPDEV {
public:
    // Creates the adapter.
    COemPDEV();
    ~COemPDEV();
    COemPDEV(const COemPDEV&) = delete;
    COemPDEV& operator=(const COemPDEV&) = delete;

    UniDriverAdapter* adapter() const { return adapter_.get(); }
    // The option source (not owned; may be null: every option then takes its default).
    void setSettingsReader(IExternalInterSettingsReader* reader) { settings_ = reader; }
    IExternalInterSettingsReader* settingsReader() const { return settings_; }
    // The current page (bits not owned).
    PageRecord& page() { return page_; }

private:
    std::unique_ptr<UniDriverAdapter> adapter_;
    IExternalInterSettingsReader* settings_ = nullptr;
    PageRecord page_;
};

} // namespace kyvgdi
