// quillmere-messages: the companion command of the calendar program.
#include <iostream>

#include "tool/commands.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tool::run_tool(args, std::cout, std::cerr);
}
