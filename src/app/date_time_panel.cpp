/*
 * Measures the label texts, has the navigation layout turn the widths into positions, and applies
 * them to the labels and the panel; show_date_time sets texts first and does this only when
 * needed.
 */
#include "app/date_time_panel.h"

#include <QFrame>
#include <QLabel>

#include "navigation/panel_layout.h"
#include "platform/locale_names.h"

namespace app {

void lay_out_date_time_panel(QFrame& panel, const std::array<QLabel*, 4>& labels)
{
    std::array<int, navigation::panel_label_count> widths{};
    for (int i = 0; i < navigation::panel_label_count; ++i) {
        // An advance of 40 gives 41; an empty text asks for no room at all.
        const QString text = labels[i]->text();
        // A pixel more than the advance, for a last glyph that reaches past it.
        widths[i] = text.isEmpty() ? 0 : labels[i]->fontMetrics().horizontalAdvance(text) + 1;
    }
    const auto layout =
        navigation::lay_out_panel(widths, panel.isRightToLeft() || platform::locale_is_right_to_left());
    panel.resize(layout.panel_width, panel.height());
    // Only left edge and width change. An empty label still gets one pixel, as its layout width
    // may be 0.
    for (int i = 0; i < navigation::panel_label_count; ++i)
        labels[i]->setGeometry(layout.left[i], labels[i]->y(), std::max(1, layout.width[i]), labels[i]->height());
}

bool show_date_time(QFrame& panel, const std::array<QLabel*, 4>& labels, const std::array<QString, 4>& texts,
                    bool laid_out)
{
    // Starts true when no layout has been done, so the first pass places the labels even if their
    // texts already match.
    bool changed = !laid_out;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i]->text() == texts[i])
            continue;
        labels[i]->setText(texts[i]);
        changed = true;
    }
    if (changed)
        lay_out_date_time_panel(panel, labels);
    return changed;
}

}  // namespace app
