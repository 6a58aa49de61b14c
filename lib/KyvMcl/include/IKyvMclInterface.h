#pragma once
// The printer link that the settings library and the service plug-ins write printer settings through. The
// device manager library implements it over one of its device handles (KyvMcl_DeviceManager_GetKyvMclInterface);
// the service plug-ins implement it over their own connections, direct or through the centre service.
//
// The operations, in this order, are the interface's slots and must stay so: implementations in other
// libraries rely on the layout.

class IKyvMclInterface {
public:
    // Deleting through the interface runs the implementation's destructor. An object returned by
    // KyvMcl_DeviceManager_GetKyvMclInterface belongs to its device handle and must not be deleted.
    virtual ~IKyvMclInterface() = default;

    // Takes the printer for the exchanges that follow (the device library: claims it under the handle's
    // automatic session). False when it cannot be taken. Blocks for the claim's exchanges.
    virtual bool Open() = 0;

    // Gives the printer back (the device library: releases the claim). False when that fails.
    virtual bool Close() = 0;

    // Sends one command (its complete wire form, ESC to CR, commandLength bytes) and reads the printer's
    // answer into answer (answerSize bytes), *answerLength its length. Waits at most timeoutMs for the reply.
    // True when a reply was read; the reply itself is not judged.
    virtual bool SendCommand(const char* command, int commandLength, char* answer, int answerSize, int* answerLength,
                             int timeoutMs) = 0;

    // True when the printer is reached through the centre service, false when driven directly.
    virtual bool IsQuillonConnection() = 0;
};
