#pragma once
// A measuring aid: the wall and CPU time of every display pass of the window,
// one line per pass appended to the file that QUILLMERE_FRAME_TIMES names,
// so that a held zoom can be timed in a real window. Without the variable
// there is no probe at all, and the window tests one pointer per pass.
#include <cstdio>
#include <memory>
#include <string>

namespace session {

inline constexpr const char* frame_times_variable = "QUILLMERE_FRAME_TIMES";

// The columns of every line, written once at the top of an empty file.
inline constexpr const char* frame_times_header = "wall_us cpu_us zooming size pos_x pos_y";

class t_frame_probe {
public:
    // The probe the environment asks for, or none. A file that cannot be
    // opened is told on stderr and measured not at all: the program runs on.
    static std::unique_ptr<t_frame_probe> from_environment();

    // Appends to the file at path; nullptr when it cannot be opened.
    static std::unique_ptr<t_frame_probe> open(const std::string& path);

    ~t_frame_probe();
    t_frame_probe(const t_frame_probe&) = delete;
    t_frame_probe& operator=(const t_frame_probe&) = delete;

    void pass_begins();
    // One line: the pass's wall time and the CPU time of all the program's
    // threads during it, in microseconds, whether the zoom timer ran, and the
    // top-level block's size and corner. A view drawn again shows as the same
    // size and corner; the size alone does not tell, since a zoom step at the
    // lower size limit keeps the size but moves the corner.
    void pass_ends(bool zooming, double size, double pos_x, double pos_y);

private:
    explicit t_frame_probe(std::FILE* file);

    std::FILE* file_;
    long long wall_start_ns_ = 0, cpu_start_ns_ = 0;
};

}  // namespace session
