#pragma once
// What a request client tells its owner: its exchange is over (called on the client's worker thread, after
// the result and, on success, the answer length were written; once more when the client is deleted).
class IServiceProviderPipeClientEvent {
public:
    virtual void OnProcessingData() = 0;
    virtual ~IServiceProviderPipeClientEvent() = default;
};
