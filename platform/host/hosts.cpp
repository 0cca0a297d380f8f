// The hosts of the stand-in PC, and the choice among them.
#include "platform/host/hosts.h"

namespace platform {

// Defined in the host's own file of this folder.
extern const Host window_host, headless_host, record_host;

namespace {

const Host* const hosts[] = {&window_host, &headless_host, &record_host};

const Host* running = nullptr;

}  // namespace

bool start_host(const Options& options, std::string* problem, int* failure_status) {
    for (const Host* host : hosts) {
        if (host->backend != options.backend) continue;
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
