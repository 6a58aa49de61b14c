// Framing, parsing, dispatch and response layout of the JSON-RPC request supervisor.
#include "DataBufferManager.h"
#include "ServiceErrorTable.h"
#include "ServiceJsonRpcRequestSupervisor.h"
#include "TransversalContextProvider.h"

#include <Poco/JSON/Object.h>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace Tarn;

namespace {

// The two expectations are independent: a text can be balanced and still start wrongly, or start
// well and still be open.
struct FramingCase {
    const char* text;
    bool typeValid;
    bool complete;
};

// Each text is put into a buffer and the supervisor is asked both framing questions about it.
// Neither needs the text to be valid JSON: "{[}" counts as complete because only the bracket kind
// that opened the text is counted.
TEST(TarnServiceJsonRpcRequestSupervisorTest, FramingDecidesTypeAndCompleteness) {
    const FramingCase cases[] = {
        {"", false, false},
        {"   ", false, false},
        {"  {\"a\":1}", true, true},
        {"\n{\"a\":1}", false, true}, // only spaces are skipped
        {"\t{}", false, true},
        {"{\"a\":\"}\"", true, false}, // a brace inside a string does not close
        {"{\"a\":\"}\"}", true, true},
        {"{\"a\":\"\\\"}\"", true, false}, // an escaped quote keeps the string open
        {"{[}", true, true},               // square brackets do not count in an object
        {"[{]", true, true},
        {"x{\"a\":{}}", false, true}, // balanced but not a valid start
        {"{\"a\":{\"b\":1}", true, false},
        {"[]", true, true},
    };
    for (const FramingCase& c : cases) {
        DataBufferManager buffer;
        // The length leaves out the terminating zero, so the buffer holds just the text, and the
        // empty case appends nothing.
        buffer.Append(c.text, std::char_traits<char>::length(c.text));
        // A null registry is enough here, because framing looks at the buffer alone and no request
        // is dispatched.
        ServiceJsonRpcRequestSupervisor supervisor(&buffer, nullptr);
        EXPECT_EQ(c.typeValid, supervisor.IsRequestTypeValid()) << c.text;
        EXPECT_EQ(c.complete, supervisor.IsRequestComplete()) << c.text;
    }
}

TEST(TarnServiceJsonRpcRequestSupervisorTest, CompletenessFedPieceByPieceMatchesTheWhole) {
    // The data value holds a closing brace, an escaped quote, an opening brace and, right before
    // the closing quote, an escaped backslash. A scan that took that last backslash as escaping
    // the quote would never see the string end.
    const std::string request =
        "  {\"jsonrpc\":\"2.0\",\"method\":\"ECHO.Echo\",\"params\":{\"data\":\"a}b\\\"{c\\\\\"},\"id\":\"7\"}";
    DataBufferManager buffer;
    ServiceJsonRpcRequestSupervisor supervisor(&buffer, nullptr);
    for (size_t i = 0; i < request.size(); ++i) {
        // The question comes before each append, so it is put to every proper prefix, starting
        // with the empty buffer. The same supervisor answers throughout, so whatever it remembers
        // between calls must stay right as the buffer grows.
        EXPECT_FALSE(supervisor.IsRequestComplete()) << "complete too early at byte " << i;
        buffer.Append(&request[i], 1);
    }
    EXPECT_TRUE(supervisor.IsRequestComplete());
    EXPECT_TRUE(supervisor.IsRequestTypeValid());
}

// Pairs a request text with the code expected from parsing, "0" for success.
struct ParseCase {
    const char* text;
    const char* code;
};

// Separates text that cannot be read as one object, "-32700", from an object with wrong members,
// "-32600". A batch array falls in the first group. Unknown members are let through, and a null
// inside params is accepted where a number or an object is refused.
TEST(TarnServiceJsonRpcRequestSupervisorTest, DeserializeChecksTheRequestObject) {
    const ParseCase cases[] = {
        {"{\"jsonrpc\":\"2.0\",\"method\":\"ECHO.Echo\",\"id\":\"1\"}", "0"},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":\"1\",\"params\":{}}", "0"},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":\"1\",\"params\":{\"x\":null}}", "0"},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":\"1\",\"extra\":5}", "0"},
        {"not json", "-32700"},
        {"{\"jsonrpc\":\"2.0\",", "-32700"},
        {"[{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":\"1\"}]", "-32700"}, // batch
        {"{\"jsonrpc\":\"1.0\",\"method\":\"A\",\"id\":\"1\"}", "-32600"},
        {"{\"jsonrpc\":2.0,\"method\":\"A\",\"id\":\"1\"}", "-32600"},
        {"{\"jsonrpc\":\"2.0\",\"id\":\"1\"}", "-32600"},
        {"{\"jsonrpc\":\"2.0\",\"method\":null,\"id\":\"1\"}", "-32600"},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"A\"}", "-32600"},          // notification
        {"{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":1}", "-32600"}, // numeric id
        {"{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":\"1\",\"params\":[]}", "-32600"},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":\"1\",\"params\":null}", "-32600"},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":\"1\",\"params\":{\"n\":3}}", "-32600"},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":\"1\",\"params\":{\"o\":{}}}", "-32600"},
    };
    for (const ParseCase& c : cases) {
        RpcFields fields;
        EXPECT_EQ(c.code, ServiceJsonRpcRequestSupervisor::DeserializeRpcRequest(c.text, fields)) << c.text;
        // The conversion to std::string compares the characters; comparing the two const char
        // pointers directly would compare addresses. A refused request must leave no fields
        // behind, not even the ones read before the fault.
        if (std::string(c.code) != "0") {
            EXPECT_TRUE(fields.empty()) << c.text;
        }
    }
}

