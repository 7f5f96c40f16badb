// The frame probe: one well-formed line per display pass, and nothing at all
// unless the environment names a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "session/frame_probe.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class FrameProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("quill-frame-probe-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (const char* v = std::getenv(session::frame_times_variable))
            saved_ = v;
    }
    void TearDown() override
    {
        if (saved_)
            ::setenv(session::frame_times_variable, saved_->c_str(), 1);
        else
            ::unsetenv(session::frame_times_variable);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::optional<std::string> saved_;
};

struct t_pass {
    bool zooming;
    double size, pos_x, pos_y;
};

// Passes as the window draws them: some while the zoom timer runs, one after.
void draw_passes(session::t_frame_probe& probe, const std::vector<t_pass>& passes)
{
    for (const t_pass& p : passes) {
        probe.pass_begins();
        probe.pass_ends(p.zooming, p.size, p.pos_x, p.pos_y);
    }
}

TEST_F(FrameProbe, WritesTheHeaderAndOneLinePerPassReadableAfterEachPass)
{
    const fs::path file = dir_ / "frames.txt";
    ::setenv(session::frame_times_variable, file.c_str(), 1);
    auto probe = session::t_frame_probe::from_environment();
    ASSERT_NE(probe, nullptr);
    // The last two keep the size and move the corner, as steps at the lower
    // size limit do.
    const std::vector<t_pass> passes = {{true, 100, -1234.5, 17},
                                        {true, 120.00000000000001, -1481.4000000000001, 20.4},
                                        {true, 50, 909.33333333333337, -0.1},
                                        {false, 50, 757.77777777777783, -0.083333333333333329}};
    draw_passes(*probe, {passes[0]});
    // Readable while the program still runs: each line is flushed.
    EXPECT_EQ(lines_of(file).size(), 2u);
    draw_passes(*probe, {passes.begin() + 1, passes.end()});
    const std::vector<std::string> lines = lines_of(file);
    ASSERT_EQ(lines.size(), 1 + passes.size());
    EXPECT_EQ(lines[0], "wall_us cpu_us zooming size pos_x pos_y");
    const std::regex form(R"((\d+) (\d+) ([01]) (\S+) (\S+) (\S+))");
    for (size_t i = 0; i < passes.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i + 1], m, form)) << lines[i + 1];
        EXPECT_EQ(m[3] == "1", passes[i].zooming) << lines[i + 1];
        // The view comes back exactly, so that a view drawn again is seen as such.
        EXPECT_EQ(std::stod(m[4]), passes[i].size) << lines[i + 1];
        EXPECT_EQ(std::stod(m[5]), passes[i].pos_x) << lines[i + 1];
        EXPECT_EQ(std::stod(m[6]), passes[i].pos_y) << lines[i + 1];
    }
}

TEST_F(FrameProbe, AppendsToAFileOfAnEarlierRunWithoutASecondHeader)
{
    const fs::path file = dir_ / "frames.txt";
    for (int run = 0; run < 2; ++run) {
        auto probe = session::t_frame_probe::open(file.string());
        ASSERT_NE(probe, nullptr);
        draw_passes(*probe, {{true, 100, 0, 0}});
    }
    const std::vector<std::string> lines = lines_of(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], session::frame_times_header);
    EXPECT_NE(lines[1], session::frame_times_header);
    EXPECT_NE(lines[2], session::frame_times_header);
}

TEST_F(FrameProbe, NoProbeAndNoFileUnlessTheVariableNamesOne)
{
    ::unsetenv(session::frame_times_variable);
    EXPECT_EQ(session::t_frame_probe::from_environment(), nullptr);
    ::setenv(session::frame_times_variable, "", 1);
    EXPECT_EQ(session::t_frame_probe::from_environment(), nullptr);
    // A file that cannot be made leaves the program unmeasured, not stopped.
    ::setenv(session::frame_times_variable, (dir_ / "no such folder" / "frames.txt").c_str(), 1);
    EXPECT_EQ(session::t_frame_probe::from_environment(), nullptr);
    EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
