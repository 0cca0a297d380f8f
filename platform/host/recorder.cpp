// Feeds the display and the sound to an ffmpeg child process that writes the --record file.
#include "platform/host/recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "fileio/atomic_file.h"
#include "platform/audio.h"
#include "platform/audio_pcm.h"
#include "platform/clock.h"
#include "platform/host/hosts.h"
#include "platform/machine.h"
#include "platform/picture.h"
#include "platform/screen_rect.h"
#include "platform/system.h"
#include "platform/vga.h"

extern char** environ;

namespace platform {

namespace {

// Whether two descriptors write to the same place: both to a terminal, or to
// one file or pipe.
bool same_destination(int a, int b) {
    if (::isatty(a) && ::isatty(b)) return true;
    struct stat sa, sb;
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// One input of ffmpeg: the bytes queue up here and a thread writes them into
// the pipe. With `limit` the producer waits while that many bytes are queued.
class PipeWriter {
public:
    PipeWriter(int fd, size_t limit) : fd_(fd), limit_(limit), thread_([this] { run(); }) {}

    // Queues the bytes, waiting while the queue is full. `given_up` is asked
    // every tenth of a second of waiting, with the seconds waited: true drops the
    // bytes (the encoder is gone or refuses). A close request from a signal
    // queues them beyond the limit instead, so that the show gets to answer it.
    template <typename GivenUp>
    void push(const uint8_t* data, size_t size, GivenUp given_up) {
        std::unique_lock lock(mutex_);
        for (int tenths = 0; !failed_ && limit_ != 0 && queued_ >= limit_; ++tenths) {
            if (room_.wait_for(lock, std::chrono::milliseconds(100)) != std::cv_status::timeout)
                continue;
            if (machine::signal_pending()) break;
            lock.unlock();
            const bool gone = given_up(tenths / 10.0);
            lock.lock();
            if (gone) failed_ = true;
        }
        if (failed_) return;
        queue_.emplace_back(data, data + size);
        queued_ += size;
        work_.notify_one();
    }

    bool failed() {
        std::lock_guard lock(mutex_);
        return failed_;
    }

    // Drops what is queued and what comes: the encoder is gone.
    void stop() {
        std::lock_guard lock(mutex_);
        failed_ = true;
        room_.notify_all();
    }

    // Writes what is queued, closes the pipe and ends the thread. `give_up` is
    // asked every tenth of a second while the encoder does not take it all;
    // true ends its writes (the caller stops the encoder, so that they fail).
    template <typename GiveUp>
    void finish(GiveUp give_up) {
        std::unique_lock lock(mutex_);
        closing_ = true;
        work_.notify_one();
        while (!done_) {
            if (room_.wait_for(lock, std::chrono::milliseconds(100)) == std::cv_status::timeout) {
                lock.unlock();
                give_up();
                lock.lock();
            }
        }
        lock.unlock();
        thread_.join();
        ::close(fd_);
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return !queue_.empty() || closing_; });
            if (queue_.empty()) {
                done_ = true;
                room_.notify_all();
                return;
            }
            std::vector<uint8_t> chunk = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            bool ok = write_all(chunk);
            lock.lock();
            queued_ -= chunk.size();
            // ffmpeg is gone: what follows is dropped, finish() reports it.
            if (!ok) failed_ = true;
            if (failed_) {
                for (const auto& dropped : queue_) queued_ -= dropped.size();
                queue_.clear();
            }
            room_.notify_all();
        }
    }

