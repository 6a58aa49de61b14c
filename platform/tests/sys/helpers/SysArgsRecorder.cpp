// Test helper: writes its arguments (after the program name), each followed by a NUL byte, and its working
// folder to the file named by KYV_RECORD_FILE, then exits with the code in KYV_RECORD_EXIT (default 0).
// The record appears at once (written to a temporary name, then renamed), so a test can wait for the file.
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* file = std::getenv("KYV_RECORD_FILE");
    if (file == nullptr) {
        return 2;
    }
    std::string temporary = std::string(file) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary);
        char cwd[PATH_MAX] = {};
        if (::getcwd(cwd, sizeof(cwd)) == nullptr) {
            cwd[0] = '\0';
        }
        out << cwd << '\n';
        for (int i = 1; i < argc; ++i) {
            out << argv[i] << '\0';
        }
    }
    if (std::rename(temporary.c_str(), file) != 0) {
        return 2;
    }
    const char* code = std::getenv("KYV_RECORD_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
