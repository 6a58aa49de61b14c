/*
 * Turns a JSON profile text into changes on a PrinterModel. Apply parses the whole text, then
 * ApplyObject checks the top-level keys and hands each section that is present to its own
 * function, in a fixed order in which a later section can overwrite an earlier one. Small readers
 * fetch and check one value at a time and throw ProfileError with the full key path. Apply turns
 * that, like the other exceptions, into false and a message. Nothing is rolled back, so changes
 * made before an error stay in the model. DefaultModel runs the built-in text through the same
 * path.
 */
#include "Profile.h"

#include "StatusFlags.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace kyvemu {

namespace {

// The printer the suite sees when nothing else is said: an idle card printer with flip-over module,
// magnetic encoder and Ethernet, free (session 0), not claimed, that has taken all data of any job.
const char kDefaultProfile[] = R"({
  "identity": {
    "model": "Kyvern Oravin",
    "model_id": 3,
    "firmware": "F1301",
    "firmware_checksum": "5A3C91E2",
    "serial": "K0A1B2C3D4",
    "head_kit": "HK0042",
    "zone": "EUR"
  },
  "status": {
    "config": 0,
    "info": 0,
    "warning": 0,
    "error": 0,
    "extensions": [],
    "flags": {
      "flip": true,
      "mag_encoder": true,
      "ethernet": true,
      "job_data_taken": true
    }
  },
  "session": 0,
  "replies": {
    "Pfen;1": "OK",
    "Pfex;1": "OK",
    "Prca;0": "OK",
    "Rrt;type": "4",
    "Rrt;ref": "R5F008E1",
    "Rrt;progress": "87",
    "Rrt;qty": "250",
    "Rrt;m3": "M3A0",
    "Rrt;kyvsn": "RS0000123456",
    "Rrt;k7": "K7X01",
    "Rrt;label": "YMCKO colour ribbon",
    "Rrt;all": "label YMCKO colour ribbon\r\nzone EUR\r\ntype 4\r\nqty 250\r\ncount 212\r\nprogress 87\r\nref R5F008E1\r\nk7 12345\r\ndate 1700000000\r\nkyvsn RS0000123456\r\nm3 M3A0\r\n",
    "Rco;clp": "1250",
    "Rco;c": "5200",
    "Rco;r": "5000 ",
    "Rco;s": "4990",
    "Rco;s;1": "4990 6000 ",
    "Rco;cl": "14",
    "Rco;gcl": "2",
    "Rpws": "PWS1",
    "Rehn": "KYV-0A1B2C",
    "Rmac;2": "00:11:22:33:44:55",
    "Rmip": "239.0.0.1",
    "Rip;1": "Auto",
    "Renm": "255.255.255.0",
    "Regw": "192.168.0.1",
    "Rews": "0.0.0.0",
    "Rstc;0": "1200",
    "Rstc;1": "3400",
    "Rstc;2": "5600",
    "Rstc;3": "7800",
    "Rstc;4": "0",
    "Rksn": "FK0001",
    "Rflo;m": "Standard",
    "Rmoo;m": "Standard",
    "Rcpu": "CPU0042",
    "Rauth": "AK0001",
    "Rwifi;all": "OPT NOT AVAILABLE.",
    "Rvtods": "0",
    "Clam;1;Rfv": "OPT NOT AVAILABLE.",
    "Clam;2;Rfv": "OPT NOT AVAILABLE.",
    "Clam;1;Rsn": "OPT NOT AVAILABLE.",
    "Clam;2;Rsn": "OPT NOT AVAILABLE."
  },
  "frames": true,
  "answer_delay_ms": 0
})";

