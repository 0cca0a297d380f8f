// Runs the built show as a user would and finds events in what it traced.
#include "demo_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

// Handed to posix_spawn, so a variable that a test sets with setenv, such as PATH, reaches the
// program it starts.
extern char** environ;

namespace fs = std::filesystem;

fs::path build_data_dir() { return fs::path(KELPO_DEMO_PATH).parent_path(); }

// The TEXTURE directory must exist, or fs::copy throws. The other two files are skipped when the
// build has none.
void copy_show_data(const fs::path& dir) {
    fs::path from = build_data_dir();
    fs::copy(from / "TEXTURE", dir / "TEXTURE", fs::copy_options::recursive);
    for (const char* name : {"demo.s3m", "1.3ds"}) {
        if (fs::exists(from / name)) fs::copy_file(from / name, dir / name);
    }
}

DemoRun run_demo(const std::vector<std::string>& args, const fs::path& cwd, int interrupt_after_ms,
                 const fs::path& program) {
    TempDir io("demo-run-io");
    // Files rather than pipes take the output, so the child cannot block on a full pipe while this
    // process sleeps or waits.
    fs::path out = io.path() / "out", err = io.path() / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of `all`, which must not change until the spawn is done.
    // The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    DemoRun run;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Nothing was started, so there is no pid to wait for and the status stays at -1.
    if (spawned != 0) return run;
    if (interrupt_after_ms >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(interrupt_after_ms));
        // Even if the show has already ended, its pid stays taken until waitpid, so the signal
        // cannot hit another process.
        kill(pid, SIGINT);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_file(out);
    run.err = read_file(err);
    return run;
}

static bool is_event(const TraceEvent& e, const std::string& event) {
    return e.event == event || e.event.rfind(event + " ", 0) == 0;
}

size_t find_event(const std::vector<TraceEvent>& trace, const std::string& event, size_t from) {
    // A start at or beyond the end finds nothing and gives the trace's size, so searches can be
    // chained without a check after each.
    for (size_t i = from; i < trace.size(); ++i)
        if (is_event(trace[i], event)) return i;
    return trace.size();
}

int count_events(const std::vector<TraceEvent>& trace, const std::string& event, size_t from,
                 size_t to) {
    int n = 0;
    // An end beyond the trace is allowed and simply stops at the last event.
    for (size_t i = from; i < to && i < trace.size(); ++i) n += is_event(trace[i], event);
    return n;
}
