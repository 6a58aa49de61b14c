#pragma once
// A request client of the host's services pipe: one request and its answer on a worker thread.
#include <cstdint>
#include <vector>

class IServiceProviderPipeClient {
public:
    // Starts the exchange on a worker thread; true when the thread runs. The request bytes and the three
    // out-values must stay valid until the event sink has been told that the exchange is over. *answer gets
    // the answer bytes (sized when the first answer frame arrives); *answerLength is written only on success;
    // *result at the end of every exchange: true only when the request was accepted and the whole answer came.
    virtual bool StartClient(const uint8_t* request, uint32_t requestLength, std::vector<uint8_t>* answer,
                             uint32_t* answerLength, bool* result) = 0;
    // Ends the exchange (the pipe end is closed at once) and collects the worker, waiting up to 15 s.
    virtual void StopClient() = 0;
    // False from construction until StartClient, and again once the exchange is over.
    virtual bool IsClientStarted() = 0;
    virtual ~IServiceProviderPipeClient() = default;
};