// Identity keys and the read commands whose fixed reply each one sets.
const struct {
    const char* key;
    // Unused slots are nullptr, and ApplyIdentity skips them. A key that must seed a fourth
    // command needs a larger array here.
    const char* commands[3];
} kIdentityReads[] = {
    {"model", {"Rtp", "Rtp;a", nullptr}},    {"model_id", {"Rtp;d", nullptr, nullptr}},
    {"firmware", {"Rfv", nullptr, nullptr}}, {"firmware_checksum", {"Rck", nullptr, nullptr}},
    {"serial", {"Rsn", nullptr, nullptr}},   {"head_kit", {"Rkn", nullptr, nullptr}},
    {"zone", {"Rzp", nullptr, nullptr}},
};

// Ties the JSON key of each status word to its StatusWords index. ApplyStatus walks this table,
// but its list of allowed keys is written out separately, so a new row here needs its key added
// there too.
const struct {
    const char* key;
    StatusWords::Word word;
} kWordKeys[] = {
    {"config", StatusWords::kConfig},
    {"info", StatusWords::kInfo},
    {"warning", StatusWords::kWarning},
    {"error", StatusWords::kError},
};

// Marks an error in the profile's content, as opposed to its JSON syntax. Apply catches it ahead
// of the Poco and standard exceptions and puts only the origin before its message.
class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compares names exactly, so case matters. Callers run it before they read a section's values, so
// a misspelt key stops that section before it changes the model. The argument where is the prefix
// for the message and brings its own dot: "status." and "raw" give "status.raw", while the root
// passes an empty prefix.
void CheckKeys(const Poco::JSON::Object::Ptr& object, const std::set<std::string>& allowed, const std::string& where) {
    for (const auto& name : object->getNames()) {
        if (allowed.count(name) == 0) {
            throw ProfileError("unknown key \"" + where + name + "\"");
        }
    }
}

Poco::JSON::Object::Ptr ObjectAt(const Poco::JSON::Object::Ptr& parent, const std::string& key,
                                 const std::string& where) {
    // False for a missing key as well as for another type, so getObject below has an object to
    // return.
    if (!parent->isObject(key)) {
        throw ProfileError("\"" + where + key + "\" must be an object");
    }
    return parent->getObject(key);
}

// Takes JSON strings alone: the number 5 or a null is refused, not converted. An empty string
// passes.
std::string TextAt(const Poco::JSON::Object::Ptr& parent, const std::string& key, const std::string& where) {
    Poco::Dynamic::Var value = parent->get(key);
    if (!value.isString()) {
        throw ProfileError("\"" + where + key + "\" must be a text");
    }
    std::string text = value.extract<std::string>();
    if (text.find('\0') != std::string::npos) {
        throw ProfileError("\"" + where + key + "\" must not hold a zero byte (it ends a reply)");
    }
    return text;
}

// Accepts the JSON literals true and false; 0, 1 and the text "true" are refused.
bool BoolAt(const Poco::JSON::Object::Ptr& parent, const std::string& key, const std::string& where) {
    Poco::Dynamic::Var value = parent->get(key);
    if (!value.isBoolean()) {
        throw ProfileError("\"" + where + key + "\" must be true or false");
    }
    return value.extract<bool>();
}

