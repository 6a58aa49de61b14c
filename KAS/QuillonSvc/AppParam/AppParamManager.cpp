/*
 * Builds the service's parameter record from a settings map and the registry, then hands it out by
 * copy. Initialize drives three stages on the shared param_: the single settings, the numbered
 * driver entries, and the registry numbers. The registry stage has to follow the first one,
 * because the path it opens is itself a setting. Small helpers at the top decide what an absent,
 * empty or oversized value does to a field, and a field whose key is absent keeps its default.
 */
#include "AppParam/AppParamManager.h"

#include "AppParam/AppParamKeys.h"
#include "Logger/LogLevel.h"
#include "Utility/ModuleDirectory.h"
#include "Utility/RegistryUtility.h"
#include "Utility/TextUtility.h"
#include "platform/Path.h"

namespace quillon {

namespace {

// The value of key when present and set (not the empty-value marker), else null.
const std::u16string* SetValue(const utility::DataMapW& settings, const char16_t* key) {
    // The returned pointer refers to the entry inside the map, so it may be used only while the
    // map keeps that entry.
    auto it = settings.find(key);
    if (it == settings.end() || it->second == kValueNotSet) {
        return nullptr;
    }
    return &it->second;
}

// Copies into a wide field of a fixed buffer of capacity units (terminator included): a value that does not
// fit leaves the field empty, as a failed bounded copy does.
void CopyBounded(const utility::DataMapW& settings, const char16_t* key, size_t capacity, std::u16string* field) {
    // With a capacity of 260, a value of 259 units is copied whole, while one of 260 empties the
    // field and so drops the default too. An absent key or the empty-value marker keeps the
    // default.
    const std::u16string* value = SetValue(settings, key);
    if (value == nullptr) {
        return;
    }
    *field = value->size() < capacity ? *value : std::u16string();
}

// Converts the value to UTF-8 without any length limit; an absent key or the empty-value marker
// leaves the field as it was.
void CopyNarrow(const utility::DataMapW& settings, const char16_t* key, std::string* field) {
    const std::u16string* value = SetValue(settings, key);
    if (value != nullptr) {
        *field = utility::ToNarrowString(*value);
    }
}

// "true" when the value is "1", otherwise "false"; unchanged when the key is absent or not set.
void CopyTrueFalse(const utility::DataMapW& settings, const char16_t* key, std::string* field) {
    // Only the exact text "1" counts: "true" or " 1" in the settings gives "false".
    const std::u16string* value = SetValue(settings, key);
    if (value != nullptr) {
        *field = *value == u"1" ? "true" : "false";
    }
}

// 1 when the value is "1", otherwise 0, whenever the key is present (an empty value included).
void CopyFlag(const utility::DataMapW& settings, const char16_t* key, int32_t* field) {
    // The map is searched directly, not through SetValue, so that the empty-value marker reaches
    // the comparison and turns the flag to 0 instead of keeping its default.
    auto it = settings.find(key);
    if (it != settings.end()) {
        *field = it->second == u"1" ? 1 : 0;
    }
}

// A driver key with n appended; absent (or not set) keys give "".
std::u16string DriverValue(const utility::DataMapW& settings, const char16_t* key, int32_t n) {
    // For key "Driver_Name_" and n = 2 the lookup is "Driver_Name_2". The joined key is a
    // temporary that ends with this statement, which is harmless because SetValue points at the
    // map's value and not at the key.
    const std::u16string* value = SetValue(settings, (std::u16string(key) + utility::DecimalText(n)).c_str());
    return value == nullptr ? std::u16string() : *value;
}

// The program folder followed by parts of the settings file, which may use "\" or "/": joined with "/".
std::u16string ProgramPath(const std::u16string& relative) {
    // The join is done in narrow text because NormalizePath is given a narrow string; the result
    // goes back to UTF-16 for the record's maps.
    std::string joined =
        utility::ToNarrowString(utility::GetModuleDirectory()) + "/" + utility::ToNarrowString(relative);
    return utility::ToWideString(platform::NormalizePath(joined));
}

// Whether the text holds a decimal integer as ParseDecimal reads one (white space, a sign, then a digit).
bool HasDigits(const std::u16string& text) {
    // Traced: " -5" skips the space and the sign and finds "5", so true; "+" alone moves past its
    // end, so false; a text of white space only gives npos, so false.
    size_t at = text.find_first_not_of(u" \t\n\v\f\r");
    if (at != std::u16string::npos && (text[at] == u'+' || text[at] == u'-')) {
        ++at;
    }
    return at != std::u16string::npos && at < text.size() && text[at] >= u'0' && text[at] <= u'9';
}

// CopyBounded compares with a strict less-than, so these count the terminator; the limits stated
// with the fields of AppParam have to change along with them.
constexpr size_t kEnMessagePathCapacity = 260;
constexpr size_t kAppRegPathCapacity = 260;
constexpr size_t kAppUniqueIDCapacity = 256;

} // namespace

// The logger is kept as a plain pointer and used again in the destructor, so a non-null one must
// outlive this object.
AppParamManager::AppParamManager(ILogger* logger) : logger_(logger) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppParamManager] [Creating] {%s}", kLevelInfo,
                     u"quillon::AppParamManager::AppParamManager");
    }
}

