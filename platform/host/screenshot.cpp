// Screenshots of the window: the displayed picture as a PNG file.
#include "platform/host/screenshot.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/host/png_file.h"
#include "platform/system.h"

namespace platform {

void save_screenshot(const Screen& screen, bool square_pixels) {
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
    std::string path;
    for (int n = 1;; ++n) {
        // Appended piece by piece: GCC 12 misjudges the temporaries of a chain of +.
        path = "kelpo-";
        path += stamp;
        if (n > 1) {
            path += '-';
            path += std::to_string(n);
        }
        path += ".png";
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) && !ec) break;
        // A current directory that cannot be looked into: write_png says why.
        if (ec) break;
    }
    std::string problem;
    if (write_png(path, screen, square_pixels, &problem)) {
        std::error_code ec;
        std::filesystem::path where = std::filesystem::absolute(path, ec);
        std::fprintf(stderr, "%s: screenshot saved to %s\n", platform::program(),
                     (ec ? path : where.string()).c_str());
    } else {
        std::fprintf(stderr, "%s: no screenshot: %s\n", platform::program(), problem.c_str());
    }
}

}  // namespace platform
