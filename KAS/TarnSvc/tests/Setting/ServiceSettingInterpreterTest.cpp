// The SETTING interpreter over a recording manager: which requests reach the manager with which kind and
// profile, the parameter errors, and the Base64 carriage of profiles in both directions.
#include "IServiceSettingManager.h"
#include "ServiceSettingInterpreter.h"
#include "Tarn/InterpretRequest.h"
#include "TransversalContextProvider.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

namespace {

using namespace Tarn;

// Stands in for the real manager: each session operation notes its name and arguments as one line
// of text and answers with a preset code and output. The tests can so tell which operation the
// interpreter chose and what it passed on, without any printer or model.
class RecordingManager : public IServiceSettingManager {
public:
    bool Initialize() override { return true; }
    std::string BeginSession(const std::string& device, std::string& out) override {
        return Record("Begin " + device, out);
    }
    std::string EndSession(const std::string& session, std::string& out) override {
        return Record("End " + session, out);
    }
    std::string Set(const std::string& session, const std::string& data, std::string& out) override {
        return Record("Set " + session + " " + data, out);
    }
    std::string Get(const std::string& session, const std::string& key, std::string& out) override {
        return Record("Get " + session + " " + key, out);
    }
    // The profile is noted only when the pointer is not null, which keeps "no profile" apart from
    // an empty one: "Import S 2" against "Import S 1 <>". It is read as a C string, so it has to
    // end in a zero byte.
    std::string Import(const std::string& session, int kind, const char* profile, std::string& out) override {
        return Record("Import " + session + " " + std::to_string(kind) +
                          (profile != nullptr ? " <" + std::string(profile) + ">" : ""),
                      out);
    }
    std::string Export(const std::string& session, int kind, std::string& out) override {
        return Record("Export " + session + " " + std::to_string(kind), out);
    }

    // Holds the last operation only, since each one overwrites it.
    std::string call;
    // The answer of every recorded operation; a test changes it to play a manager that fails.
    std::string code = "0";
    std::string output = "out";

private:
    // Writes the output even when the code is an error, so a test can see whether the interpreter
    // holds it back.
    std::string Record(const std::string& what, std::string& out) {
        call = what;
        out = output;
        return code;
    }
};

// Puts the recording manager into a real registry under the name by which the interpreter finds
// it, so lookup is tested along with the requests.
class ServiceSettingInterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_ = TransversalContextProvider::Create();
        ASSERT_TRUE(registry_->Initialize());
        // The registry gets the address of a member of the fixture, which stays the owner.
        ASSERT_TRUE(registry_->AddContext("ServiceSetting", &manager_));
    }

    // Forgets the earlier call first, so an empty call afterwards means that this request did not
    // reach the manager. The result pointer may be left out when only the code matters.
    std::string Run(const RpcFields& request, std::string* result = nullptr) {
        manager_.call.clear();
        return tarntest::InterpretRequest<ServiceSettingInterpreter>(request, registry_.get(), result);
    }

    // Declared before the registry and therefore destroyed after it, so the registry never holds a
    // pointer to a manager that is gone.
    RecordingManager manager_;
    std::unique_ptr<ITransversalContextProvider> registry_;
};

TEST_F(ServiceSettingInterpreterTest, RequestsReachTheManagerOrAreRefused) {
    struct Case {
        RpcFields request;
        std::string code;
        std::string call; // what the manager was asked, "" when it was not
    };
    // The formats map to kinds: xml 1, default 2, printer 3, text 4. Default can only be imported
    // and text only exported. An xml import needs data that starts with "base64" in lower case;
    // the next character is skipped whatever it is, and the rest is decoded. "base64" alone thus
    // gives an empty profile, while "base6" is a parameter error. CR LF inside the Base64 text is
    // passed over, so "YW\r\nJj" is still "abc".
    const Case cases[] = {
        {{{"method", "SETTING.Begin"}, {"device", "P1"}}, "0", "Begin P1"},
        {{{"method", "SETTING.End"}, {"session", "SET000004"}}, "0", "End SET000004"},
        {{{"method", "SETTING.Set"}, {"session", "S"}, {"data", "IContrast=3"}}, "0", "Set S IContrast=3"},
        {{{"method", "SETTING.Get"}, {"session", "S"}, {"data", "IContrast"}}, "0", "Get S IContrast"},
        {{{"method", "SETTING.Import"}, {"session", "S"}, {"format", "default"}}, "0", "Import S 2"},
        {{{"method", "SETTING.Import"}, {"session", "S"}, {"format", "printer"}, {"data", "ignored"}},
         "0",
         "Import S 3"},
        {{{"method", "SETTING.Export"}, {"session", "S"}, {"format", "printer"}}, "0", "Export S 3"},
        {{{"method", "SETTING.Export"}, {"session", "S"}, {"format", "text"}}, "0", "Export S 4"},
        // Separators other than ':' are taken; "YWJj" is "abc".
        {{{"method", "SETTING.Import"}, {"session", "S"}, {"format", "xml"}, {"data", "base64:YWJj"}},
         "0",
         "Import S 1 <abc>"},
        {{{"method", "SETTING.Import"}, {"session", "S"}, {"format", "xml"}, {"data", "base64;YW\r\nJj"}},
         "0",
         "Import S 1 <abc>"},
        {{{"method", "SETTING.Import"}, {"session", "S"}, {"format", "xml"}, {"data", "base64 YWJj"}},
         "0",
         "Import S 1 <abc>"},
        {{{"method", "SETTING.Import"}, {"session", "S"}, {"format", "xml"}, {"data", "base64"}}, "0", "Import S 1 <>"},

        {{}, "-32601", ""},
        {{{"method", "SETTING.Begins"}, {"device", "P1"}}, "-32601", ""},
        {{{"method", "SETTING.begin"}, {"device", "P1"}}, "-32601", ""},
        {{{"method", "SETTING.Begin"}}, "-32602", ""},
        {{{"method", "SETTING.Begin"}, {"session", "S"}}, "-32602", ""},
        {{{"method", "SETTING.End"}, {"device", "P1"}}, "-32602", ""},
        {{{"method", "SETTING.Set"}, {"session", "S"}}, "-32602", ""},
        {{{"method", "SETTING.Get"}, {"data", "IContrast"}}, "-32602", ""},
        {{{"method", "SETTING.Import"}, {"session", "S"}}, "-32602", ""},
        {{{"method", "SETTING.Import"}, {"session", "S"}, {"format", "text"}}, "-32602", ""},
        {{{"method", "SETTING.Import"}, {"session", "S"}, {"format", "XML"}, {"data", "base64:YWJj"}}, "-32602", ""},
        {{{"method", "SETTING.Import"}, {"session", "S"}, {"format", "xml"}}, "-32602", ""},
        {{{"method", "SETTING.Import"}, {"session", "S"}, {"format", "xml"}, {"data", "base6"}}, "-32602", ""},
        {{{"method", "SETTING.Import"}, {"session", "S"}, {"format", "xml"}, {"data", "BASE64:YWJj"}}, "-32602", ""},
        {{{"method", "SETTING.Export"}, {"session", "S"}, {"format", "default"}}, "-32602", ""},
        {{{"method", "SETTING.Export"}, {"session", "S"}}, "-32602", ""},
    };
    for (const Case& c : cases) {
        // Only a label for failure messages. The count comes first because at() throws for a
        // missing key, and one case has no method.
        const std::string what = c.request.count("method") ? c.request.at("method") : "<no method>";
        std::string result;
        EXPECT_EQ(Run(c.request, &result), c.code) << what << " " << c.call;
        EXPECT_EQ(manager_.call, c.call) << what;
        EXPECT_EQ(result, c.code == "0" ? "out" : "<none>") << what << " " << c.call;
    }
}

