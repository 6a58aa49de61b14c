// The "PRINT" methods: which manager operation each request reaches with which values, and the parameter
// errors that never reach it.
#include "ServicePrintInterpreter.h"

#include "../FakeBrokerPipe.h"
#include "IServicePrintManager.h"
#include "TempMachineRoot.h"
#include "TarnKeys.h"
#include "TransversalContextProvider.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

using namespace Tarn;

namespace {

// Writes each call as "Operation(arguments)" and answers "0" with the output "out".
class RecordingManager : public IServicePrintManager {
public:
    // Calls are appended without a separator, so a request that reached the manager twice, or
    // reached two operations, would not equal the single call expected.
    std::string calls;
    bool Initialize() override { return true; }
    std::string BeginSession(const std::string& d, std::string& o) override {
        return Call("BeginSession(" + d + ")", o);
    }
    // The device comes first and the job second, in the record as in the parameters, so swapped
    // arguments would show.
    std::string BeginSessionEx(const std::string& d, const std::string& j, std::string& o) override {
        return Call("BeginSessionEx(" + d + "," + j + ")", o);
    }
    // This form takes the job and EndSessionEx the device, so the recorded name tells which of the
    // two the interpreter chose.
    std::string EndSession(const std::string& j, std::string& o) override { return Call("EndSession(" + j + ")", o); }
    std::string EndSessionEx(const std::string& d, std::string& o) override {
        return Call("EndSessionEx(" + d + ")", o);
    }
    std::string GetSession(const std::string& d, std::string& o) override { return Call("GetSession(" + d + ")", o); }
    std::string Set(const std::string& j, const std::string& s, std::string& o) override {
        return Call("Set(" + j + "," + s + ")", o);
    }
    // Face and panel are recorded as the numbers the interpreter passes, and the image as its
    // decoded bytes, so the base64 text "QUJD" must arrive here as "ABC".
    std::string SetBitmap(const std::string& j, int face, int panel, const std::vector<uint8_t>& image,
                          std::string& o) override {
        return Call("SetBitmap(" + j + "," + std::to_string(face) + "," + std::to_string(panel) + "," +
                        std::string(image.begin(), image.end()) + ")",
                    o);
    }
    std::string Print(const std::string& j, std::string& o) override { return Call("Print(" + j + ")", o); }

private:
    // The fixed output and the code "0" let the test see that both come back through the
    // interpreter unchanged.
    std::string Call(const std::string& call, std::string& out) {
        calls += call;
        out = "out";
        return "0";
    }
};

// A request with the code Interpret must return for it and the trace it must leave in the manager.
struct RequestCase {
    RpcFields request;
    const char* code;
    const char* call; // the manager call it makes, "" for none
};

} // namespace

