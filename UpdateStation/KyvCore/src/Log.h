#pragma once
// The library's named loggers, built on POCO's logging. One Log a name, registered on first use and kept until
// the program ends. A Log is a root when its name is empty or begins with "/"; every other Log shares the
// root's (empty name's) channels, so all their lines go through the root's formatter into the root's
// splitter, and from there into the file channel once a file is set. Nothing is written anywhere until then.
//
// Line: "%q>%d/%m-%H:%M:%S:%i>%[logger]> %t (%U:%u)" in local time. File: rotated at 30 megabytes, 10
// archives named by time.
//
// Thread safety: get and log may be called from any thread. The configuration calls (setLevel, setPath,
// setFileOutput) are meant for program start, while no other thread logs.
#include <Poco/AutoPtr.h>
#include <Poco/FileChannel.h>
#include <Poco/FormattingChannel.h>
#include <Poco/Logger.h>
#include <Poco/SplitterChannel.h>

#include <string>

namespace kyvcore {

class Log {
public:
    // The line pattern and the file channel's properties.
    static const char* const kPattern;
    static const char* const kRotation;
    static const char* const kPurgeCount;
    static const char* const kArchive;
    static const char* const kTimes;

    // The Log of that name, created and registered on first use. Never fails; the reference stays valid
    // until the program ends.
    static Log& get(const std::string& name);

    virtual ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    const std::string& name() const { return name_; }
    bool isRoot() const;
    // POCO priorities: 1 fatal ... 8 trace; a Log writes the messages of its level and lower.
    int level() const;
    // Sets this Log's level; on the root Log (empty name) also that of every registered non-root Log.
    void setLevel(int level);

    // The file given by setPath, or <root>/log/kyvern/<name without '/', or "app">.log.
    std::string filePath() const;
    // Keeps path and applies setFileOutput again (on when a file channel exists now).
    void setPath(const std::string& path);
    // Removes the file channel, if any; when on, creates the file's folders (failures ignored) and adds a new
    // file channel writing filePath(). The file is opened with the first line.
    void setFileOutput(bool on);
    bool fileOutput() const { return !fileChannel_.isNull(); }

    // Writes one line unless level is above the Log's level. file is cut after its last '\'. Never throws:
    // a line that cannot be written is lost.
    void log(int level, const std::string& file, int line, const std::string& text);

private:
    explicit Log(const std::string& name);

    std::string name_;
    Poco::Logger& logger_;
    Poco::AutoPtr<Poco::SplitterChannel> splitter_;
    Poco::AutoPtr<Poco::FormattingChannel> formatting_;
    Poco::AutoPtr<Poco::FileChannel> fileChannel_;
    std::string path_;
};

} // namespace kyvcore