TEST_F(ServiceSettingInterpreterTest, ManagerCodesPassThroughWithoutResult) {
    for (const char* code : {"1400", "1500", "1502", "-32603"}) {
        manager_.code = code;
        std::string result;
        EXPECT_EQ(Run({{"method", "SETTING.Get"}, {"session", "S"}, {"data", "K"}}, &result), code);
        EXPECT_EQ(result, "<none>");
    }
}

// These two kinds of failure leave the interpreter as exceptions and not as codes, so its caller
// has to be ready for both.
TEST_F(ServiceSettingInterpreterTest, BadBase64AndMissingManagerRaise) {
    // Only CR and LF are skipped in the Base64 text: a space or a tab is refused like any other stray byte.
    for (const char* data : {"base64:YW*j", "base64:YW Jj", "base64:YW\tJj", "base64:YWJj "}) {
        EXPECT_THROW(Run({{"method", "SETTING.Import"}, {"session", "S"}, {"format", "xml"}, {"data", data}}),
                     Poco::DataFormatException)
            << data;
    }
    // Decoding comes before the manager is called, so a profile that cannot be decoded never gets
    // to an import.
    EXPECT_EQ(manager_.call, "");
    ASSERT_TRUE(registry_->RemoveContext("ServiceSetting"));
    // The request itself is complete, so the exception can only come from the manager that is no
    // longer registered.
    EXPECT_THROW(Run({{"method", "SETTING.Begin"}, {"device", "P1"}}), Poco::ApplicationException);
    // Parameter errors come before the manager is looked for.
    EXPECT_EQ(Run({{"method", "SETTING.Begin"}}), "-32602");
}

TEST_F(ServiceSettingInterpreterTest, ExportedProfilesAreBase64InLinesOf72) {
    struct Case {
        size_t profileBytes;
        size_t lines;    // full lines of 72 characters, each followed by CR LF
        size_t lastLine; // characters after the last CR LF
    };
    // 54 bytes are 72 Base64 characters: exactly one line, which still ends with CR LF.
    const Case cases[] = {{0, 0, 0}, {3, 0, 4}, {54, 1, 0}, {55, 1, 4}, {200, 3, 52}};
    for (const Case& c : cases) {
        std::string profile;
        for (size_t i = 0; i < c.profileBytes; ++i) {
            // Letters only, so the profile has no zero byte and its length is known.
            profile.push_back(static_cast<char>('A' + i % 26));
        }
        manager_.output = profile;
        std::string result;
        ASSERT_EQ(Run({{"method", "SETTING.Export"}, {"session", "S"}, {"format", "xml"}}, &result), "0");
        ASSERT_EQ(result.rfind("base64:", 0), 0u) << result;
        // 7 is the length of "base64:"; the line counts apply to the text after it.
        const std::string body = result.substr(7);
        size_t lines = 0;
        size_t start = 0;
        // Steps from one CR LF to the next. The body moves start past the pair before the loop
        // searches again, so at minus start is the length of the line just ended, and after the
        // loop start marks the unfinished last line.
        for (size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n", start)) {
            EXPECT_EQ(at - start, 72u) << c.profileBytes;
            ++lines;
            start = at + 2;
        }
        EXPECT_EQ(lines, c.lines) << c.profileBytes;
        EXPECT_EQ(body.size() - start, c.lastLine) << c.profileBytes;
        // What the service writes it reads back.
        EXPECT_EQ(ServiceSettingInterpreter::DecodeProfile(result), profile + std::string(1, '\0'));
    }
}

} // namespace
