#pragma once
// The DriverBench command line.
//   DriverBench [-v] -e [-o optionFile] [-f destFilename] files...   encode pages into a job stream
//   DriverBench [-v] -d [-f patternName] [-j N] file                 decode a job stream into bitmaps; a file
//       that is the virtual printer's journal gives its last complete job stream, or the N-th (from 1)
//   DriverBench [-v] -filter [-o optionFile] [-m devmodeFile] [-f destFilename|-] sources...
//       the spooler's filter: sources are page bitmaps or page-job folders (their "page-*" files in name
//       order, each a bitmap, and their "devmode.bin"). The options are, each over the ones before: the option
//       file; the driver settings of the printer $KYVERN_PRINTER names (its "QLSettings" over the model's
//       defaults); the document settings in the private part of the device mode (-m, else $KYVERN_DEVMODE,
//       else the folder's); the device mode's duplex, resolution and card size (DriverSettings.h translates
//       the model's values). The device mode also gives the copy count and the orientation: a landscape page
//       is turned a quarter turn counter-clockwise onto the card's portrait page. The stream goes to standard
//       output unless -f names a file; messages go to standard error.
// Exit codes: 0 success, 1 arguments, 2 an input cannot be read or is refused, 3 processing a page or
// sending a card failed, 4 the end of the document could not be written, 5 the document could not start.
#include "infra/WriteFunction.h"

#include <ostream>
#include <string>
#include <vector>

namespace driverbench {

constexpr const char* kDevModeVariable = "KYVERN_DEVMODE";
constexpr const char* kPrinterVariable = "KYVERN_PRINTER";

class DriverBenchApp {
public:
    enum Code { kOk = 0, kArguments = 1, kInput = 2, kProcessing = 3, kEndDoc = 4, kStartDoc = 5 };

    // Usage and error texts go to out (filter mode: to err, standard output carrying the stream).
    DriverBenchApp(std::ostream& out, std::ostream& err);

    // args[0] is the program. Never throws.
    int run(const std::vector<std::string>& args);

private:
    int runCommandLine(const std::vector<std::string>& args);
    int runEncode(const std::vector<std::string>& args, size_t at);
    int runDecode(const std::vector<std::string>& args, size_t at);
    int runFilter(const std::vector<std::string>& args, size_t at);
    // Encodes the pages as one document through write; copies < 1 leaves the copy count at 1.
    int encode(const std::vector<char>* options, const std::vector<std::pair<std::string, std::string>>& overrides,
               const std::vector<std::string>& pages, const kyvgdi::WriteFunction& write, bool hasDevMode, int copies,
               std::ostream& messages, bool landscape = false);
    int usage(std::ostream& stream, const std::string& error, int code);

    std::ostream& out_;
    std::ostream& err_;
};

} // namespace driverbench