TEST(ServicePrintInterpreter, ChecksParametersAndCallsTheManager) {
    kyvtest::TempMachineRoot root; // the spooler's printers: "P1" only
    ASSERT_TRUE(tarntest::AddSpoolerPrinter("P1", "Kyvern Test Driver", "P1ID", false));
    RecordingManager manager;
    std::unique_ptr<ITransversalContextProvider> registry = TransversalContextProvider::Create();
    ASSERT_TRUE(registry->Initialize());
    // The registry gets a plain pointer to a local object. The manager is declared before the
    // registry, so it is destroyed after it.
    registry->AddContext(kContextPrint, &manager);

    // Which fields are present picks the operation. Begin needs a device even when a session is
    // given, while End goes by the session when it has both and falls back to the device. For
    // SetBitmap, "front" and "back" become 1 and 2, and "color", "resin" and "varnish" become 1, 2
    // and 3; the words are matched with their case, unlike printer names.
    const RequestCase cases[] = {
        {{{"method", "PRINT.Begin"}, {"device", "P1"}}, "0", "BeginSession(P1)"},
        {{{"method", "PRINT.Begin"}, {"device", "P1"}, {"session", "J7"}}, "0", "BeginSessionEx(P1,J7)"},
        {{{"method", "PRINT.Begin"}, {"session", "J7"}}, "-32602", ""},
        // A printer the spooler does not know gets no session.
        {{{"method", "PRINT.Begin"}, {"device", ""}}, "1100", ""},
        {{{"method", "PRINT.Begin"}, {"device", "P2"}}, "1100", ""},
        {{{"method", "PRINT.Begin"}, {"device", "P2"}, {"session", "J7"}}, "1100", ""},
        {{{"method", "PRINT.Begin"}, {"device", "p1"}}, "0", "BeginSession(p1)"}, // the spooler ignores case
        {{{"method", "PRINT.End"}, {"device", "P1"}, {"session", "J7"}}, "0", "EndSession(J7)"},
        {{{"method", "PRINT.End"}, {"device", "P1"}}, "0", "EndSessionEx(P1)"},
        {{{"method", "PRINT.End"}}, "-32602", ""},
        {{{"method", "PRINT.GetJobID"}, {"device", "P1"}}, "0", "GetSession(P1)"},
        {{{"method", "PRINT.GetJobID"}, {"session", "J7"}}, "-32602", ""},
        {{{"method", "PRINT.Set"}, {"session", "J7"}, {"data", "a=b"}}, "0", "Set(J7,a=b)"},
        {{{"method", "PRINT.Set"}, {"session", "J7"}}, "-32602", ""},
        {{{"method", "PRINT.Print"}, {"session", "J7"}}, "0", "Print(J7)"},
        {{{"method", "PRINT.Print"}, {"device", "P1"}}, "-32602", ""},
        {{{"method", "PRINT.SetBitmap"},
          {"session", "J"},
          {"face", "back"},
          {"panel", "varnish"},
          {"data", "base64:QUJD"}},
         "0",
         "SetBitmap(J,2,3,ABC)"},
        {{{"method", "PRINT.SetBitmap"},
          {"session", "J"},
          {"face", "front"},
          {"panel", "resin"},
          {"data", "base64 QU\nJD"}},
         "0",
         "SetBitmap(J,1,2,ABC)"},
        {{{"method", "PRINT.SetBitmap"}, {"session", "J"}, {"face", "front"}, {"panel", "color"}, {"data", "base64"}},
         "0",
         "SetBitmap(J,1,1,)"},
        {{{"method", "PRINT.SetBitmap"}, {"session", "J"}, {"face", "Front"}, {"panel", "color"}, {"data", "base64"}},
         "-32602",
         ""},
        {{{"method", "PRINT.SetBitmap"}, {"session", "J"}, {"face", "front"}, {"panel", "Color"}, {"data", "base64"}},
         "-32602",
         ""},
        {{{"method", "PRINT.SetBitmap"},
          {"session", "J"},
          {"face", "front"},
          {"panel", "color"},
          {"data", "BASE64:QUJD"}},
         "-32602",
         ""},
        {{{"method", "PRINT.SetBitmap"}, {"session", "J"}, {"face", "front"}, {"panel", "color"}}, "-32602", ""},
        {{{"method", "PRINT.Foo"}, {"session", "J"}}, "-32601", ""},
        {{{"session", "J"}}, "-32601", ""},
    };
    for (const RequestCase& c : cases) {
        // The manager serves all the cases, so its record must be emptied or the calls of earlier
        // cases would be compared too.
        manager.calls.clear();
        RpcFields response;
        ServicePrintInterpreter interpreter(c.request, registry.get());
        const std::string code = interpreter.Interpret(response);
        EXPECT_EQ(code, c.code) << c.request.begin()->second << " " << c.call;
        // For a refused request the expected text is empty, which proves that the check came
        // before any call to the manager.
        EXPECT_EQ(manager.calls, c.call);
        // The count is taken before the subscript below, which would itself add a missing
        // "result". A refused request must not carry the key at all.
        EXPECT_EQ(response.count("result"), code == "0" ? 1u : 0u);
        if (code == "0") {
            EXPECT_EQ(response["result"], "out");
        }
    }

    // Without the print manager the request is an internal error.
    registry->RemoveContext(kContextPrint);
    // The request is complete, and the same method with a session succeeded above, so the absent
    // manager is what makes Interpret throw instead of returning a code.
    RpcFields request = {{"method", "PRINT.Print"}, {"session", "J"}}, response;
    ServicePrintInterpreter interpreter(request, registry.get());
    EXPECT_THROW(interpreter.Interpret(response), Poco::Exception);
}

