#pragma once
// Where a program folder keeps its sync: quillmer.sync/ beside the other
// quillmer.* files, holding vdirsyncer's configuration and status, the local
// item folder and the merge's own state.
#include <string>

namespace caldav_sync {

inline constexpr const char* sync_folder_name = "quillmer.sync";

struct t_sync_paths {
    std::string folder;                  // the program folder, with its trailing "/"
    std::string name = sync_folder_name; // another name while a new setup is made beside the working one
    std::string sync_folder() const { return folder + name + "/"; }
    std::string config() const { return sync_folder() + "vdirsyncer.conf"; }
    std::string items() const { return sync_folder() + "items/"; }
    std::string status() const { return sync_folder() + "status/"; }
    std::string state() const { return sync_folder() + "state"; }
    // Whether a sync has been set up in this folder.
    bool configured() const;
};

}  // namespace caldav_sync