AppParamManager::~AppParamManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppParamManager] [Destructing] {%s}", kLevelInfo,
                     u"quillon::AppParamManager::~AppParamManager");
    }
}

bool AppParamManager::Initialize(const utility::DataMapW& settings) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppParamManager] [Initializing] {%s}", kLevelInfo,
                     u"quillon::AppParamManager::Initialize");
    }
    // A second call returns here before touching param_, which is what lets the getters copy the
    // record without a lock.
    if (initialized_ != 0) {
        return true;
    }
    // Must come before ReadRegistryValues, which opens the key named by param_.AppRegPath; the
    // other way round a path given in the settings would be ignored.
    ReadSettingsFile(settings);
    ReadDrivers(settings);
    CopyNarrow(settings, kKeyConnectorsDescription, &param_.ConnectorsDescription);
    CopyNarrow(settings, kKeySelectWriterDescription, &param_.SelectWriterDescription);
    CopyNarrow(settings, kKeySelectReaderDescription, &param_.SelectReaderDescription);
    ReadRegistryValues();
    // Set only after each stage has run, so an exception on the way leaves the record marked as
    // not filled.
    initialized_ = 1;
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppParamManager] [Initializing] [pass] {%s}", kLevelInfo,
                     u"quillon::AppParamManager::Initialize");
    }
    return true;
}

AppParam AppParamManager::GetAppParam() const {
    return param_;
}

AppTuning AppParamManager::GetTuning() const {
    // Returning the record as its base type copies the numbers alone, so a polling loop does not
    // pay for the strings and maps.
    return param_;
}

void AppParamManager::ReadSettingsFile(const utility::DataMapW& settings) {
    CopyBounded(settings, kKeyEnMessagePath, kEnMessagePathCapacity, &param_.EnMessagePath);
    CopyBounded(settings, kKeyAppRegPath, kAppRegPathCapacity, &param_.AppRegPath);
    CopyBounded(settings, kKeyAppUniqueID, kAppUniqueIDCapacity, &param_.AppUniqueID);
    CopyNarrow(settings, kKeySetupRegPath, &param_.SetupRegPath);
    CopyNarrow(settings, kKeyPrintLogFilename, &param_.PrintLogFilename);
    CopyTrueFalse(settings, kKeyPrintLogIsRelativeOutputdir, &param_.PrintLogIsRelativeOutputdir);
    CopyNarrow(settings, kKeyPrintLogOutputdir, &param_.PrintLogOutputdir);
    CopyNarrow(settings, kKeyPrintLogRotation, &param_.PrintLogRotation);
    CopyTrueFalse(settings, kKeyPrintLogCompression, &param_.PrintLogCompression);
    CopyNarrow(settings, kKeyPrintLogPurgeAge, &param_.PrintLogPurgeAge);
    CopyNarrow(settings, kKeySWCheckURL, &param_.SWCheckURL);
    CopyNarrow(settings, kKeySWTarget, &param_.SWTarget);
    CopyFlag(settings, kKeyCheckForSWUpdateSvc, &param_.CheckForSWUpdateSvc);
    CopyFlag(settings, kKeyCheckForSWUpdateSvcDefState, &param_.CheckForSWUpdateSvcDefState);
}

