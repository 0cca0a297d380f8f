// scene/io/in_directory.h: loading and saving a scene file from inside its own
// directory.
//
// The engine chooses a file's format by the text after the first "." of the
// name it is given, so a path whose directories hold dots of their own would
// choose wrongly. Callers therefore give the engine the file's name relative to
// its directory while that directory is the current one.
#pragma once
#include <string>

class InDirectory {
public:
    // Makes `dir` the current directory.
    explicit InDirectory(const std::string& dir);
    // Back to the directory that was current, unless leave() did that already.
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

    // Whether `dir` is the current directory now.
    bool entered() const { return entered_; }
    // Why it is not: the errno of the failed call, and whether the failed call was
    // entering `dir` (false: the current directory could not be kept to return to).
    int error() const { return error_; }
    bool failed_to_enter() const { return failed_to_enter_; }

    // Back to the directory that was current; false (errno set) when that fails.
    bool leave();

private:
    int previous_ = -1;
    bool entered_ = false;
    bool failed_to_enter_ = false;
    int error_ = 0;
};
