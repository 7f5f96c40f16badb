#pragma once
// The appearance rules that need no dialog: which background bitmap a stored
// path stands for. The commands that open the dialogs are the window's
// (app/appearance_commands.h).
#include <string>

#include "settings/settings.h"

namespace settings {

// The background bitmap file to use for the stored path: the stored one
// while it exists; where it is gone and its name is the default jade.bmp,
// the program folder's own jade.bmp (the program folder was moved, and the
// user still expects the default look). Any other missing file stays as it
// is, and the background colour shows instead.
std::string resolved_bitmap_file(const std::string& stored, const std::string& program_folder);

}  // namespace settings
