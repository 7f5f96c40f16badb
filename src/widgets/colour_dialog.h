#pragma once
// The colour dialog. It opens on the colour it returned last (black before
// its first use) and keeps that colour when the user cancels.
#include <functional>

#include "canvas/colour.h"

class QWidget;

namespace widgets {

enum t_colour_dialog_option : unsigned {
    // Only pure, undithered colours. On a true-colour screen every colour is
    // pure, so this option excludes nothing; it is kept so that callers say
    // what they need.
    cd_solid_color = 1u << 0,
};

class t_colour_dialog {
public:
    unsigned options = 0;
    canvas::t_colour color = canvas::rgb(0, 0, 0);

    virtual ~t_colour_dialog() = default;
    // Modal; true when the user pressed OK, and color then holds the choice.
    virtual bool execute(QWidget* parent);

    // Test seam: answers every execute instead of the user.
    using t_test_answer = std::function<bool(t_colour_dialog&)>;
    static void set_test_answer(t_test_answer answer);
};

}  // namespace widgets
