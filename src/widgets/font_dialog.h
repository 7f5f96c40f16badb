#pragma once
// The font dialog: typeface, style and size lists, an effects part with
// colour, underline and strikeout, and a sample. Our own dialog rather than
// Qt's, which can neither show a colour among the effects nor hide its size
// and style lists.
#include <functional>
#include <string>

#include "canvas/canvas.h"

class QWidget;

namespace widgets {

// Options, combined as a bit set.
enum t_font_dialog_option : unsigned {
    fd_ansi_only = 1u << 0,       // only faces that write the Western (Latin) script
    fd_true_type_only = 1u << 1,  // only scalable outline faces
    fd_effects = 1u << 2,         // show colour, underline and strikeout
    fd_no_size_sel = 1u << 3,     // hide the size list; the size is kept as it was
    fd_no_style_sel = 1u << 4,    // hide the style list; bold and italic are kept
    fd_limit_size = 1u << 5,      // sizes only within min_font_size..max_font_size
};

class t_font_dialog {
public:
    unsigned options = 0;
    int min_font_size = 5;
    int max_font_size = 18;
    // Preset before execute, read after it. Size in points. Keeps its values
    // from one use to the next.
    canvas::t_font font;

    virtual ~t_font_dialog() = default;
    // Shows the dialog modally; true when the user pressed OK, and font then
    // holds the choice. Cancel leaves font as it was.
    virtual bool execute(QWidget* parent);

    // Test seam: answers every execute instead of the user, seeing the
    // options and the preset font and changing font as the user would.
    using t_test_answer = std::function<bool(t_font_dialog&)>;
    static void set_test_answer(t_test_answer answer);
};

// True when the system has a face for the name: a family of its own, or a
// name its font matcher maps to a particular family ("Arial" to a
// metric-compatible sans face), not the fallback every unknown name gets.
bool face_is_available(const std::string& face);

// The object names of the dialog's parts, for window tests.
namespace font_dialog_parts {
inline constexpr const char* face_edit = "FaceEdit";
inline constexpr const char* face_list = "FaceList";
inline constexpr const char* style_list = "StyleList";
inline constexpr const char* size_edit = "SizeEdit";
inline constexpr const char* size_list = "SizeList";
inline constexpr const char* effects = "EffectsGroupBox";
inline constexpr const char* underline = "UnderlineCheckBox";
inline constexpr const char* strikeout = "StrikeoutCheckBox";
inline constexpr const char* colour = "ColorComboBox";
inline constexpr const char* sample = "SampleLabel";
}  // namespace font_dialog_parts

}  // namespace widgets
