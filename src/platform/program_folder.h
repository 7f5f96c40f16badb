#pragma once
// Where the program keeps its files: the folder of its own executable, or for
// an installed copy (installed_copy.h) the user's data folder.
#include <optional>
#include <string>

namespace platform {

// The executable's full path cut after its last "/" (that character included);
// empty when the path holds none.
std::string folder_of(const std::string& executable_path);

// A copy's folders: where the user's files live (the program folder), and
// where its own data files are read that the user's folder may override.
struct t_copy_folders {
    std::string files;
    std::string data;
    bool installed = false;
};

// The folders of a copy whose executable lies in executable_folder.
t_copy_folders copy_folders(const std::string& executable_folder, const char* xdg_data_home,
                            const std::string& home);

// The program folder, from the executable's own path (never the current
// folder). Tests may point it elsewhere.
std::string program_folder();
void set_test_program_folder(std::optional<std::string> folder);

// The program folder as above, made first (0700) for an installed copy
// that has none yet: for the commands that start work on it.
std::string made_program_folder();

// The program's own data file name (jade.bmp, Quillmer.hlp) for the program
// folder folder: the file there; for the running installed copy's folder,
// where it has none of its own, the installed one.
std::string own_file(const std::string& folder, const std::string& name);

// Whether this copy runs installed (and tests have not pointed it elsewhere).
bool runs_installed();

// A line for --help saying which folder this copy keeps its files in.
std::string folder_in_use_text();

}  // namespace platform