// Requests of the common form are read by a scan of their own: every text, of that form or just outside it,
// reads as the library reads it.
TEST(TarnServiceJsonRpcRequestSupervisorTest, TheOwnScanReadsEveryTextAsTheLibraryDoes) {
    const std::string common = R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hello"},"id":"1"})";
    // The texts vary white space, member order, escapes, raw control and non-ASCII bytes,
    // duplicate names, null and non-string values, trailing text, and input that breaks off inside
    // an object, a string or an escape.
    const std::string texts[] = {
        common,
        " \t\r\n" + common + " \n",
        R"({ "jsonrpc" : "2.0" , "method" : "A.b" , "id" : "7" , "params" : { } })",
        R"({"params":{"z":"last","id":"9","method":"ECHO.Echo"},"jsonrpc":"2.0","method":"A.b","id":"1"})",
        R"({"jsonrpc":"2.0","method":"A","id":"1","params":{"e":"q\"b\\s\/n\nr\rt\tb\bf\f"}})",
        R"({"jsonrpc":"2.0","method":"A","id":"1","params":{"u":"\u00e9\u0041"}})",
        "{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":\"1\",\"params\":{\"x\":\"caf\xc3\xa9\"}}",
        "{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":\"1\",\"params\":{\"x\":\"a\x01b\"}}",
        "{\"jsonrpc\":\"2.0\",\"method\":\"A\",\"id\":\"1\",\"params\":{\"x\":\"\x7f\"}}",
        R"({"jsonrpc":"2.0","method":"A","id":"1","params":{"x":"1","x":"2"}})",
        R"({"jsonrpc":"2.0","method":"A","id":"1","id":"2"})",
        R"({"jsonrpc":"2.0","method":"A","id":"1","params":"text"})",
        R"({"jsonrpc":"2.0","method":"A","id":"1","params":{"n":3}})",
        R"({"jsonrpc":"2.0","method":"A","id":"1","params":{"skip":null,"k":"v"}})",
        R"({"jsonrpc":"2.0","method":"A","id":"1","extra":5})",
        R"({"jsonrpc":"2.0","method":"A","id":"1","extra":"x"})",
        R"({"jsonrpc":"1.0","method":"A","id":"1"})",
        R"({"jsonrpc":"2.0","id":"1"})",
        R"({"jsonrpc":"2.0","method":"A"})",
        R"({"method":"A","id":"1"})",
        R"({})",
        R"({"jsonrpc":"2.0","method":"A","id":"1"} {"jsonrpc":"2.0","method":"B","id":"2"})",
        R"({"jsonrpc":"2.0","method":"A","id":"1"}x)",
        R"({"jsonrpc":"2.0","method":"A","id":"1",})",
        R"({"jsonrpc":"2.0","method":"A","id":"1")",
        R"({"jsonrpc":"2.0","method":"A","id":"1","params":{"a":"b",}})",
        R"({"jsonrpc":"2.0","method":"A","id":"1","params":{"a":"b")",
        R"({"jsonrpc":"2.0","method":"A","id":"1","params":{"a":"b\q"}})",
        R"({"jsonrpc":"2.0","method":"A","id":"1","params":{"a":"b\)",
        R"({"jsonrpc":"2.0","method":"A","id:"1"})",
        R"({"jsonrpc""2.0"})",
        R"({jsonrpc:"2.0"})",
        "",
        "   ",
        "{",
    };
    for (const std::string& text : texts) {
        // Both maps start with the same old entry, so a difference in how the two readers treat
        // earlier contents shows up as well.
        RpcFields scanned{{"old", "x"}};
        RpcFields read{{"old", "x"}};
        // No code is written down for the texts: the library reader supplies the expected one.
        // Code and fields are compared separately, because two readers could agree on the code and
        // still leave different fields.
        EXPECT_EQ(ServiceJsonRpcRequestSupervisor::DeserializeRpcRequestByLibrary(text, read),
                  ServiceJsonRpcRequestSupervisor::DeserializeRpcRequest(text, scanned))
            << text;
        EXPECT_EQ(read, scanned) << text;
    }
}

