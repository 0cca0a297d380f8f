// The hosts of the stand-in PC, and the choice among them.
#include "platform/host/hosts.h"

#include <iterator>

namespace platform {

// Defined in the host's own file of this folder.
#ifdef __EMSCRIPTEN__
extern const Host web_host;
#else
extern const Host window_host, headless_host, record_host;
#endif

namespace {

#ifdef __EMSCRIPTEN__
// The WebAssembly build runs in a page and nowhere else.
const Host* const hosts[] = {&web_host};
#else
const Host* const hosts[] = {&window_host, &headless_host, &record_host};
#endif

const Host* running = nullptr;

}  // namespace

bool start_host(const Options& options, std::string* problem, int* failure_status) {
    for (const Host* host : hosts) {
        // A build with one host runs it whatever the options chose.
        if (host->backend != options.backend && std::size(hosts) > 1) continue;
        if (!host->start(options, problem)) {
            *failure_status = host->failure_status;
            return false;
        }
        running = host;
        return true;
    }
    *problem = "no host for these options in this build";
    *failure_status = 1;
    return false;
}

bool stop_host() {
    const Host* host = running;
    running = nullptr;
    return host == nullptr || host->stop();
}

}  // namespace platform
