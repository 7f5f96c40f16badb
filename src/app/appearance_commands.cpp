/*
 * Font and colour commands run a dialog and copy its answer into the settings only after the user
 * confirms, so a cancelled one leaves the record as it was and returns false. Options are set
 * before each run of a shared dialog, which would otherwise still carry the flags of the command
 * before. The colour commands go through one helper and differ in the field and flags they pass,
 * while the graphics form is handed the whole record.
 */
#include "app/appearance_commands.h"

#include <QDialog>

#include "widgets/colour_dialog.h"
#include "widgets/font_dialog.h"
#include "settings/Graphix.h"

namespace app {

using namespace canvas;
using namespace widgets;
using settings::t_settings;

bool set_titles_font(QWidget* parent, t_font_dialog& dialog, t_settings& settings)
{
    dialog.options = fd_ansi_only | fd_true_type_only | fd_effects | fd_no_size_sel | fd_no_style_sel;
    // Size and style stay as the dialog last had them: they are not asked for.
    dialog.font.name = settings.titles_font_name;
    dialog.font.color = settings.titles_font_colour;
    if (!dialog.execute(parent))
        return false;
    settings.titles_font_name = dialog.font.name;
    settings.titles_font_colour = dialog.font.color;
    return true;
}

bool set_messages_font(QWidget* parent, t_font_dialog& dialog, t_settings& settings)
{
    dialog.options = fd_ansi_only | fd_effects | fd_limit_size;
    // All four values are loaded, since the dialog may still hold the face and colour of the
    // titles.
    dialog.font.name = settings.messages_font_name;
    dialog.font.color = settings.messages_font_colour;
    dialog.font.size = settings.messages_font_size;
    dialog.font.style = settings.messages_font_style;
    if (!dialog.execute(parent))
        return false;
    settings.messages_font_name = dialog.font.name;
    settings.messages_font_colour = dialog.font.color;
    settings.messages_font_size = static_cast<uint16_t>(dialog.font.size);
    settings.messages_font_style = dialog.font.style;
    return true;
}

namespace {

// Writes to field only on confirmation; the reference points into the caller's settings, so
// nothing needs copying back afterwards.
bool set_colour(QWidget* parent, t_colour_dialog& dialog, unsigned options, t_colour& field)
{
    dialog.options = options;
    if (!dialog.execute(parent))
        return false;
    field = dialog.color;
    return true;
}

}  // namespace

bool set_block_colour(QWidget* parent, t_colour_dialog& dialog, t_settings& settings)
{
    return set_colour(parent, dialog, 0, settings.block_colour);
}

bool set_crosshair_colour(QWidget* parent, t_colour_dialog& dialog, t_settings& settings)
{
    return set_colour(parent, dialog, cd_solid_color, settings.crosshair_colour);
}

bool set_background_colour(QWidget* parent, t_colour_dialog& dialog, t_settings& settings)
{
    return set_colour(parent, dialog, 0, settings.background_colour);
}

bool set_highlight_colour(QWidget* parent, t_colour_dialog& dialog, t_settings& settings)
{
    return set_colour(parent, dialog, 0, settings.highlight_colour);
}

// Blocks until the form closes; a result other than Accepted counts as not confirmed.
bool set_graphics(QWidget* owner, t_settings& settings)
{
    TGraphicsForm form(owner, settings);
    return form.exec() == QDialog::Accepted;
}

}  // namespace app
