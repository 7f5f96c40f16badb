#pragma once
// Where the program keeps its files: the folder of its own executable.
#include <optional>
#include <string>

namespace platform {

// The executable's full path cut after its last "/" (that character included);
// empty when the path holds none.
std::string folder_of(const std::string& executable_path);

// The program folder, from the executable's own path (never the current
// folder). Tests may point it elsewhere.
std::string program_folder();
void set_test_program_folder(std::optional<std::string> folder);

}  // namespace platform
