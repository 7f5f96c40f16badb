/*
 * Shows the calendars in a table and carries out the user's actions in two ways. Boxes, colours
 * and removal edit the stored config at once through change_config, then refill the rows and have
 * the runner reload; subscribe and refresh go through run, which starts a command and takes its
 * result in a callback. entries_ mirrors the table row for row, so a row number holds only until
 * the next show_entries, and edits find their calendar by name. The callback may come after the
 * form has gone, which the shared self_ pointer tells it.
 */
#include "app/calendars_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "session/calendar_command.h"
#include "session/calendars_runner.h"
#include "calendars/calendar_store.h"
#include "platform/error.h"
#include "widgets/colour_dialog.h"
#include "widgets/dialog_place.h"
#include "widgets/question.h"
#include "widgets/top_level.h"

namespace {

using calendars::t_calendar_entry;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Unpacks red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x3366CC gives 51, 102,
// 204. choose_colour packs the same way.
QColor qcolour(uint32_t rgb) { return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)); }

QIcon swatch(uint32_t rgb)
{
    QPixmap pixmap(28, 14);
    pixmap.fill(qcolour(rgb));
    return QIcon(pixmap);
}

// The flags leave out ItemIsEditable; with it a double click would let the user type over a cell
// whose text is stored nowhere.
QTableWidgetItem* text_item(const std::string& text)
{
    auto* item = new QTableWidgetItem(qs(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The state is set before the item joins a table, so making the box raises no cellChanged by
// itself; putting it into the table does, which filling_ covers.
QTableWidgetItem* box_item(bool checked, const QString& name)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // What a screen reader says of the box.
    item->setData(Qt::AccessibleTextRole, name);
    return item;
}

// The rows of the calendars the window read; a calendar of the server has
// no refresh of its own to count its events, so its copy's count is shown.
std::vector<t_calendar_entry> entries_of(const calendars::t_calendar_set& set)
{
    std::vector<t_calendar_entry> entries;
    for (const calendars::t_loaded_calendar& c : set.calendars()) {
        entries.push_back(c.entry);
        if (c.entry.kind == calendars::t_kind::server)
            entries.back().events = static_cast<long long>(c.events->size());
    }
    return entries;
}

// Singular for exactly 1: 0 gives "0 events", 1 gives "1 event".
std::string events_words(long long events) { return std::to_string(events) + (events == 1 ? " event" : " events"); }

}  // namespace

// Builds the widgets first and fills the rows last, because show_entries ends in update_buttons,
// which needs the three buttons to exist.
TCalendarsForm::TCalendarsForm(QWidget* owner, session::t_calendars_runner& runner, widgets::t_colour_dialog& colours)
    : QDialog(owner), runner_(runner), colours_(colours)
{
    setWindowTitle(QStringLiteral("Calendars"));
    setObjectName(QStringLiteral("CalendarsForm"));
    widgets::open_over_owner(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Other calendars shown beside your messages, each in its colour. Your own messages are "
                       "never changed by them."),
        this));

    CalendarsTable = new QTableWidget(0, column_count, this);
    CalendarsTable->setObjectName(QStringLiteral("CalendarsTable"));
    CalendarsTable->setHorizontalHeaderLabels(
        {"Shown", "Name", "Colour", "Reminders", "Kind", "Events", "Last refresh"});
    CalendarsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    CalendarsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    CalendarsTable->verticalHeader()->hide();
    CalendarsTable->horizontalHeader()->setStretchLastSection(true);
    CalendarsTable->setMinimumSize(860, 200);
    layout->addWidget(CalendarsTable);
    // Ticking a box arrives here as a cell change. The handlers that save or start a command run
    // under widgets::guard because they can throw, and Qt does not support exceptions leaving a
    // slot.
    connect(CalendarsTable, &QTableWidget::cellChanged, this,
            [this](int row, int column) { widgets::guard(this, [&] { item_changed(row, column); }); });
    connect(CalendarsTable, &QTableWidget::itemSelectionChanged, this, [this] { update_buttons(); });

    auto* status = new QHBoxLayout;
    BusyBar = new QProgressBar(this);
    BusyBar->setRange(0, 0);  // runs without a measure of how far
    BusyBar->setMaximumWidth(120);
    BusyBar->hide();
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    status->addWidget(BusyBar);
    status->addWidget(StatusLabel, 1);
    layout->addLayout(status);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    SubscribeButton = buttons->addButton(QStringLiteral("&Subscribe..."), QDialogButtonBox::ActionRole);
    RefreshButton = buttons->addButton(QStringLiteral("Re&fresh"), QDialogButtonBox::ActionRole);
    RemoveButton = buttons->addButton(QStringLiteral("&Remove"), QDialogButtonBox::ActionRole);
    connect(SubscribeButton, &QPushButton::clicked, this, [this] { widgets::guard(this, [&] { ask_subscribe(); }); });
    connect(RefreshButton, &QPushButton::clicked, this, [this] { widgets::guard(this, [&] { refresh(); }); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] { widgets::guard(this, [&] { remove_selected(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The rows the window read last; the file itself when it has read none yet.
    if (const auto set = runner_.set())
        show_entries(entries_of(*set));
    else
        widgets::guard(this, [&] { show_entries(calendars::load_config(runner_.paths()).calendars); });
    // Later loads replace the rows the same way. The listener holds a bare this, so the destructor
    // has to take it back.
    runner_.listen([this] {
        if (const auto set = runner_.set())
            show_entries(entries_of(*set));
    });
    if (runner_.command().busy()) {
        BusyBar->show();
        StatusLabel->setText(QStringLiteral("A subscribe or refresh started earlier is still running..."));
    }
    update_buttons();
}

// Two things can still reach the form after it closes: the callback of a running command, which
// shares self_ and finds null there, and the runner's listener, which is withdrawn.
TCalendarsForm::~TCalendarsForm()
{
    *self_ = nullptr;
    runner_.listen(nullptr);
}

// Replaces entries_ and all rows together, keeping the selection by name because positions can
// shift. With A, B, C and B selected, a list without A moves the selection from row 1 to row 0; if
// B itself is gone, nothing stays selected.
void TCalendarsForm::show_entries(std::vector<t_calendar_entry> entries)
{
    const int selected = selected_row();
    const std::string selected_name =
        selected >= 0 && selected < static_cast<int>(entries_.size()) ? entries_[static_cast<size_t>(selected)].name : "";
    entries_ = std::move(entries);
    // setItem raises cellChanged as a user's tick does; without this flag each refill would be
    // taken for edits and saved again, row by row.
    filling_ = true;
    CalendarsTable->setRowCount(static_cast<int>(entries_.size()));
    for (size_t i = 0; i < entries_.size(); ++i)
        fill_row(static_cast<int>(i), entries_[i]);
    filling_ = false;
    CalendarsTable->clearSelection();
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!selected_name.empty() && entries_[i].name == selected_name)
            CalendarsTable->selectRow(static_cast<int>(i));
    CalendarsTable->resizeColumnsToContents();
    // Needed even when the selection did not move, since the list may have become empty or a
    // command may have started or ended.
    update_buttons();
}

// Makes new items for the row but keeps a colour button that is already there and only renews its
// icon and texts. A refill that follows a click on that button thus does not replace it while its
// click is still being handled.
void TCalendarsForm::fill_row(int row, const t_calendar_entry& e)
{
    CalendarsTable->setItem(row, shown_column, box_item(e.shown, qs("Show " + e.name)));
    CalendarsTable->setItem(row, name_column, text_item(e.name));
    auto* colour = qobject_cast<QToolButton*>(CalendarsTable->cellWidget(row, colour_column));
    if (colour == nullptr) {
        colour = new QToolButton(CalendarsTable);
        colour->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The button remembers no row or name; its place is looked up at the click, so it acts on
        // the entry that its row shows now.
        connect(colour, &QToolButton::clicked, this, [this, colour] {
            for (int r = 0; r < CalendarsTable->rowCount(); ++r)
                if (CalendarsTable->cellWidget(r, colour_column) == colour)
                    widgets::guard(this, [&] { choose_colour(r); });
        });
        CalendarsTable->setCellWidget(row, colour_column, colour);
    }
    colour->setIcon(swatch(e.rgb));
    colour->setText(qs(calendars::colour_text(e.rgb)));
    colour->setAccessibleName(qs("Colour of " + e.name));
    CalendarsTable->setItem(row, reminders_column, box_item(e.reminders, qs("Reminders of " + e.name)));
    CalendarsTable->setItem(row, kind_column,
                            text_item(e.kind == calendars::t_kind::server ? "server, read-only" : "subscription"));
    CalendarsTable->setItem(row, events_column, text_item(events_words(e.events)));
    QTableWidgetItem* refresh = text_item(calendars::refresh_words(e));
    refresh->setToolTip(refresh->text());  // a failure's reason may be longer than the column
    CalendarsTable->setItem(row, refresh_column, refresh);
}

// Gives -1 when nothing is selected. The table allows a single row at a time, so the top of the
// first range is enough.
int TCalendarsForm::selected_row() const
{
    const QList<QTableWidgetSelectionRange> ranges = CalendarsTable->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.front().topRow();
}

// Must run whenever the selection, the entries or the command's state changes. With no row
// selected, Refresh needs a non-empty list; with a subscription selected it is on, with a server
// calendar off. A running command turns Subscribe and Refresh off but leaves Remove, which edits
// the config itself.
void TCalendarsForm::update_buttons()
{
    const bool busy = runner_.command().busy();
    const int row = selected_row();
    const bool feed = row >= 0 && row < static_cast<int>(entries_.size()) &&
                      entries_[static_cast<size_t>(row)].kind == calendars::t_kind::subscription;
    SubscribeButton->setEnabled(!busy);
    RefreshButton->setEnabled(!busy && (row < 0 ? !entries_.empty() : feed));
    RemoveButton->setEnabled(row >= 0);
}

// Handles only changes made by the user: filling_ drops those of a refill. The new state is read
// from the item before set_shown or set_reminders runs, as these refill the table and replace that
// item.
void TCalendarsForm::item_changed(int row, int column)
{
    if (filling_ || row < 0 || row >= static_cast<int>(entries_.size()))
        return;
    const bool checked = CalendarsTable->item(row, column)->checkState() == Qt::Checked;
    if (column == shown_column)
        set_shown(row, checked);
    else if (column == reminders_column)
        set_reminders(row, checked);
}

// Changes the row's calendar in quillmer.cal as it stands now (the command
// may have changed it since the rows were read), and shows what it holds.
void TCalendarsForm::change(int row, const std::function<void(t_calendar_entry&)>& edit)
{
    if (row < 0 || row >= static_cast<int>(entries_.size()))
        return;
    // Copied, not referenced: show_entries replaces entries_ below. The name is also what finds
    // the calendar in the config, where its position may differ from the row.
    const std::string name = entries_[static_cast<size_t>(row)].name;
    std::vector<t_calendar_entry> now;
    try {
        calendars::change_config(runner_.paths(), [&](calendars::t_calendar_config& config) {
            t_calendar_entry* c = config.find(name);
            if (c != nullptr)
                edit(*c);
            // Taken after the edit and inside the callback, so the rows show the same list that is
            // being stored. It is copied before the check for a missing calendar, whose exception
            // skips the refill below.
            now = config.calendars;
            if (c == nullptr)
                throw platform::t_error("The calendar " + name + " is no longer there: it was removed meanwhile");
            return true;
        });
    } catch (const platform::t_error&) {
        // The rows show the file as it is, whatever the error.
        show_entries(calendars::load_config(runner_.paths()).calendars);
        // The refill has already put back a box whose change was not saved; the error goes on so
        // that the caller can report it.
        throw;
    }
    show_entries(std::move(now));
    // The rows are up to date by now; this brings the window's own calendars after them.
    runner_.reload();
}

// Also right when called without a click: change refills the rows, so the box follows the stored
// value.
void TCalendarsForm::set_shown(int row, bool shown)
{
    change(row, [&](t_calendar_entry& c) { c.shown = shown; });
}

void TCalendarsForm::set_reminders(int row, bool on)
{
    change(row, [&](t_calendar_entry& c) { c.reminders = on; });
}

// Borrows the shared colour dialog. Cancel restores its former colour and saves nothing; on
// confirmation the chosen colour stays in it.
void TCalendarsForm::choose_colour(int row)
{
    if (row < 0 || row >= static_cast<int>(entries_.size()))
        return;
    // The dialog opens on the calendar's colour; the colour it returned last
    // stays for the other colour commands when the user cancels.
    const canvas::t_colour before = colours_.color;
    const uint32_t rgb = entries_[static_cast<size_t>(row)].rgb;
    colours_.options = widgets::cd_solid_color;
    colours_.color = canvas::rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    if (!colours_.execute(this)) {
        colours_.color = before;
        return;
    }
    // Copied out of the shared dialog before change runs, so the edit depends only on this value.
    const canvas::t_colour chosen = colours_.color;
    change(row, [&](t_calendar_entry& c) {
        // Packs the parts back as red, green, blue from the high byte down: 51, 102, 204 become
        // 0x3366CC.
        c.rgb = (canvas::red_of(chosen) << 16) | (canvas::green_of(chosen) << 8) | canvas::blue_of(chosen);
    });
}

// The form lives on the stack, so its fields can still be read after exec returns. Blanks around
// the address and the name are cut, in line with the test that enables OK.
void TCalendarsForm::ask_subscribe()
{
    TSubscribeForm form(this);
    if (form.exec() == QDialog::Accepted)
        subscribe(form.UrlEdit->text().trimmed().toStdString(), form.NameEdit->text().trimmed().toStdString());
}

void TCalendarsForm::subscribe(const std::string& url, const std::string& name)
{
    // The command checks the name again under the lock; said here first, it
    // spares a download.
    calendars::check_new_name(calendars::load_config(runner_.paths()), name);
    // Address and name are separate arguments, so a name with spaces remains one argument and
    // needs no quotes here.
    run({"subscribe", url, "--name", name}, "Subscribing to " + url + " as " + name + "...");
}

// Does not look at the calendar's kind: the button's state is what keeps a selected server
// calendar from getting here. Without a selection the command gets no name and covers every feed.
void TCalendarsForm::refresh()
{
    const int row = selected_row();
    if (row >= 0 && row < static_cast<int>(entries_.size())) {
        const std::string& name = entries_[static_cast<size_t>(row)].name;
        run({"refresh", name}, "Refreshing " + name + "...");
    } else {
        run({"refresh"}, "Refreshing every feed...");
    }
}

// Starts the command and returns without waiting for its result; throws when another one is
// running, which leaves the bar and status text of that one alone.
void TCalendarsForm::run(const std::vector<std::string>& args, const std::string& doing)
{
    const std::shared_ptr<TCalendarsForm*> self = self_;
    session::t_calendars_runner& runner = runner_;
    // The callback captures the shared pointer and the runner, never this, since the form may be
    // gone by then. The runner must therefore outlive the dialog.
    const bool started = runner_.command().start(args, [self, &runner](const session::t_calendar_command::t_result& r) {
        // Comes first and whatever the result, so the window's calendars are read again whether or
        // not the dialog is open.
        runner.reload();
        if (*self == nullptr) {
            // The dialog closed meanwhile: the result goes to the hint line.
            runner.tell(r.text);
            return;
        }
        TCalendarsForm& form = **self;
        form.BusyBar->hide();
        form.StatusLabel->setText(qs((r.ok ? "" : "Failed: ") + r.text));
        form.update_buttons();
    });
    if (!started)
        throw platform::t_error("A subscribe or refresh is running: try again when it has ended");
    // If the command has already ended and its callback has run, the bar must stay hidden and the
    // result stay readable: nothing would hide the bar later.
    if (runner_.command().busy()) {
        BusyBar->show();
        StatusLabel->setText(qs(doing));
    }
    update_buttons();
}

// Takes the entry out of the config first and deletes its copy second, so an exception from
// change_config leaves the copy in place.
void TCalendarsForm::remove_selected()
{
    const int row = selected_row();
    if (row < 0 || row >= static_cast<int>(entries_.size()))
        return;
    const std::string name = entries_[static_cast<size_t>(row)].name;
    if (!widgets::ask_yes_no(this, "Remove the calendar " + name +
                                       " and its copy? Its events are no longer shown; your messages stay as they are."))
        return;
    // An empty name after the call means that the calendar was not found, because the entry is
    // filled only when it was.
    t_calendar_entry removed;
    std::vector<t_calendar_entry> now;
    calendars::change_config(runner_.paths(), [&](calendars::t_calendar_config& config) {
        t_calendar_entry* c = config.find(name);
        if (c == nullptr)
            return false;
        removed = *c;
        // The pointer's distance from the start of the list is its index: for the third entry the
        // difference is 2, and begin() + 2 is erased.
        config.calendars.erase(config.calendars.begin() + (c - config.calendars.data()));
        now = config.calendars;
        return true;
    });
    if (!removed.name.empty())
        calendars::remove_copy(runner_.paths(), removed);
    else
        now = calendars::load_config(runner_.paths()).calendars;
    // Either the list left after the erase or, when someone else removed the calendar first, the
    // config read anew.
    show_entries(std::move(now));
    StatusLabel->setText(qs("Removed " + name + "."));
    runner_.reload();
}

// ---------------------------------------------------------------- Subscribe...

TSubscribeForm::TSubscribeForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Subscribe to a calendar"));
    setObjectName(QStringLiteral("SubscribeForm"));
    widgets::open_over_owner(*this);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    UrlEdit = new QLineEdit(this);
    UrlEdit->setObjectName(QStringLiteral("UrlEdit"));
    UrlEdit->setPlaceholderText(QStringLiteral("webcal://, https:// or http://"));
    UrlEdit->setMinimumWidth(360);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setMaxLength(static_cast<int>(calendars::max_name_length));
    form->addRow(QStringLiteral("The feed's &address:"), UrlEdit);
    form->addRow(QStringLiteral("&Name:"), NameEdit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    // Off from the start, since textChanged does not fire until something is typed.
    OkButton->setEnabled(false);
    // Run at each change of either field. Text of blanks alone does not count, so the trimmed
    // values that ask_subscribe passes on are never empty.
    const auto complete = [this] {
        OkButton->setEnabled(!UrlEdit->text().trimmed().isEmpty() && !NameEdit->text().trimmed().isEmpty());
    };
    connect(UrlEdit, &QLineEdit::textChanged, this, complete);
    connect(NameEdit, &QLineEdit::textChanged, this, complete);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

namespace app {

// Blocks until the dialog closes. A command started in it may still be running then, which is why
// the runner belongs to the caller.
void edit_calendars(QWidget* owner, session::t_calendars_runner& runner, widgets::t_colour_dialog& colours)
{
    TCalendarsForm form(owner, runner, colours);
    form.exec();
}

}  // namespace app