void AppParamManager::ReadDrivers(const utility::DataMapW& settings) {
    // Found without SetValue so that an empty count is seen as present and gets the refusal
    // warning below, whereas an absent key returns silently.
    auto it = settings.find(kKeyNbDriver);
    if (it == settings.end()) {
        return;
    }
    int32_t count = utility::ParseDecimal(it->second);
    // A count that is no number, or below 0, leaves the service without a driver to supervise: said once.
    const char16_t* refusal = nullptr;
    // A result of 0 is ambiguous, so the text decides: "0" holds a digit and is accepted silently,
    // "abc" holds none and is refused.
    if (count == 0 && !HasDigits(it->second)) {
        refusal = u"not a number";
    } else if (count < 0) {
        refusal = u"below 0";
    }
    if (refusal != nullptr && logger_ != nullptr) {
        // The empty-value marker is a line break and a tab, so it is shown as an empty text to
        // keep the log entry on one line.
        const std::u16string shown = it->second == kValueNotSet ? std::u16string() : it->second;
        logger_->Log(u"[%s] [AppParamManager] [Initializing] [NbDriver \"%s\" refused: %s; no printer driver is "
                     u"supervised] {%s}",
                     kLevelWarning, shown, refusal, u"quillon::AppParamManager::Initialize");
    }
    // A negative count goes past this test: -2 is stored in NbDriver as it is, DriverTypes is
    // emptied and the loop below runs no turn.
    if (count == 0) {
        return;
    }
    param_.NbDriver = count;
    param_.DriverTypes.clear();
    // Driver keys are numbered from 1, so a count of 2 reads the suffixes 1 and 2. A gap in the
    // numbering does not stop the loop; its missing texts are read as "".
    for (int32_t n = 1; n <= count; ++n) {
        std::u16string name = DriverValue(settings, kKeyDriverName, n);
        int32_t type = utility::ParseDecimal(DriverValue(settings, kKeyDriverType, n));
        std::u16string modelPath = DriverValue(settings, kKeyDriverModelPath, n);
        std::u16string modelFileName = DriverValue(settings, kKeyDriverModelFileName, n);
        std::u16string ribbonFileName = DriverValue(settings, kKeyDriverRibbonFileName, n);
        // Entries are assigned, not inserted, so a repeated name takes the later type, and two
        // drivers of the same type share the paths and model name of the later one. With model
        // path "Models\", model "M1" and ribbon file "r.xml", the ribbon path ends in
        // "Models/M1/r.xml".
        param_.DriverTypes[name] = type;
        // ModelPath and ModelFileName are joined without a separator: ModelPath carries its own.
        param_.RibbonFilePaths[type] = ProgramPath(modelPath + modelFileName + u"/" + ribbonFileName);
        param_.ModelPaths[type] = ProgramPath(modelPath);
        param_.ModelFileNames[type] = modelFileName;
    }
}

void AppParamManager::ReadRegistryValues() {
    struct Tuning {
        const char16_t* name;
        int32_t* field;
    };
    // Each entry pairs a value name with the address of its field in param_, so a new tuning value
    // needs a field, a name constant and one entry here.
    const Tuning values[] = {
        {kRegSRMMTVP, &param_.SRMMTVP},         {kRegSRMMTVFR1, &param_.SRMMTVFR1},
        {kRegSRMMTVFR2, &param_.SRMMTVFR2},     {kRegSRMMTVFR1NS, &param_.SRMMTVFR1NS},
        {kRegSRMMTVFR2NS, &param_.SRMMTVFR2NS}, {kRegSMTVP, &param_.SMTVP},
        {kRegSMCVSB, &param_.SMCVSB},           {kRegSMTVPCPSS, &param_.SMTVPCPSS},
        {kRegSMTVPCPSE, &param_.SMTVPCPSE},     {kRegSMCVSPRL, &param_.SMCVSPRL},
        {kRegSMCVSPFNE, &param_.SMCVSPFNE},     {kRegSMCVSPLL, &param_.SMCVSPLL},
        {kRegSMCVSPPS, &param_.SMCVSPPS},
    };
    for (const Tuning& value : values) {
        utility::RegistryKey key;
        // The key is opened anew for each value; when it cannot be opened, the field keeps its
        // default and Initialize still succeeds.
        if (utility::OpenRegistryKey(platform::registry::Root::LocalMachine, param_.AppRegPath, &key)) {
            utility::ReadRegistryDword(key, value.name, value.field);
        }
    }
}

} // namespace quillon
