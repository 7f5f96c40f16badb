#include "session/frame_probe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace session {

namespace {

long long clock_ns(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

std::unique_ptr<t_frame_probe> t_frame_probe::from_environment()
{
    const char* path = std::getenv(frame_times_variable);
    if (path == nullptr || *path == '\0')
        return nullptr;
    return open(path);
}

std::unique_ptr<t_frame_probe> t_frame_probe::open(const std::string& path)
{
    // Not inherited by the programs the window starts (the sync).
    std::FILE* file = std::fopen(path.c_str(), "ae");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot open %s: %s\n", frame_times_variable, path.c_str(), std::strerror(errno));
        return nullptr;
    }
    std::fseek(file, 0, SEEK_END);
    if (std::ftell(file) == 0) {
        std::fprintf(file, "%s\n", frame_times_header);
        std::fflush(file);
    }
    return std::unique_ptr<t_frame_probe>(new t_frame_probe(file));
}

t_frame_probe::t_frame_probe(std::FILE* file) : file_(file) {}

t_frame_probe::~t_frame_probe() { std::fclose(file_); }

void t_frame_probe::pass_begins()
{
    wall_start_ns_ = clock_ns(CLOCK_MONOTONIC);
    cpu_start_ns_ = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
}

void t_frame_probe::pass_ends(bool zooming, double size, double pos_x, double pos_y)
{
    // The clocks first, so that the writing is not counted in the pass.
    const long long cpu_ns = clock_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu_start_ns_;
    const long long wall_ns = clock_ns(CLOCK_MONOTONIC) - wall_start_ns_;
    // Flushed line by line: the file is whole however the program ends.
    std::fprintf(file_, "%lld %lld %d %.17g %.17g %.17g\n", wall_ns / 1000, cpu_ns / 1000, zooming ? 1 : 0, size, pos_x,
                 pos_y);
    std::fflush(file_);
}

}  // namespace session
