/*
 * Works out where a text log goes, hooks a file channel to a named POCO logger and writes
 * formatted lines through it. OpenPrintLog attaches the channel and WritePrintLogArgs finds the
 * logger again by the same name, so POCO's logger registry is the only state they share. A failed
 * open is returned as false with a reason, while a failed write just loses its line.
 */
#include "Logger/PrintLog.h"

#include "Utility/ModuleDirectory.h"
#include "Utility/TextUtility.h"
#include "platform/Path.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileChannel.h>
#include <Poco/FormattingChannel.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/PatternFormatter.h>

namespace utility {

std::string PrintLogFolder(const PrintLogOptions& options) {
    // Only the exact text "true" selects the program folder; "True", "1" or an empty text leave
    // outputDir as it stands.
    if (options.relativeOutputDir == "true") {
        return platform::NormalizePath(ToNarrowString(GetModuleDirectory()) + "/" + options.outputDir);
    }
    return platform::NormalizePath(options.outputDir);
}

std::string PrintLogPath(const PrintLogOptions& options) {
    return platform::NormalizePath(PrintLogFolder(options) + "/" + options.fileName);
}

bool OpenPrintLog(const PrintLogOptions& options, std::string* reason) {
    try {
        Poco::File folder(PrintLogFolder(options));
        if (!folder.exists()) {
            folder.createDirectories();
        }
        Poco::AutoPtr<Poco::FileChannel> file(new Poco::FileChannel(PrintLogPath(options)));
        // A rotation text POCO cannot parse throws here, before the logger has been touched.
        file->setProperty(Poco::FileChannel::PROP_ROTATION, options.rotation);
        file->setProperty(Poco::FileChannel::PROP_COMPRESS, options.compression);
        file->setProperty(Poco::FileChannel::PROP_ARCHIVE, "timestamp");
        file->setProperty(Poco::FileChannel::PROP_PURGEAGE, options.purgeAge);
        Poco::AutoPtr<Poco::PatternFormatter> formatter(new Poco::PatternFormatter(kPrintLogPattern));
        formatter->setProperty(Poco::PatternFormatter::PROP_TIMES, "local");
        Poco::AutoPtr<Poco::FormattingChannel> channel(new Poco::FormattingChannel(formatter, file));
        // Opening now makes a file that cannot be written fail here, where it is reported, not at the first line.
        channel->open();
        Poco::Logger& logger = Poco::Logger::get(kPrintLoggerName);
        // The logger takes its own reference, so the channel, formatter and file outlive the local
        // AutoPtr objects.
        logger.setChannel(channel);
        logger.setLevel(Poco::Message::PRIO_INFORMATION);
    } catch (const Poco::Exception& e) {
        // Poco::Exception derives from std::exception, so its handler has to come first;
        // displayText also gives the message text.
        if (reason != nullptr) {
            *reason = e.displayText();
        }
        return false;
    } catch (const std::exception& e) {
        if (reason != nullptr) {
            *reason = e.what();
        }
        return false;
    }
    return true;
}

void WritePrintLogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
    try {
        // Unlike get, has returns null for an unknown name and does not create the logger.
        Poco::Logger* logger = Poco::Logger::has(kPrintLoggerName);
        if (logger == nullptr || logger->getChannel() == nullptr) {
            return;
        }
        std::u16string message = format == nullptr ? std::u16string() : platform::WinFormatArgsW(format, args, count);
        // 2047 units pass unchanged; at 2048 the text is emptied, but a line is still written.
        if (message.size() > kMaxPrintLogMessage) {
            message.clear();
        }
        logger->information(ToNarrowString(message));
    } catch (...) {
        // A file that cannot be written loses the line; the print log never fails its caller.
    }
}

} // namespace utility
