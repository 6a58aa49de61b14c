// A filter program for the spooler's tests. Modes (first argument):
//   concat  writes "JOB <id> <pages> <devmode bytes>\n" and then every page file's bytes in name order
//   fail    writes a little and ends with exit code 3
//   hang    never ends (the spooler must stop it)
// The last argument is the job folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    std::string mode = argv[1];
    std::string folder = argv[argc - 1];
    if (mode == "hang") {
        for (;;) {
            ::pause();
        }
    }
    if (mode == "fail") {
        std::fputs("partial", stdout);
        return 3;
    }
    std::vector<std::string> pages;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (struct dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name.compare(0, 5, "page-") == 0) {
                pages.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(pages.begin(), pages.end());
    std::ifstream devmode(std::getenv("KYVERN_DEVMODE") != nullptr ? std::getenv("KYVERN_DEVMODE") : "",
                          std::ios::binary);
    std::string devmodeBytes((std::istreambuf_iterator<char>(devmode)), std::istreambuf_iterator<char>());
    const char* job = std::getenv("KYVERN_JOB_ID");
    std::printf("JOB %s %zu %zu\n", job != nullptr ? job : "?", pages.size(), devmodeBytes.size());
    for (const std::string& page : pages) {
        std::ifstream in(folder + "/" + page, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }
    return 0;
}
