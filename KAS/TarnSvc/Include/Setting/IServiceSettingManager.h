#pragma once
// The service-wide manager of setting sessions (reading and writing printer settings through the settings
// library), published in the context registry under "ServiceSetting" while the service runs.
// Created by its factory with the configuration lists, made ready by Initialize, deleted by the service
// application. Requests reach it from several threads; it serialises every operation under one lock (the
// settings-library calls included), and each operation on a session also takes that session's lock without
// waiting.
//
// Every operation returns a result code of the error table and writes its output into out (set to "" first):
// "0" success; "-32603" not initialised (out left as it was) or a session that could not be opened; "1400" get,
// "1401" set, "1402" import, "1403" export error; "1500" no session of that name; "1501" the session's lock is
// taken; "1502" the session has no successful import yet (Set, Get and Export only).
#include <string>

namespace Tarn {

class IServiceSettingManager {
public:
    // What Import loads and what Export saves.
    static constexpr int kKindXml = 1;     // an XML profile
    static constexpr int kKindDefault = 2; // the factory settings (import only)
    static constexpr int kKindPrinter = 3; // the printer (through the configured reader or writer)
    static constexpr int kKindText = 4;    // the profile as the reader formats it (export only)

    // Deletes the settings handle of every open session.
    virtual ~IServiceSettingManager() = default;
    // Makes the manager ready; false when already ready or when the connectors description, the writer or the
    // reader selection is empty (the service does not start then).
    virtual bool Initialize() = 0;
    // Opens a session on the printer device (UTF-8 spooler name); out: the session name, "SET" and 6 digits.
    virtual std::string BeginSession(const std::string& device, std::string& out) = 0;
    // Closes the session and deletes its handle; out "OK".
    virtual std::string EndSession(const std::string& session, std::string& out) = 0;
    // data "key=value" (exactly one "="; the value may be empty); out "OK".
    virtual std::string Set(const std::string& session, const std::string& data, std::string& out) = 0;
    // out: the current value of the key.
    virtual std::string Get(const std::string& session, const std::string& key, std::string& out) = 0;
    // Loads the session's settings; profile: the zero-terminated XML profile for kKindXml, else null. The
    // session counts as imported exactly when the last import succeeded. out "OK".
    virtual std::string Import(const std::string& session, int kind, const char* profile, std::string& out) = 0;
    // Saves the session's settings; out: the profile for kKindXml and kKindText, "OK" for kKindPrinter.
    virtual std::string Export(const std::string& session, int kind, std::string& out) = 0;
};

} // namespace Tarn
