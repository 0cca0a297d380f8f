// tests/support/files.h: the tests' files: a temporary directory of their own,
// whole files read back.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh, empty directory under the temporary directory, named after `stem`
// and this process, removed with everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& stem = "kelpo-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes `bytes` into the file `name` of the directory; returns its path.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

// A whole file, byte for byte; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);
