#pragma once
// What a notification pipe client tells its owner, on the client's worker thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillonUI1 {

class IPipeClientEvent {
public:
    // A message arrived (data, size bytes; valid during the call). In answer mode 2 the client writes
    // *answer back afterwards (left empty: nothing acceptable is written and the connection ends).
    virtual void OnProcessingData(const uint8_t* data, size_t size, std::vector<uint8_t>* answer) = 0;
    // The pipe could not be opened (the centre service is not reachable).
    virtual void OnNoCommunication() = 0;
    virtual ~IPipeClientEvent() = default;
};

} // namespace quillonUI1
