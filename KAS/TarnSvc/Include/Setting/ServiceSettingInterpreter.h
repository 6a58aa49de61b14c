#pragma once
// The "SETTING" service: setting sessions over the settings library, held by the setting manager of the
// context registry ("ServiceSetting").
//
// Methods (exact names) and their request fields: "SETTING.Begin" ("device"), "SETTING.End" ("session"),
// "SETTING.Set" ("session", "data" key=value), "SETTING.Get" ("session", "data" the key), "SETTING.Import"
// ("session", "format" xml, default or printer; with xml "data" = "base64" + one separator + the profile in
// Base64) and "SETTING.Export" ("session", "format" xml, printer or text; xml gives "base64:" + the profile in
// Base64 with CR LF after every 72 characters). "-32601" for another method, "-32602" for a missing field or a
// format the method does not take; the other codes are the manager's. A Base64 text with a character outside
// the alphabet (CR and LF are skipped) raises Poco's data-format error, answered with "-32603".
#include "IServiceInterpreter.h"

namespace Tarn {

class ServiceSettingInterpreter : public IServiceInterpreter {
public:
    ServiceSettingInterpreter(const RpcFields& request, ITransversalContextProvider* registry);
    std::string Interpret(RpcFields& response) override;

    // The Base64 form of an exported profile: "base64:" then the text in Base64, CR LF after every 72nd character.
    static std::string EncodeProfile(const std::string& profile);
    // The profile bytes of an imported "data" text (its first 7 characters dropped), zero-terminated. Throws
    // Poco::DataFormatException for a character outside the Base64 alphabet.
    static std::string DecodeProfile(const std::string& data);

private:
    const RpcFields& request_;
    ITransversalContextProvider* registry_;
};

} // namespace Tarn
