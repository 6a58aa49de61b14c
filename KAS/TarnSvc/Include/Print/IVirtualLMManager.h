#pragma once
// The virtual language monitor: delivers one print job to its printer through the centre service, and asks
// the centre to open a print session, to process checkpoints at the stream's document, card, magnetic-block,
// option and end tags, and to close the session, as a printer driver's language monitor does for spooled jobs.
//
// Calling order: Initialize, StartDoc, WriteDoc (once with the whole job, or repeatedly with successive
// buffers), EndDoc, destruction. One monitor serves one job on one thread; calls block.
#include <cstdint>
#include <string>

namespace Tarn {

class IVirtualLMManager {
public:
    // Ends an open document first.
    virtual ~IVirtualLMManager() = default;
    // Takes the printer (its spooler name, UTF-8) and makes the scanner and the printer port; only once.
    virtual bool Initialize(const std::string& printerName) = 0;
    // Opens the centre's print session and the printer port. False when the centre refused the document.
    virtual bool StartDoc() = 0;
    // Closes the centre's session and the printer port.
    virtual bool EndDoc() = 0;
    // Forwards size bytes of the stream. *written receives the bytes taken: size when every byte reached the
    // printer (true), 0 after the centre cancelled the job (true) or when nothing could be sent (false); a
    // failed printer write returns false with the bytes delivered before it.
    virtual bool WriteDoc(const uint8_t* data, uint32_t size, uint32_t* written) = 0;
};

} // namespace Tarn
