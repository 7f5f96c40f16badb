#pragma once
// The feed server of the calendars' tests (feed_server.py), in a child
// process of its own on 127.0.0.1 and a free port, stopped with the object.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

class t_feed_server {
public:
    t_feed_server(const char* script, const std::string& folder)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("no pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(ends[1], 1);
            ::execl("/usr/bin/python3", "python3", script, folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ends[1]);
        char line[32] = {};
        FILE* in = ::fdopen(ends[0], "r");
        if (in == nullptr || std::fgets(line, sizeof line, in) == nullptr)
            throw std::runtime_error("the feed server did not start");
        port_ = std::atoi(line);
        in_ = in;
    }
    ~t_feed_server()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        std::fclose(in_);
    }
    std::string url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    FILE* in_ = nullptr;
};

}  // namespace test_support
