/*
 * Keeps one Log per name in a process-wide registry, each wrapping the Poco logger of that name. A
 * line passes the level check in log(), then the Poco logger, a formatting channel and a splitter,
 * which hands it to the file channels added by setFileOutput(). Root Logs make their own formatter
 * and splitter, while the others share those of the unnamed root, so a file opened on one of these
 * receives the lines of all that share the splitter.
 */
#include "Log.h"

#include "criticalsection/AutoCriticalSection.h"
#include "criticalsection/CriticalSection.h"
#include "platform/MachineRoot.h"

#include <Poco/File.h>
#include <Poco/Message.h>
#include <Poco/Path.h>
#include <Poco/PatternFormatter.h>

#include <map>
#include <memory>

namespace kyvcore {

const char* const Log::kPattern = "%q>%d/%m-%H:%M:%S:%i>%[logger]> %t (%U:%u)";
const char* const Log::kRotation = "30M";
const char* const Log::kPurgeCount = "10";
const char* const Log::kArchive = "timestamp";
const char* const Log::kTimes = "local";

namespace {

const char kLogFolder[] = "kyvern";
const char kDefaultFileName[] = "app";
const char kLoggerParameter[] = "logger";

// The registry: names to Logs, filled on first use, never emptied. The section is re-entrant because making
// a non-root Log asks for the root Log under the same lock.
struct Registry {
    criticalsection::CriticalSection lock;
    std::map<std::string, std::unique_ptr<Log>> logs;
};

Registry& registry() {
    static Registry* instance = new Registry(); // outlives every static destructor that may still log
    return *instance;
}

} // namespace

Log& Log::get(const std::string& name) {
    Registry& reg = registry();
    criticalsection::AutoCriticalSection guard(&reg.lock);
    auto found = reg.logs.find(name);
    if (found != reg.logs.end()) {
        return *found->second;
    }
    std::unique_ptr<Log> made(new Log(name));
    // The reference outlives the move below, because the map takes over the pointer and not the
    // object.
    Log& log = *made;
    reg.logs.emplace(name, std::move(made));
    return log;
}

Log::Log(const std::string& name) : name_(name), logger_(Poco::Logger::get(name)) {
    if (isRoot()) {
        splitter_ = new Poco::SplitterChannel();
        Poco::AutoPtr<Poco::PatternFormatter> formatter(new Poco::PatternFormatter(kPattern));
        formatter->setProperty("times", kTimes);
        formatting_ = new Poco::FormattingChannel(formatter, splitter_);
    } else {
        Log& root = get(std::string());
        splitter_ = root.splitter_;
        formatting_ = root.formatting_;
        // Copies the root's level at creation; later changes arrive through setLevel() on the
        // unnamed root.
        setLevel(root.level());
    }
    logger_.setChannel(formatting_);
}

Log::~Log() = default;

bool Log::isRoot() const {
    // A name such as "/web" is a root too, with a splitter and level apart from the unnamed one.
    return name_.empty() || name_[0] == '/';
}

int Log::level() const {
    return logger_.getLevel();
}

void Log::setLevel(int level) {
    logger_.setLevel(level);
    // Poco sets the level of this logger alone, so the unnamed root passes it on to the non-root
    // Logs, overwriting levels set on them before.
    if (!name_.empty()) {
        return;
    }
    Registry& reg = registry();
    criticalsection::AutoCriticalSection guard(&reg.lock);
    for (auto& entry : reg.logs) {
        if (!entry.second->isRoot()) {
            entry.second->logger_.setLevel(level);
        }
    }
}

std::string Log::filePath() const {
    if (!path_.empty()) {
        return path_;
    }
    std::string file;
    // Slashes are dropped, not replaced: "/a/b" gives ab.log, the same file as "ab".
    for (char c : name_) {
        if (c != '/') {
            file.push_back(c);
        }
    }
    if (file.empty()) {
        file = kDefaultFileName;
    }
    return platform::LogFolder() + "/" + kLogFolder + "/" + file + ".log";
}

void Log::setPath(const std::string& path) {
    path_ = path;
    // Passing the present state back makes an open channel move to the new path.
    setFileOutput(fileOutput());
}

void Log::setFileOutput(bool on) {
    // The old channel leaves the splitter first; otherwise a second call would send each line to
    // two channels.
    if (!fileChannel_.isNull()) {
        splitter_->removeChannel(fileChannel_);
        fileChannel_.reset();
    }
    if (!on) {
        return;
    }
    const std::string file = filePath();
    try {
        Poco::Path parent(file);
        parent.makeParent();
        Poco::File(parent).createDirectories();
    } catch (const std::exception&) {
        // A folder that cannot be made only loses the lines.
    }
    fileChannel_ = new Poco::FileChannel();
    fileChannel_->setProperty("path", file);
    fileChannel_->setProperty("rotation", kRotation);
    fileChannel_->setProperty("purgeCount", kPurgeCount);
    fileChannel_->setProperty("archive", kArchive);
    fileChannel_->setProperty("times", kTimes);
    splitter_->addChannel(fileChannel_);
}

void Log::log(int level, const std::string& file, int line, const std::string& text) {
    // Poco numbers severe levels lower: at level 6 (information) a debug line, 7, is dropped.
    if (logger_.getLevel() < level) {
        return;
    }
    try {
        const size_t slash = file.rfind('\\');
        const std::string source = slash == std::string::npos ? file : file.substr(slash + 1);
        // The message keeps the bare pointer to the text of source, which must therefore live
        // until logger_.log() returns.
        Poco::Message message(name_, text, static_cast<Poco::Message::Priority>(level), source.c_str(), line);
        // The %[logger] in kPattern prints this parameter.
        message.set(kLoggerParameter, name_);
        logger_.log(message);
    } catch (...) {
        // The line is lost; the program goes on.
    }
}

} // namespace kyvcore
