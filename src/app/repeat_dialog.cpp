/*
 * Turns a repeating message into controls and back. The constructor fills the controls from the
 * series it is given, and from then on each edit runs show_rule, which asks chosen() for the
 * series the controls now describe and shows its rule in words, its next occurrences or what is
 * wrong with it. The same chosen() gives the result after OK, so the preview and the answer come
 * from one reading. The position in the frequency box is an index into choices_, so the two must
 * be filled together.
 */
#include "app/repeat_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "calendar/block_time.h"
#include "series/series_rule.h"
#include "series/series_words.h"

namespace app {

namespace {

// While this is empty, edit_series shows the real dialog.
t_repeat_hook repeat_hook;

// The index is the weekday number that the rule stores, so Monday is 0 and Sunday 6.
constexpr const char* weekday_captions[series::weekdays_per_week] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
// These values are positions in the "Ends" box, so their order must match that of the items added
// in build.
enum t_end_choice { end_never, end_on_day, end_after_count };

QDate date_of(platform::t_date_time day)
{
    const platform::t_date d = platform::decode_date(day);
    return QDate(d.year, d.month, d.day);
}

platform::t_date_time day_of(const QDate& date) { return platform::encode_date(date.year(), date.month(), date.day()); }

// The weekday wording matters only for a monthly rule on a day; for a month block the caption is
// plain "Monthly" whatever same_weekday says.
const char* caption_of(series::t_frequency f, bool same_weekday, bool month_block)
{
    switch (f) {
    case series::t_frequency::daily: return "Daily";
    case series::t_frequency::weekly: return "Weekly";
    case series::t_frequency::monthly:
        return month_block ? "Monthly" : same_weekday ? "Monthly, on the same weekday" : "Monthly, on the same day";
    case series::t_frequency::yearly: return "Yearly";
    }
    return "";
}

}  // namespace

t_repeat_dialog::t_repeat_dialog(QWidget* parent, const series::t_series& s) : QDialog(parent), series_(s)
{
    setWindowTitle(QStringLiteral("Repeat"));
    setObjectName(QStringLiteral("RepeatDialog"));
    build(s);
    show_rule();
}

void t_repeat_dialog::build(const series::t_series& s)
{
    auto* form = new QFormLayout(this);
    text_edit = new QLineEdit(QString::fromStdString(s.text), this);
    form->addRow(QStringLiteral("&Text:"), text_edit);

    // A first block without a day stands for a whole month, so daily and weekly repeats and the
    // choice between same day and same weekday are not offered.
    const bool month_block = s.first.day == calendar::unset;
    if (!month_block) {
        choices_ = {{series::t_frequency::daily, false}, {series::t_frequency::weekly, false},
                    {series::t_frequency::monthly, false}, {series::t_frequency::monthly, true},
                    {series::t_frequency::yearly, false}};
    } else {
        choices_ = {{series::t_frequency::monthly, false}, {series::t_frequency::yearly, false}};
    }
    frequency = new QComboBox(this);
    for (const auto& [f, same_weekday] : choices_) {
        frequency->addItem(QString::fromLatin1(caption_of(f, same_weekday, month_block)));
        // Both parts must match, since monthly is listed twice for a day. When nothing matches,
        // the box stays on its first item, which Qt selects as that item is added.
        if (f == s.rule.frequency && same_weekday == s.rule.same_weekday_of_month)
            frequency->setCurrentIndex(frequency->count() - 1);
    }
    form->addRow(QStringLiteral("&Repeats:"), frequency);

    every = new QSpinBox(this);
    every->setRange(1, series::max_interval);
    every->setValue(s.rule.interval);
    form->addRow(QStringLiteral("&Every:"), every);

    auto* days = new QHBoxLayout;
    // -1 equals no box number, so a month block starts with no weekday ticked unless its rule
    // names some.
    const int own_day = month_block ? -1 : series::weekday_of(s.first);
    for (int d = 0; d < series::weekdays_per_week; ++d) {
        weekdays[d] = new QCheckBox(QString::fromLatin1(weekday_captions[d]), this);
        // A rule without weekdays means the first block's own weekday. For a first block on a
        // Wednesday and an empty list, only box 2, "We", is ticked.
        const bool chosen = s.rule.weekdays.empty() ? d == own_day
                                                    : std::find(s.rule.weekdays.begin(), s.rule.weekdays.end(), d) !=
                                                          s.rule.weekdays.end();
        // The tick is set before the signal is connected. Otherwise show_rule would run here while
        // later boxes and the "Ends" controls are still null.
        weekdays[d]->setChecked(chosen);
        days->addWidget(weekdays[d]);
        connect(weekdays[d], &QCheckBox::toggled, this, [this] { show_rule(); });
    }
    form->addRow(QStringLiteral("On:"), days);

    ends = new QComboBox(this);
    ends->addItems({QStringLiteral("Never"), QStringLiteral("On a day"), QStringLiteral("After a number of times")});
    ends->setCurrentIndex(s.rule.end == series::t_end_kind::until   ? end_on_day
                          : s.rule.end == series::t_end_kind::count ? end_after_count
                                                                    : end_never);
    until = new QDateEdit(this);
    until->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // A rule that does not end on a day still gets a proposal here, counted from the first block's
    // start, ready for when the user picks "On a day".
    until->setDate(date_of(s.rule.end == series::t_end_kind::until ? s.rule.until
                                                                   : calendar::block_start_time(s.first) + 365));
    count = new QSpinBox(this);
    count->setRange(1, series::max_count);
    count->setValue(s.rule.end == series::t_end_kind::count ? s.rule.count : 10);
    auto* end_row = new QHBoxLayout;
    end_row->addWidget(ends);
    end_row->addWidget(until);
    end_row->addWidget(count);
    form->addRow(QStringLiteral("E&nds:"), end_row);

    words = new QLabel(this);
    words->setObjectName(QStringLiteral("RuleWords"));
    form->addRow(QStringLiteral("Rule:"), words);
    next = new QLabel(this);
    next->setObjectName(QStringLiteral("NextOccurrences"));
    form->addRow(QStringLiteral("Next:"), next);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected last, when all the controls exist and hold their first values, because show_rule
    // reads every one of them through chosen(). The constructor makes the first call itself.
    connect(text_edit, &QLineEdit::textChanged, this, [this] { show_rule(); });
    connect(frequency, &QComboBox::currentIndexChanged, this, [this] { show_rule(); });
    connect(every, &QSpinBox::valueChanged, this, [this] { show_rule(); });
    connect(ends, &QComboBox::currentIndexChanged, this, [this] { show_rule(); });
    connect(until, &QDateEdit::dateChanged, this, [this] { show_rule(); });
    connect(count, &QSpinBox::valueChanged, this, [this] { show_rule(); });
}

series::t_series t_repeat_dialog::chosen() const
{
    // Starts from a copy of the series the dialog was opened with, so that whatever no control
    // shows is carried over unchanged.
    series::t_series s = series_;
    s.text = text_edit->text().toStdString();
    // An empty selection has the index -1, which max turns into the first choice.
    const auto& [f, same_weekday] = choices_[static_cast<size_t>(std::max(0, frequency->currentIndex()))];
    series::t_rule& rule = s.rule;
    rule.frequency = f;
    rule.same_weekday_of_month = same_weekday;
    rule.interval = every->value();
    rule.weekdays.clear();
    // The ticks count for a weekly rule only; for the other frequencies the list stays empty even
    // if boxes are still ticked.
    if (f == series::t_frequency::weekly) {
        for (int d = 0; d < series::weekdays_per_week; ++d)
            if (weekdays[d]->isChecked())
                rule.weekdays.push_back(d);
        // The counterpart of how build reads an empty list: with a first block on a Wednesday and
        // only "We" ticked, [2] becomes [] again, so opening the dialog and pressing OK does not
        // rewrite such a rule. Ticking nothing gives the same empty list.
        if (rule.weekdays.size() == 1 && rule.weekdays[0] == series::weekday_of(s.first))
            rule.weekdays.clear();
    }
    rule.end = ends->currentIndex() == end_on_day        ? series::t_end_kind::until
               : ends->currentIndex() == end_after_count ? series::t_end_kind::count
                                                         : series::t_end_kind::no_end;
    // The end that was not chosen is stored as 0, so a value left in a hidden control does not get
    // into the rule.
    rule.until = rule.end == series::t_end_kind::until ? day_of(until->date()) : 0;
    rule.count = rule.end == series::t_end_kind::count ? count->value() : 0;
    // Comes after the rule is complete, because first_on_rule works from the whole rule, weekdays
    // included.
    if (f == series::t_frequency::weekly)
        s.first = series::first_on_rule(s.first, rule);
    return s;
}

void t_repeat_dialog::show_rule()
{
    const series::t_series s = chosen();
    const bool weekly = s.rule.frequency == series::t_frequency::weekly;
    // The boxes are disabled but keep their ticks, so going to another frequency and back to
    // weekly brings the same weekdays back.
    for (QCheckBox* box : weekdays)
        box->setEnabled(weekly);
    until->setVisible(ends->currentIndex() == end_on_day);
    count->setVisible(ends->currentIndex() == end_after_count);
    // With a problem the old occurrences are cleared and none are worked out, so the list does not
    // show days of an earlier rule beside the message.
    if (const auto problem = series::rule_problem(s.rule, s.first)) {
        words->setText(QString::fromStdString("Cannot repeat so: " + *problem));
        next->clear();
        return;
    }
    words->setText(QString::fromStdString(series::rule_in_words(s.rule, s.first)));
    QString lines;
    // The line break goes before each line but the first, so the label does not end in an empty
    // line.
    for (const std::string& line : series::next_occurrences_in_words(s, platform::now()))
        lines += (lines.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(line);
    next->setText(lines.isEmpty() ? QStringLiteral("(none to come)") : lines);
}

std::optional<series::t_series> edit_series(QWidget* parent, const series::t_series& s)
{
    if (repeat_hook)
        return repeat_hook(s);
    t_repeat_dialog dialog(parent, s);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The controls live as long as the dialog object, so they can still be read after exec() has
    // returned.
    return dialog.chosen();
}

void set_test_repeat_hook(t_repeat_hook hook) { repeat_hook = std::move(hook); }

}  // namespace app