TEST(TarnServiceJsonRpcRequestSupervisorTest, ParamsFlattenIntoTheFieldsAndMayReplaceMethodAndId) {
    // Params are merged into the same map as the top-level members, so a parameter named "id" or
    // "method" takes the place of the request's own.
    RpcFields fields;
    ASSERT_EQ("0", ServiceJsonRpcRequestSupervisor::DeserializeRpcRequest(
                       "{\"jsonrpc\":\"2.0\",\"method\":\"A.b\",\"id\":\"1\","
                       "\"params\":{\"z\":\"last\",\"id\":\"9\",\"method\":\"ECHO.Echo\",\"skip\":null}}",
                       fields));
    // The null parameter "skip" and the member "jsonrpc" do not appear among the fields. The extra
    // parentheses are needed because the preprocessor would otherwise split the macro argument at
    // the commas inside the braces.
    EXPECT_EQ((RpcFields{{"id", "9"}, {"method", "ECHO.Echo"}, {"z", "last"}}), fields);
    // The service name is the part of the method before the dot, taken here from the replaced
    // method. Without a dot it is the whole method, and without a method it is empty.
    EXPECT_EQ("ECHO", ServiceJsonRpcRequestSupervisor::GetServiceName(fields));
    EXPECT_EQ("", ServiceJsonRpcRequestSupervisor::GetServiceName(RpcFields{}));
    EXPECT_EQ("ECHO", ServiceJsonRpcRequestSupervisor::GetServiceName(RpcFields{{"method", "ECHO"}}));
}

// Both texts are complete JSON, and the response is compared character by character, member order
// included.
struct DispatchCase {
    const char* request;
    const char* response;
};

TEST(TarnServiceJsonRpcRequestSupervisorTest, ProcessRequestAnswersResultsAndErrors) {
    const DispatchCase cases[] = {
        {R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hi"},"id":"1"})",
         R"({"jsonrpc":"2.0","result":"hi","id":"1"})"},
        {R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"12"},"id":"x"})",
         R"({"jsonrpc":"2.0","result":"12","id":"x"})"},
        {R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"a\"b\\c\u00e9"},"id":"2"})",
         "{\"jsonrpc\":\"2.0\",\"result\":\"a\\\"b\\\\c\xc3\xa9\",\"id\":\"2\"}"},
        {R"({"jsonrpc":"2.0","method":"ECHO.Echo","id":"3"})",
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"(E) Invalid params: \"data\" is missing"},"id":"3"})"},
        {R"({"jsonrpc":"2.0","method":"ECHO.Other","params":{"data":"hi"},"id":"4"})",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"(E) Method not found"},"id":"4"})"},
        {R"({"jsonrpc":"2.0","method":"ECHO","id":"5"})",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"(E) Method not found"},"id":"5"})"},
        {R"({"jsonrpc":"2.0","method":"echo.Echo","id":"6"})",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"(E) Method not found"},"id":"6"})"},
        {R"({"jsonrpc":"2.0","method":".Echo","id":"7"})",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"(E) Method not found"},"id":"7"})"},
        {R"({"jsonrpc":"2.0","params":{"data":"hi"},"id":"8"})",
         R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"(E) Invalid Request"},"id":null})"},
        {R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hi"}})",
         R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"(E) Invalid Request"},"id":null})"},
        {R"({"jsonrpc":"2.0","method":)",
         R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"(E) Parse error"},"id":null})"},
    };
    auto registry = TransversalContextProvider::Create();
    // The registry must be initialised before a supervisor looks services up in it; a failure here
    // ends the test before the cases run.
    ASSERT_TRUE(registry->Initialize());
    for (const DispatchCase& c : cases) {
        // Each case gets its own buffer and supervisor, so no bytes or framing state carry over
        // from the request before.
        DataBufferManager buffer;
        buffer.Append(c.request, std::char_traits<char>::length(c.request));
        ServiceJsonRpcRequestSupervisor supervisor(&buffer, registry.get());
        // The old text shows that the response is replaced and not appended to.
        std::string response = "stale";
        supervisor.ProcessRequest(response);
        EXPECT_EQ(c.response, response) << c.request;
    }
}

