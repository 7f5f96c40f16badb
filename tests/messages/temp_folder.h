#pragma once
// A fresh folder per test for the file tests, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/text_file.h"

namespace test_support {

class t_temp_folder {
public:
    t_temp_folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quill-files-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        path_ = pattern + "/";
    }
    ~t_temp_folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    t_temp_folder(const t_temp_folder&) = delete;
    t_temp_folder& operator=(const t_temp_folder&) = delete;

    // The folder with its trailing "/", as the program folder is given.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

    // Names in the folder, to see that no temporary file is left behind.
    int entry_count() const
    {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path_))
            ++n;
        return n;
    }

private:
    std::string path_;
};

inline void write_bytes(const std::string& path, const std::string& bytes)
{
    platform::write_file_atomically(path, bytes);
}

inline std::string read_bytes(const std::string& path)
{
    return platform::read_whole_file(path);
}

// Runs body in a child process whose files cannot grow beyond limit bytes,
// which makes a write fail as on a full disk (EFBIG, with SIGXFSZ ignored).
// Gives the body's result, or -1 when the child did not end normally.
inline int run_with_file_size_limit(rlim_t limit, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace test_support