// An unsigned number up to max: a JSON number, or a text in decimal or "0x" hexadecimal.
uint64_t NumberFrom(const Poco::Dynamic::Var& value, uint64_t max, const std::string& name) {
    uint64_t result = 0;
    if (value.isString()) {
        std::string text = value.extract<std::string>();
        int base = 10;
        std::string digits = text;
        // Needs at least one digit after the prefix. A bare "0x" stays in base 10 and fails the
        // digit check on its "x". A leading zero does not mean octal: "010" is ten.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            digits = text.substr(2);
        }
        // Sixteen hexadecimal digits fill 64 bits exactly, and sixteen decimal digits stay below
        // that, so the conversion further down cannot overflow. Leading zeros count towards the
        // sixteen.
        if (digits.empty() || digits.size() > 16) {
            throw ProfileError("\"" + name + "\" is not a number: \"" + text + "\"");
        }
        // Every character is checked first because strtoull alone would skip leading blanks,
        // accept a sign and stop quietly at the first foreign character. Thus "-1" and "12ab" are
        // errors instead of a huge number and 12.
        for (char c : digits) {
            bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
            if (!ok) {
                throw ProfileError("\"" + name + "\" is not a number: \"" + text + "\"");
            }
        }
        // strtoull sets errno on failure but does not clear it on success, so an older value would
        // look like an error here.
        errno = 0;
        result = std::strtoull(digits.c_str(), nullptr, base);
        if (errno != 0) {
            throw ProfileError("\"" + name + "\" is out of range: \"" + text + "\"");
        }
    } else if (value.isInteger() && !value.isEmpty()) {
        // The sign is tested before the conversion to unsigned, so that a negative number gets its
        // own message.
        if (value.isSigned() && value.convert<int64_t>() < 0) {
            throw ProfileError("\"" + name + "\" must not be negative");
        }
        result = value.convert<uint64_t>();
    } else {
        throw ProfileError("\"" + name + "\" must be a number or a number text");
    }
    // Compared at 64 bits, before the callers cast to narrower types. A session of 65536 is
    // therefore refused here, where a bare cast to uint16_t would have made it 0.
    if (result > max) {
        throw ProfileError("\"" + name + "\" is out of range (at most " + std::to_string(max) + ")");
    }
    return result;
}

// Gives 0 to 15 for a digit in either case, or -1 for any other character, which the caller must
// test before using the value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Identity values are not kept as such: each one becomes the fixed reply text of its commands.
// Setting "model" thus writes the same text under both "Rtp" and "Rtp;a", replacing what was
// there.
void ApplyIdentity(const Poco::JSON::Object::Ptr& identity, PrinterModel* model) {
    // Built from the table itself, so a new row in kIdentityReads is accepted as a key without a
    // second list to update.
    std::set<std::string> allowed;
    for (const auto& read : kIdentityReads) {
        allowed.insert(read.key);
    }
    CheckKeys(identity, allowed, "identity.");
    for (const auto& read : kIdentityReads) {
        // An absent key leaves its replies as they were. A JSON null counts as present and is
        // refused by the type check below.
        if (!identity->has(read.key)) {
            continue;
        }
        std::string value;
        // The one numeric identity key. It is written back in decimal, so 3 and "0x3" both seed
        // the reply "3".
        if (std::string(read.key) == "model_id") {
            value = std::to_string(NumberFrom(identity->get(read.key), 0x7FFFFFFF, "identity.model_id"));
        } else {
            value = TextAt(identity, read.key, "identity.");
        }
        for (const char* command : read.commands) {
            if (command != nullptr) {
                model->replies[command] = value;
            }
        }
    }
}