// What a refusal names: the parameter that is missing or wrong, the printer that does not exist and the ones
// that do. The dispatcher puts the detail after the table's message ("(E) Invalid params: ...").
TEST(ServicePrintInterpreter, RefusalsNameWhatTheyRefuse) {
    kyvtest::TempMachineRoot root;
    // Two printers, so that the refusal has to show how it lists several: each name quoted, with a
    // comma between them.
    ASSERT_TRUE(tarntest::AddSpoolerPrinter("Card One", "Kyvern Test Driver", "ID1", false));
    ASSERT_TRUE(tarntest::AddSpoolerPrinter("Card Two", "Kyvern Test Driver", "ID2", false));
    RecordingManager manager;
    std::unique_ptr<ITransversalContextProvider> registry = TransversalContextProvider::Create();
    ASSERT_TRUE(registry->Initialize());
    registry->AddContext(kContextPrint, &manager);
    // Each SetBitmap row has one fault and is otherwise valid, so the detail can only come from
    // that fault. "base64:" serves as valid data there, since it stands for an empty picture. The
    // row with "Qk0=\n" also shows that the line break is written as "?" in the detail.
    const struct {
        RpcFields request;
        const char* code;
        const char* detail;
    } cases[] = {
        {{{"method", "PRINT.Begin"}}, "-32602", "\"device\" is missing"},
        {{{"method", "PRINT.Begin"}, {"device", "Nobody"}},
         "1100",
         "no printer \"Nobody\" on this machine; its printers: \"Card One\", \"Card Two\""},
        {{{"method", "PRINT.End"}}, "-32602", "\"session\" or \"device\" is missing"},
        {{{"method", "PRINT.Set"}, {"data", "a=b"}}, "-32602", "\"session\" is missing"},
        {{{"method", "PRINT.Set"}, {"session", "J"}}, "-32602", "\"data\" is missing"},
        {{{"method", "PRINT.SetBitmap"}, {"session", "J"}, {"data", "base64:"}, {"face", "front"}},
         "-32602",
         "\"panel\" is missing"},
        {{{"method", "PRINT.SetBitmap"}, {"session", "J"}, {"data", "base64:"}, {"face", "Front"}, {"panel", "color"}},
         "-32602",
         "\"face\" is \"Front\": it takes \"front\" or \"back\""},
        {{{"method", "PRINT.SetBitmap"}, {"session", "J"}, {"data", "base64:"}, {"face", "back"}, {"panel", "black"}},
         "-32602",
         "\"panel\" is \"black\": it takes \"color\", \"resin\" or \"varnish\""},
        {{{"method", "PRINT.SetBitmap"}, {"session", "J"}, {"data", "Qk0=\n"}, {"face", "back"}, {"panel", "resin"}},
         "-32602",
         "\"data\" is \"Qk0=?\": it takes \"base64\", one separator and the picture in base64"},
        {{{"method", "PRINT.SetBitmap"},
          {"session", "J"},
          {"data", "base64:Q*=="},
          {"face", "back"},
          {"panel", "resin"}},
         "-32602",
         "\"data\" is no base64 after its \"base64\" prefix (standard alphabet, \"=\" padding)"},
        {{{"method", "PRINT.Print"}}, "-32602", "\"session\" is missing"},
    };
    for (const auto& c : cases) {
        manager.calls.clear();
        RpcFields response;
        ServicePrintInterpreter interpreter(c.request, registry.get());
        EXPECT_EQ(interpreter.Interpret(response), c.code) << c.detail;
        // The detail travels in the response under its own key, while the code is the return value
        // of Interpret.
        EXPECT_EQ(response[kRpcErrorDetail], c.detail);
        EXPECT_EQ(manager.calls, "");
    }
    // The machine without printers says so.
    kyvtest::TempMachineRoot empty;
    // The second root takes over from the first, so "Card One", which exists there, is unknown
    // here. The registry and manager stay the same.
    RpcFields request = {{"method", "PRINT.Begin"}, {"device", "Card One"}}, response;
    ServicePrintInterpreter interpreter(request, registry.get());
    EXPECT_EQ(interpreter.Interpret(response), "1100");
    EXPECT_EQ(response[kRpcErrorDetail], "no printer \"Card One\" on this machine, which has no printers");
}

TEST(ServicePrintInterpreter, DecodesImageData) {
    // The one character after "base64" is skipped whatever it is, even "x", and blanks, tabs and
    // line breaks in the rest are ignored. In the last row "+/8=" stands for the values 62, 63 and
    // 60, whose first 16 bits are the bytes FB and FF; it covers the two signs of the standard
    // alphabet.
    const std::pair<const char*, const char*> valid[] = {
        {"base64:QUJD", "ABC"},
        {"base64,QUI=", "AB"},
        {"base64 QQ==", "A"},
        {"base64", ""},
        {"base64:", ""},
        {"base64:Q U\tJ\r\nD", "ABC"},
        {"base64xQUJDRA==\n", "ABCD"},
        {"base64:+/8=", "\xfb\xff"},
    };
    for (const auto& c : valid) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(ServicePrintInterpreter::DecodeImageData(c.first, &bytes)) << c.first;
        // The expected text is a C string, so a row here cannot describe a picture with a zero
        // byte in it.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.second) << c.first;
    }
    // Refused are a prefix that is too short, in capitals or another word, a group of three
    // characters without padding, a character outside the alphabet, a single character before the
    // padding (6 bits, less than a byte), and data after the padding.
    for (const char* invalid :
         {"base6", "BASE64:QUJD", "base64:QUJ", "base64:QU*D", "base64:Q===", "base64:QQ==QUJD", "image:QUJD"}) {
        std::vector<uint8_t> bytes;
        // Only the return value is checked; what the vector holds after a refusal is left open.
        EXPECT_FALSE(ServicePrintInterpreter::DecodeImageData(invalid, &bytes)) << invalid;
    }
}
