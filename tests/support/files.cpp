// Temporary directories and whole files for the tests.
#include "tests/support/files.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& stem) {
    // The serial keeps two directories of one process apart; the process id,
    // tests that run side by side.
    static int serial = 0;
    path_ = fs::temp_directory_path() /
            (stem + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const fs::path p = path_ / name;
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