    bool write_all(const std::vector<uint8_t>& chunk) {
        size_t done = 0;
        while (done < chunk.size()) {
            ssize_t n = ::write(fd_, chunk.data() + done, chunk.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    int fd_;
    size_t limit_;
    std::mutex mutex_;
    std::condition_variable work_, room_;
    std::deque<std::vector<uint8_t>> queue_;
    size_t queued_ = 0;
    bool closing_ = false;
    bool done_ = false;
    bool failed_ = false;
    std::thread thread_;
};

// Reads what ffmpeg says on its standard error, passes it on to ours as it
// comes and keeps its first line: the encoder's message for our own. Its end
// means ffmpeg has ended (or closed its standard error, which it does only
// then).
class EncoderWatch {
public:
    explicit EncoderWatch(int fd) : fd_(fd), thread_([this] { run(); }) {}
    ~EncoderWatch() {
        thread_.join();
        ::close(fd_);
    }

    bool said_something() const { return said_.load(); }
    bool ended() const { return ended_.load(); }
    // Once said_something(): the first line it said.
    std::string message() {
        std::lock_guard lock(mutex_);
        return first_line_;
    }

private:
    void run() {
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            (void)!::write(2, buf, size_t(n));
            std::lock_guard lock(mutex_);
            if (!line_done_) {
                for (ssize_t i = 0; i < n && !line_done_; ++i) {
                    if (buf[i] == '\n')
                        line_done_ = !first_line_.empty();
                    else if (first_line_.size() < 300 && buf[i] != '\r')
                        first_line_ += buf[i];
                }
                // Trailing " -- " and the like of a message cut in two.
                while (!first_line_.empty() &&
                       (first_line_.back() == ' ' || first_line_.back() == '-'))
                    first_line_.pop_back();
                if (!first_line_.empty()) said_ = true;
            }
        }
        ended_ = true;
    }

    int fd_;
    std::mutex mutex_;
    std::string first_line_;
    bool line_done_ = false;
    std::atomic<bool> said_{false}, ended_{false};
    std::thread thread_;
};

std::string incomplete_name(const std::string& file) {
    size_t slash = file.find_last_of('/');
    size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return file + ".incomplete";
    return file.substr(0, dot) + ".incomplete" + file.substr(dot);
}

// What becomes of the file of a failed recording: what ffmpeg wrote is kept as
// NAME.incomplete.EXT beside the target; nothing, or a stream's, is dropped.
// Says which.
std::string put_aside_incomplete(fileio::AtomicFile& out) {
    struct stat st;
    const std::string temp = out.temp_path();
    if (temp.empty() || ::stat(temp.c_str(), &st) != 0 || st.st_size == 0) {
        out.discard();
        return "nothing was written";
    }
    if (out.streaming()) {
        out.discard();
        return "what was written was dropped";
    }
    const std::string aside = incomplete_name(out.target_path());
    if (::rename(temp.c_str(), aside.c_str()) == 0) {
        out.discard();
        return "what was written is kept as " + aside;
    }
    out.discard();
    return "the incomplete file was removed";
}

class Recording : public machine::Sink {
public:
    Recording(std::string file, std::unique_ptr<fileio::AtomicFile> out, pid_t child, int video_fd,
              int audio_fd, int messages_fd)
        : file_(std::move(file)),
          out_(std::move(out)),
          child_(child),
          watch_(messages_fd),
          video_(video_fd, size_t{32} * 3 * vga::frame_width() * vga::frame_height()),
          audio_(audio_fd, 0),
          progress_(::isatty(2)) {}

    void refresh(int64_t, int64_t time) override {
        // An encoder that stopped or refused ends the program at once, with its
        // message, rather than after every frame is drawn for nothing.
        if (encoder_failed()) end_now();
        capture_screen(screen_);
        to_picture(screen_, picture_);
        video_.push(picture_.data(), picture_.size(), [this](double waited) {
            // ffmpeg that said something and takes nothing for a second has
            // refused (a full disk at the header, say): it may never end.
            return watch_.ended() || (watch_.said_something() && waited >= 1.0);
        });
        if (encoder_failed()) end_now();
        shown_until_ = time + refresh_time(1);
        show_progress();
    }

    void mode_changed(int mode) override {
        graphics_ = mode == 0x13;
        if (!graphics_) clear_progress();
    }

    void samples(const int16_t* data, int frames) {
        audio_.push(reinterpret_cast<const uint8_t*>(data), sizeof(int16_t) * 2 * frames,
                    [](double) { return false; });
    }

    bool finish() {
        clear_progress();
        // ffmpeg takes the rest and ends the file; one that refused, or a signal
        // while it does not, ends it instead: no endless wait.
        auto give_up = [this] {
            if (machine::signal_pending() || (watch_.said_something() && !watch_.ended()))
                stop_encoder();
        };
        if (encoder_failed()) stop_encoder();
        video_.finish(give_up);
        audio_.finish(give_up);
        int status = 0;
        for (;;) {
            pid_t done = ::waitpid(child_, &status, WNOHANG);
            if (done == child_ || (done < 0 && errno != EINTR)) break;
            if (machine::signal_pending()) stop_encoder();
            ::usleep(20000);
        }
        // ffmpeg has ended, and with it its standard error: its last words are
        // read before the summary quotes them (bounded: a program of its own
        // that kept the pipe open would not hold us up).
        for (int tries = 0; !watch_.ended() && tries < 200; ++tries) ::usleep(5000);
        bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::string why;
        if (ok && !out_->commit(&why)) ok = false;
        long seconds = static_cast<long>(shown_until_ / 1000000000);
        // The show's last text ends without a line break: where it shares the
        // terminal, file or pipe of this line, the line starts on one of its own.
        std::fflush(stdout);
        const char* start = same_destination(1, 2) ? "\n" : "";
        if (ok) {
            std::fprintf(stderr, "%s%s: recorded %02ld:%02ld of %s into %s\n", start,
                         platform::program(), seconds / 60, seconds % 60,
                         platform::recorded_subject(), file_.c_str());
        } else {
            // A file ffmpeg could not end (a full disk) would not play as what its
            // name says: what it holds is kept under a name that says so.
            const std::string said = !why.empty()              ? why
                                     : watch_.said_something() ? "ffmpeg: " + watch_.message()
                                                               : "ffmpeg";
            std::fprintf(stderr, "%s%s: the recording into %s failed (%s); %s\n", start,
                         platform::program(), file_.c_str(), said.c_str(),
                         put_aside_incomplete(*out_).c_str());
        }
        return ok;
    }

private:
    // Stopped by us, ended by itself before the end of the show, or refused.
    bool encoder_failed() { return failed_.load() || watch_.ended() || video_.failed(); }

    // Marks the encoder failed and ends it: the writes into its pipes fail,
    // and what comes is dropped.
    void stop_encoder() {
        failed_ = true;
        ::kill(child_, SIGKILL);
        video_.stop();
        audio_.stop();
    }

    // The program's end, from the show's thread: the summary says why. On the
    // way out already, the end goes on as it is.
    void end_now() {
        stop_encoder();
        if (!platform::exiting()) platform::exit(1);
    }

    // "recording: MM:SS" on a terminal, only while the show is in graphics mode,
    // so that the line never sits among the show's own text.
    void show_progress() {
        long seconds = static_cast<long>(shown_until_ / 1000000000);
        if (!progress_ || !graphics_ || seconds == shown_seconds_) return;
        shown_seconds_ = seconds;
        std::fprintf(stderr, "\rrecording: %02ld:%02ld", seconds / 60, seconds % 60);
        std::fflush(stderr);
        line_ = true;
    }

    void clear_progress() {
        if (!line_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        line_ = false;
        shown_seconds_ = -1;
    }

    std::string file_;
    std::unique_ptr<fileio::AtomicFile> out_;
    pid_t child_;
    std::atomic<bool> failed_{false};
    EncoderWatch watch_;
    PipeWriter video_;
    PipeWriter audio_;
    Screen screen_;
    Picture picture_;
    int64_t shown_until_ = 0;
    bool progress_;
    bool graphics_ = false;
    bool line_ = false;
    long shown_seconds_ = -1;
};

// Never freed: the machine hands it refreshes up to the program's very end.
Recording* recording = nullptr;
bool finished = false;

void record_samples(const int16_t* samples, int frames) { recording->samples(samples, frames); }

std::string extension_of(const std::string& file) {
    size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || file.find('/', dot) != std::string::npos) return {};
    std::string ext = file.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A pipe whose ends stay out of fds 0-9, which the child's dup2 targets use.
bool make_pipe(int* read_end, int* write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    *read_end = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    *write_end = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    ::close(fds[0]);
    ::close(fds[1]);
    return *read_end >= 0 && *write_end >= 0;
}

bool spawn_ffmpeg(const std::vector<std::string>& args, int video_in, int audio_in,
                  int messages_out, pid_t* pid, std::string* problem) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, video_in, 0);
    posix_spawn_file_actions_adddup2(&actions, audio_in, 3);
    // ffmpeg's own standard output would mix with the show's text.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // What it says comes to us: passed on, and its first line kept for the
    // summary of a recording that failed.
    posix_spawn_file_actions_adddup2(&actions, messages_out, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group: a Ctrl+C at the terminal reaches the show, which
    // then ends the file properly, and not ffmpeg in the middle of it.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int err = posix_spawnp(pid, "ffmpeg", &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        *problem = std::string("cannot start ffmpeg for the recording (") + std::strerror(err) +
                   "); it is in the package ffmpeg";
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> ffmpeg_arguments(const std::string& file, int picture_w, int picture_h,
                                          int scale, bool square_pixels) {
    // The video's 4:2:0 colours come in blocks of 2 x 2 pixels: its sides are
    // even (the show's always are).
    const OutputSize size = output_size(picture_w, picture_h, scale, square_pixels);
    const int width = (size.w + 1) & ~1, height = (size.h + 1) & ~1;
    const std::string picture_size = std::to_string(picture_w) + "x" + std::to_string(picture_h);
    std::vector<std::string> args = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-nostats", "-y",
        // The display: raw RGB at the refresh rate of mode 13h. Both inputs are
        // fully described, so ffmpeg need not read ahead to learn what they are:
        // seconds of sound read ahead while the picture's pipe is full would wait
        // for a show that waits for ffmpeg.
        "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-f", "rawvideo",
        "-pix_fmt", "rgb24", "-video_size", picture_size, "-framerate", "70086/1000", "-i",
        "pipe:0",
        // The sound: 16-bit stereo from fd 3.
        "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-f", "s16le",
        "-ar", std::to_string(audio::sample_rate), "-ac", "2", "-i", "pipe:3", "-map", "0:v",
        "-map", "1:a",
        // Crisp pixels: every source pixel becomes a block of whole pixels.
        "-vf",
        "scale=" + std::to_string(width) + ":" + std::to_string(height) +
            ":flags=neighbor,setsar=1",
        "-pix_fmt", "yuv420p"};
    std::string ext = extension_of(file);
    if (ext == "mp4" || ext == "m4v" || ext == "mov" || ext == "mkv") {
        for (const char* a : {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-c:a", "aac",
                              "-b:a", "192k"})
            args.emplace_back(a);
    }
    // The index at the front: the file plays while it is still being fetched.
    if (ext == "mp4" || ext == "m4v" || ext == "mov") {
        args.emplace_back("-movflags");
        args.emplace_back("+faststart");
    }
    args.push_back(file);
    return args;
}

bool start_recording(const std::string& file, int scale, bool square_pixels, std::string* problem) {
    // ffmpeg writes a private temporary file beside the target (or, for a
    // device, FIFO or socket, in the temporary directory), which replaces the
    // target only once the recording is complete: a failure leaves an existing
    // file as it was.
    auto out = std::make_unique<fileio::AtomicFile>();
    fileio::ReplaceOptions options;
    options.by_name = true;
    options.remove_stale = true;
    std::string why;
    if (!out->open(file, options, &why)) {
        *problem = "cannot record into " + file + ": " + why;
        return false;
    }
    int video_r, video_w, audio_r, audio_w, messages_r, messages_w;
    if (!make_pipe(&video_r, &video_w) || !make_pipe(&audio_r, &audio_w) ||
        !make_pipe(&messages_r, &messages_w)) {
        *problem = std::string("cannot record: ") + std::strerror(errno);
        return false;
    }
    pid_t pid;
    bool started = spawn_ffmpeg(ffmpeg_arguments(out->temp_path(), vga::frame_width(),
                                                 vga::frame_height(), scale, square_pixels),
                                video_r, audio_r, messages_w, &pid, problem);
    ::close(video_r);
    ::close(audio_r);
    ::close(messages_w);
    if (!started) {
        ::close(video_w);
        ::close(audio_w);
        ::close(messages_r);
        return false;
    }
    try {
        recording = new Recording(file, std::move(out), pid, video_w, audio_w, messages_r);
    } catch (const std::exception& e) {
        // Its threads could not be started (a small address-space limit).
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        *problem = std::string("cannot record: ") + e.what();
        return false;
    }
    machine::add_sink(recording);
    audio::start_virtual(record_samples, "the recording (" + file + ")");
    return true;
}

bool finish_recording() {
    if (!recording || finished) return true;
    finished = true;
    return recording->finish();
}

namespace {

bool start(const Options& o, std::string* problem) {
    return start_recording(o.record_file, o.scale, o.square_pixels, problem);
}

}  // namespace

extern const Host record_host{Backend::record, start, 1, finish_recording};

}  // namespace platform
