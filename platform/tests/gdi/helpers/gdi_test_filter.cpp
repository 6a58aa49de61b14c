// A filter program for the drawing tests: writes the first page image of the job folder (its last argument)
// to standard output unchanged. Exit code 1 when the folder holds no "page-0001.bmp".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    std::ifstream in(std::string(argv[argc - 1]) + "/page-0001.bmp", std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "no page-0001.bmp in %s\n", argv[argc - 1]);
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}
