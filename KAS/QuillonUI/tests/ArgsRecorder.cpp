// Test helper standing in for the programs the window starts: writes its program name and arguments, each
// followed by a NUL byte, to the file KYV_RECORD_FILE names (a temporary name renamed at the end, so the
// record appears whole), then exits with 0, or with the number KYV_RECORD_EXIT gives.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* file = std::getenv("KYV_RECORD_FILE");
    if (file == nullptr) {
        return 2;
    }
    const std::string temporary = std::string(file) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary);
        for (int i = 0; i < argc; ++i) {
            out << argv[i] << '\0';
        }
    }
    if (std::rename(temporary.c_str(), file) != 0) {
        return 2;
    }
    const char* exitCode = std::getenv("KYV_RECORD_EXIT");
    return exitCode != nullptr ? std::atoi(exitCode) : 0;
}