// The first argument picks the layout: 1 writes a result, 2 an error, and 3 gives no text at all.
TEST(TarnServiceJsonRpcRequestSupervisorTest, ResponsesKeepTheirMemberOrder) {
    // A successful interpreter that writes nothing: only "jsonrpc" and "id".
    EXPECT_EQ(R"({"jsonrpc":"2.0","id":"1"})",
              ServiceJsonRpcRequestSupervisor::BuildRpcResponse(1, RpcFields{{"id", "1"}}, false));
    // The fields come in the order of their names, so "a" stands before "result" although it was
    // given later. The id is taken out of that order and closes the object, as an empty string
    // when there is none.
    EXPECT_EQ(R"({"jsonrpc":"2.0","a":"1","result":"r","id":""})",
              ServiceJsonRpcRequestSupervisor::BuildRpcResponse(1, RpcFields{{"result", "r"}, {"a", "1"}}, false));
    // The error layout turns the code's text into a JSON number and takes only the code, the
    // message and the id; the field "x" is dropped.
    EXPECT_EQ(R"({"jsonrpc":"2.0","error":{"code":1100,"message":"(W) Device not found"},"id":"z"})",
              ServiceJsonRpcRequestSupervisor::BuildRpcResponse(
                  2, RpcFields{{"code", "1100"}, {"message", "(W) Device not found"}, {"id", "z"}, {"x", "y"}}, false));
    EXPECT_EQ("", ServiceJsonRpcRequestSupervisor::BuildRpcResponse(3, RpcFields{}, false));
}

// A result response is the text the library's insertion-ordered object gives for the same members, whatever the
// names and values hold: escapes, control characters, slashes, non-ASCII, invalid UTF-8, a field "jsonrpc".
TEST(TarnServiceJsonRpcRequestSupervisorTest, ResultResponseIsTheLibraryObjectsText) {
    // The value with a zero byte is built with an explicit length, because construction from a
    // plain literal would stop at that byte. The invalid UTF-8 covers stray bytes, sequences cut
    // short by another character or by the end of the value, and an encoded surrogate.
    const std::vector<RpcFields> cases = {
        {{"result", "plain"}, {"id", "1"}},
        {{"result", "q\"b\\s/t\tn\nr\rf\fb\bz"}, {"id", "a/\"b"}},
        {{"result", std::string("nul\0ctl\x01\x1f\x7f", 11)}, {"id", "2"}},
        {{"result", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x92\xb3"}, {"id", "\xe2\x82\xac"}},
        {{"result", "bad \xff\xfe \xc3 \xe2\x82 \xed\xa0\x80 end"}, {"id", "\x80"}},
        {{"result", "\xc3x\xe2\x82y\xf0\x9f\x92z\xc3\xa9\x01/\xf0"}, {"id", "\xe2"}},
        {{"r\"es/ult", "v"}, {"a", ""}, {"id", ""}},
        {{"jsonrpc", "1.0"}, {"result", "r"}, {"id", "3"}},
        {{"result", "no id"}},
    };
    for (const RpcFields& fields : cases) {
        // Without this option Poco writes the members sorted by name, and the expected text would
        // lose the order the response has to keep.
        Poco::JSON::Object object(Poco::JSON_PRESERVE_KEY_ORDER);
        // Set first to hold the first place. A field also named "jsonrpc" later replaces the value
        // and keeps the place, so that case expects "1.0" at the front.
        object.set("jsonrpc", std::string("2.0"));
        for (const auto& entry : fields) {
            // The id is held back here and set after the loop, so that it becomes the last member.
            if (entry.first != "id") {
                object.set(entry.first, entry.second);
            }
        }
        auto id = fields.find("id");
        object.set("id", id == fields.end() ? std::string() : id->second);
        std::ostringstream expected;
        // An indent of 0 makes the library write everything on one line without extra white space,
        // which is the form of the response.
        object.stringify(expected, 0);
        EXPECT_EQ(expected.str(), ServiceJsonRpcRequestSupervisor::BuildRpcResponse(1, fields, false))
            << ::testing::PrintToString(fields);
    }
}

TEST(TarnServiceJsonRpcRequestSupervisorTest, ErrorTableHoldsFortyCodes) {
    // Adding or removing a code means changing this number too.
    EXPECT_EQ(40u, ServiceErrorTable().size());
    EXPECT_EQ("(E) Internal error", GetErrorMessage("-32603"));
    // Two codes may share one message, so a message cannot be traced back to a single code.
    EXPECT_EQ(GetErrorMessage("1501"), GetErrorMessage("1702"));
    // "0" means success and has no entry; the lookup then gives an empty text.
    EXPECT_EQ("", GetErrorMessage("0"));
    for (const auto& entry : ServiceErrorTable()) {
        // rfind with position 0 can match only at the start, which makes it a prefix test. Every
        // message must open with its severity mark, E or W.
        EXPECT_TRUE(entry.second.rfind("(E) ", 0) == 0 || entry.second.rfind("(W) ", 0) == 0) << entry.first;
    }
}

} // namespace
