// Writes the program's icon, the one it draws for its windows, as PNG files
// in the icon theme's layout: OUT/hicolor/NxN/apps/quillmere.png.
#include <cstdio>
#include <filesystem>
#include <string>

#include <QImage>

#include "widgets/icon.h"

namespace {

// The sizes desktops ask an application icon theme for.
constexpr int icon_sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    for (int size : icon_sizes) {
        const std::string n = std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "hicolor" / (n + "x" + n) / "apps";
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "quillmere.png").string();
        if (!widgets::quillmere_icon_image(size).save(QString::fromStdString(file), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
