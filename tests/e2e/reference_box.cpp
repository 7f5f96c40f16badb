// Shows one box exactly as the program shows it, with the text given as the
// last argument: the top-level handler's error box, or with --message the plain
// message box. The end-to-end tests put a picture of it beside a picture of the
// box the program showed: equal pictures mean the program showed that text.
// Its application set-up must stay that of the program's main.cpp, since the
// application's name, style and font all show in a box.
#include <cstring>

#include <QApplication>
#include <QString>

#include "widgets/dialogs.h"
#include "widgets/top_level.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmere"));
    if (argc == 3 && std::strcmp(argv[1], "--message") == 0) {
        widgets::show_message(nullptr, argv[2]);
        return 0;
    }
    if (argc != 2)
        return 2;
    widgets::report_error(nullptr, argv[1]);
    return 0;
}
