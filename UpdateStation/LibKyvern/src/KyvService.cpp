/*
 * Builds a JSON-RPC request from a method name and parameters, exchanges it over the named pipe
 * and sorts the answer into a result or an error code. callText relies on call, which has
 * requestText write the request and sendRawRequest carry it. Control comes back the same way: a
 * failed exchange ends as -1, a parsed reply is searched for "error" and then for "result". Calls
 * share nothing but the instance's constant texts, since the pipe handle, the deadline and the
 * answer are local to each exchange.
 */
#include "KyvService.h"

#include "Logging.h"
#include "private/windows/WinApiUtils.h"

#include "platform/DeviceIo.h"
#include "platform/WinError.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <sstream>

namespace kyvern {

namespace {

using kyvio::kLogError;

// The integer form of a JSON value, or -1 when it has none.
int toInt(const Poco::Dynamic::Var& value) {
    // Poco throws for a value with no integer form. The range check stops a wide code from being
    // cut on the cast: 4294967296 would turn into 0, which callers read as success, so it gives -1
    // instead.
    try {
        const int64_t number = value.convert<int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            return -1;
        }
        return static_cast<int>(number);
    } catch (const Poco::Exception&) {
        return -1;
    }
}

// The answer read so far as a JSON object, once it is one whole: the service may keep the connection open
// after its answer (the framework service waits for a further request on it), so the answer ends where its
// text does, not only where the connection does. A part of an object never parses as a whole one.
bool wholeObject(const std::string& answer, Poco::JSON::Object::Ptr* reply) {
    // The check of the last visible character is a cheap filter, so the parser runs only when the
    // text could be complete. A brace alone proves nothing: {"a":{"b":1} ends in one, but the
    // parser throws, the result is false and the caller reads on.
    const size_t last = answer.find_last_not_of(" \t\r\n");
    if (last == std::string::npos || answer[last] != '}') {
        return false;
    }
    try {
        Poco::JSON::Parser parser;
        const Poco::Dynamic::Var root = parser.parse(answer);
        if (root.type() != typeid(Poco::JSON::Object::Ptr)) {
            return false;
        }
        *reply = root.extract<Poco::JSON::Object::Ptr>();
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

} // namespace

KyvService& KyvService::instance() {
    static KyvService service; // made once, thread-safe
    return service;
}

KyvService::KyvService() = default;
KyvService::~KyvService() = default;

// Signature and params are walked in step and the shorter one ends the walk: "si" with three
// parameters sends two. Any letter but 's' sends the number, so a parameter built from a text goes
// out as 0 under such a letter.
std::string KyvService::requestText(const std::string& method, const std::string& signature,
                                    const std::vector<Param>& params) {
    Poco::JSON::Object::Ptr members = new Poco::JSON::Object;
    for (size_t i = 0; i < signature.size() && i < params.size(); ++i) {
        if (signature[i] == 's') {
            members->set(params[i].name, params[i].text);
        } else {
            members->set(params[i].name, params[i].number);
        }
    }
    Poco::JSON::Object request; // members in alphabetical order: id, jsonrpc, method, params
    // A fixed id is enough because a connection carries one request; call does not compare the id
    // of the reply.
    request.set("id", "1");
    request.set("jsonrpc", "2.0");
    request.set("method", method);
    request.set("params", members);
    std::ostringstream text;
    request.stringify(text);
    return text.str();
}

// Writes *result only on success, so the caller's value survives every failure.
int KyvService::call(Result* result, const std::string& method, const std::string& signature,
                     const std::vector<Param>& params, int timeout) {
    Poco::JSON::Object::Ptr reply;
    if (!sendRawRequest(requestText(method, signature, params), &reply, timeout)) {
        return -1;
    }
    // The presence of "error" decides, not its value: a reply with "error" set to null also takes
    // the failure path below and yields -1, even with a "result" beside it.
    if (!reply->has("error")) {
        if (!reply->has("result")) {
            return -1;
        }
        Result got;
        const Poco::Dynamic::Var value = reply->get("result");
        if (value.isEmpty()) {
            return -1; // null has no text form
        }
        // Objects are kept apart before the text conversion so that isObject can tell the two
        // forms; a plain 5 arrives as the text "5".
        if (value.type() == typeid(Poco::JSON::Object::Ptr)) {
            got.object = value.extract<Poco::JSON::Object::Ptr>();
        } else {
            try {
                got.text = value.convert<std::string>();
            } catch (const Poco::Exception&) {
                return -1;
            }
        }
        // A null result is allowed, for callers that need only the code.
        if (result != nullptr) {
            *result = got;
        }
        return 0;
    }
    // The code is taken from the error object, so {"code":-32601} returns -32601, or from a bare
    // value. Without a usable number the answer is -1, which a caller cannot tell from a failed
    // exchange.
    const Poco::Dynamic::Var error = reply->get("error");
    if (error.type() == typeid(Poco::JSON::Object::Ptr)) {
        const Poco::JSON::Object::Ptr object = error.extract<Poco::JSON::Object::Ptr>();
        return object->has("code") ? toInt(object->get("code")) : -1;
    }
    return toInt(error);
}

// Passes through any code other than 0 from call; *text is written only when the result is not an
// object, and text may be null.
int KyvService::callText(std::string* text, const std::string& method, const std::string& signature,
                         const std::vector<Param>& params, int timeout) {
    Result result;
    const int code = call(&result, method, signature, params, timeout);
    if (code != 0) {
        return code;
    }
    if (result.isObject()) {
        return -1;
    }
    if (text != nullptr) {
        *text = result.text;
    }
    return 0;
}

bool KyvService::sendRawRequest(const std::string& request, Poco::JSON::Object::Ptr* reply, int timeout) {
    const std::string where = "sendRawRequest: [" + name_ + "] ";
    // The time-out bounds the whole exchange, not each piece of it.
    using Clock = std::chrono::steady_clock;
    // The steady clock keeps the deadline right when the system time is changed during the
    // exchange.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeout > 0 ? timeout : kDefaultTimeoutMs);
    // Whole milliseconds until the deadline, rounded down and never negative: 12000.4 ms into a
    // budget of 30000 leaves 17999.
    const auto left = [&deadline] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(std::max<int64_t>(0, ms));
    };
    bool ok = false;
    {
        const kyvio::DeviceHandle pipe =
            kyvio::openDevice(pipePath_, platform::deviceio::kGenericRead | platform::deviceio::kGenericWrite);
        // The last error is read directly after the open, before another call can overwrite it.
        // Other reasons for a failed open are logged here only by the closing "request failed"
        // line.
        if (!pipe && platform::GetLastError() == platform::kErrorFileNotFound) {
            // Nothing serves the pipe: every call fails at once, and the log says why.
            KYVLOG(kLogError) << where << "no service answers on " << pipePath_
                              << ": the second-generation framework service is not running on this machine (it is "
                                 "not one of the suite's programs); supervised handles cannot reach their printers";
        }
        if (pipe) {
            kyvio::Overlapped overlapped;
            // At least 1 ms is passed on, even when opening the pipe has used up the budget.
            const int written = kyvio::writeDevice(pipe, &overlapped, reinterpret_cast<const uint8_t*>(request.data()),
                                                   static_cast<int>(request.size()), std::max(1, left()));
            // A partial write counts as a failure, as the service would hold only a piece of the
            // JSON text.
            if (written != static_cast<int>(request.size())) {
                KYVLOG(kLogError) << where << "write error, GetLastError()=" << int32_t(overlapped.error)
                                  << " n=" << int32_t(written);
            } else {
                // The answer ends where its JSON text does, or with the service's end of the connection,
                // whatever its length, and within the time-out.
                std::string answer;
                uint8_t piece[kReadPiece];
                int got = 0;
                bool whole = false;
                // Each turn gets only the time still left, so many small pieces cannot stretch the
                // exchange beyond the deadline. An answer of 5000 bytes needs at least three reads
                // of up to 2048.
                while (!whole) {
                    const int remaining = left();
                    if (remaining <= 0) {
                        got = kyvio::kResultTimedOut;
                        break;
                    }
                    got = kyvio::readDevice(pipe, &overlapped, piece, kReadPiece, remaining);
                    // Zero and negative results both end the loop but part ways below: a negative
                    // one is logged as a read error, zero leads to a last parse of what has
                    // arrived.
                    if (got <= 0) {
                        break;
                    }
                    answer.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(got));
                    whole = wholeObject(answer, reply);
                }
                // Tested first because got still holds the positive size of the last piece here,
                // and wholeObject has already filled *reply.
                if (whole) {
                    ok = true;
                } else if (got < 0) {
                    KYVLOG(kLogError) << where << "read error, GetLastError()=" << int32_t(overlapped.error)
                                      << " n=" << int32_t(got);
                } else {
                    // The last attempt on the collected text. An empty answer or a root that is no
                    // object leaves ok false, and a parser exception is swallowed because the log
                    // line below reports it.
                    try {
                        Poco::JSON::Parser parser;
                        const Poco::Dynamic::Var root = parser.parse(answer);
                        if (root.type() == typeid(Poco::JSON::Object::Ptr)) {
                            *reply = root.extract<Poco::JSON::Object::Ptr>();
                            ok = true;
                        }
                    } catch (const Poco::Exception&) {
                    }
                    if (!ok) {
                        KYVLOG(kLogError) << where << "JSON parse error";
                    }
                }
            }
        }
    }
    if (!ok) {
        KYVLOG(kLogError) << where << "request failed";
    }
    return ok;
}

} // namespace kyvern
