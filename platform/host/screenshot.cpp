// Screenshots of the window: the displayed picture as a PNG file.
#include "platform/host/screenshot.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/host/png_file.h"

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
        if (!std::filesystem::exists(path)) break;
    }
    std::string problem;
    if (write_png(path, screen, square_pixels, &problem)) {
        std::fprintf(stderr, "demo: screenshot saved to %s\n",
                     std::filesystem::absolute(path).c_str());
    } else {
        std::fprintf(stderr, "demo: no screenshot: %s\n", problem.c_str());
    }
}

}  // namespace platform