// Goes from the coarse to the fine: raw bytes, then whole words, then extensions, then single
// flags. Each step writes over the result of the one before, so a flag wins over the same bit in
// "config" or "raw". Moving a step changes which key wins.
void ApplyStatus(const Poco::JSON::Object::Ptr& status, PrinterModel* model) {
    CheckKeys(status, {"raw", "config", "info", "warning", "error", "extensions", "flags"}, "status.");
    if (status->has("raw")) {
        std::string hex = TextAt(status, "raw", "status.");
        if (hex.size() != 64) {
            throw ProfileError("\"status.raw\" must be 64 hexadecimal digits (32 bytes), not " +
                               std::to_string(hex.size()));
        }
        std::array<uint8_t, 32> raw{};
        for (size_t i = 0; i < 32; ++i) {
            int high = HexDigit(hex[2 * i]);
            int low = HexDigit(hex[2 * i + 1]);
            if (high < 0 || low < 0) {
                throw ProfileError("\"status.raw\" holds a character that is not a hexadecimal digit");
            }
            // Two digits make a byte, high half first: "5A" gives 5 * 16 + 10 = 90.
            raw[i] = static_cast<uint8_t>(high * 16 + low);
        }
        // Reached once all 32 bytes have decoded, so a bad digit near the end leaves the status
        // bytes untouched.
        model->status.SetRawBytes(raw);
    }
    for (const auto& word : kWordKeys) {
        if (status->has(word.key)) {
            model->status.SetWordValue(word.word, static_cast<uint32_t>(NumberFrom(status->get(word.key), 0xFFFFFFFFu,
                                                                                   std::string("status.") + word.key)));
        }
    }
    if (status->has("extensions")) {
        if (!status->isArray("extensions")) {
            throw ProfileError("\"status.extensions\" must be an array");
        }
        Poco::JSON::Array::Ptr list = status->getArray("extensions");
        // Must come before the loop, which writes into an array of kMaxExtensions words.
        if (list->size() > StatusWords::kMaxExtensions) {
            throw ProfileError("\"status.extensions\" holds " + std::to_string(list->size()) +
                               " words; at most 4 are allowed");
        }
        uint32_t words[StatusWords::kMaxExtensions] = {0, 0, 0, 0};
        for (size_t i = 0; i < list->size(); ++i) {
            words[i] = static_cast<uint32_t>(NumberFrom(list->get(static_cast<unsigned>(i)), 0xFFFFFFFFu,
                                                        "status.extensions[" + std::to_string(i) + "]"));
        }
        // The count is passed along with the words, so an empty list sets zero extensions, whereas
        // leaving the key out changes nothing.
        model->status.SetExtensions(words, static_cast<int>(list->size()));
    }
    if (status->has("flags")) {
        Poco::JSON::Object::Ptr flags = ObjectAt(status, "flags", "status.");
        for (const auto& name : flags->getNames()) {
            const StatusFlag* flag = StatusFlags::Find(name);
            if (flag == nullptr) {
                throw ProfileError("unknown status flag \"status.flags." + name + "\" (known: " + StatusFlags::Names() +
                                   ")");
            }
            // The flag's bit number becomes a mask with one bit set: bit 5 gives 0x20. Flags are
            // applied one at a time, so those handled before an unknown name stay applied.
            model->status.SetBits(flag->word, 1u << flag->bit, BoolAt(flags, name, "status.flags."));
        }
    }
}

// Writes straight into model->discovery through a reference; fields whose keys are absent keep
// their values.
void ApplyDiscovery(const Poco::JSON::Object::Ptr& discovery, PrinterModel* model) {
    CheckKeys(discovery, {"version", "product_id", "product_name", "serial_number", "host_name", "ip", "dhcp", "oem"},
              "discovery.");
    DiscoveryIdentity& d = model->discovery;
    if (discovery->has("version")) {
        d.version = static_cast<int>(NumberFrom(discovery->get("version"), 2, "discovery.version"));
        // NumberFrom has an upper limit but no lower one, so zero needs its own test.
        if (d.version == 0) {
            throw ProfileError("\"discovery.version\" must be 1 or 2");
        }
    }
    if (discovery->has("product_id")) {
        d.productId = static_cast<uint16_t>(NumberFrom(discovery->get("product_id"), 0xFFFF, "discovery.product_id"));
    }
    // Pairs each key with a pointer to the field it fills, so the three texts share one loop and
    // one length limit.
    const struct {
        const char* key;
        std::string* text;
    } texts[] = {{"product_name", &d.productName}, {"serial_number", &d.serialNumber}, {"host_name", &d.hostName}};
    for (const auto& t : texts) {
        if (discovery->has(t.key)) {
            *t.text = TextAt(discovery, t.key, "discovery.");
            if (t.text->size() > 254) {
                throw ProfileError(std::string("\"discovery.") + t.key + "\" is longer than 254 bytes");
            }
        }
    }
    if (discovery->has("ip")) {
        const std::string ip = TextAt(discovery, "ip", "discovery.");
        unsigned a = 0, b = 0, c = 0, e = 0;
        char tail = 0;
        if (std::sscanf(ip.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &e, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
            e > 255) {
            throw ProfileError("\"discovery.ip\" is not an IPv4 address: \"" + ip + "\"");
        }
        const unsigned parts[4] = {a, b, c, e};
        for (int i = 0; i < 4; ++i) {
            d.ipAddress[i] = static_cast<uint8_t>(parts[i]);
        }
    }
    if (discovery->has("dhcp")) {
        d.dhcp = BoolAt(discovery, "dhcp", "discovery.");
    }
    if (discovery->has("oem")) {
        d.oem = static_cast<uint8_t>(NumberFrom(discovery->get("oem"), 255, "discovery.oem"));
    }
}

// The order decides conflicts. "replies" comes after "identity", so an explicit reply for "Rsn"
// replaces the one seeded from "serial". Likewise "session" is written to the status after the
// "status" section has been applied.
void ApplyObject(const Poco::JSON::Object::Ptr& root, PrinterModel* model) {
    CheckKeys(root, {"identity", "status", "session", "replies", "frames", "answer_delay_ms", "discovery"}, "");
    if (root->has("discovery")) {
        ApplyDiscovery(ObjectAt(root, "discovery", ""), model);
    }
    if (root->has("identity")) {
        ApplyIdentity(ObjectAt(root, "identity", ""), model);
    }
    if (root->has("status")) {
        ApplyStatus(ObjectAt(root, "status", ""), model);
    }
    if (root->has("session")) {
        model->status.SetSession(static_cast<uint16_t>(NumberFrom(root->get("session"), 0xFFFF, "session")));
    }
    if (root->has("replies")) {
        Poco::JSON::Object::Ptr replies = ObjectAt(root, "replies", "");
        for (const auto& command : replies->getNames()) {
            if (command.empty()) {
                throw ProfileError("\"replies\" holds an empty command");
            }
            // Adds the command or replaces its reply; commands that the profile does not name keep
            // theirs. An empty reply text is allowed, unlike an empty command.
            model->replies[command] = TextAt(replies, command, "replies.");
        }
    }
    if (root->has("frames")) {
        model->framesInReplies = BoolAt(root, "frames", "");
    }
    if (root->has("answer_delay_ms")) {
        // The limit of 600000 ms is ten minutes and fits an int.
        model->answerDelayMs = static_cast<int>(NumberFrom(root->get("answer_delay_ms"), 600000, "answer_delay_ms"));
    }
}

} // namespace

const char* Profile::DefaultText() {
    return kDefaultProfile;
}

bool Profile::Apply(const std::string& text, const std::string& origin, PrinterModel* model, std::string* error) {
    // The handlers below run from the specific to the general. Poco::Exception and ProfileError
    // both derive from std::exception, so that handler must stay last or it would take their
    // errors and their wording.
    try {
        Poco::JSON::Parser parser;
        Poco::Dynamic::Var parsed = parser.parse(text);
        // Valid JSON may also have an array at its top level, and extract would throw on such a
        // value. The check gives a clearer message and comes before the model is touched.
        if (parsed.type() != typeid(Poco::JSON::Object::Ptr)) {
            *error = origin + ": the profile must be a JSON object";
            return false;
        }
        ApplyObject(parsed.extract<Poco::JSON::Object::Ptr>(), model);
        return true;
    } catch (const ProfileError& e) {
        *error = origin + ": " + e.what();
    } catch (const Poco::Exception& e) {
        *error = origin + ": not valid JSON: " + e.displayText();
    } catch (const std::exception& e) {
        *error = origin + ": " + e.what();
    }
    return false;
}

bool Profile::ApplyFile(const std::string& path, PrinterModel* model, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot open the profile file";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The path doubles as the origin, so errors in the content name the file.
    return Apply(text.str(), path, model, error);
}

// Starts from a default-constructed PrinterModel. Whatever the built-in text does not mention,
// such as "discovery", keeps the values PrinterModel itself gives it.
PrinterModel Profile::DefaultModel() {
    PrinterModel model;
    std::string error;
    // The built-in text is tested; a failure here is a build fault.
    if (!Apply(kDefaultProfile, "built-in default profile", &model, &error)) {
        std::abort();
    }
    return model;
}

} // namespace kyvemu
