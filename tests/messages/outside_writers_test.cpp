// A save while another program writes the message file: writers of every
// kind (in place at several speeds, cp, a new file renamed over it, an older
// copy put in place) run against saves at random moments, many times each,
// and no message may be lost, neither this run's nor the other program's.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "messages/guarded_save.h"
#include "messages/message_entry.h"
#include "messages/message_file.h"
#include "messages/save_notices.h"
#include "platform/datetime.h"
#include "platform/still_file.h"
#include "records.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::t_temp_folder;
using test_support::write_bytes;

platform::t_date_time today() { return platform::encode_date(2026, 12, 22) + platform::encode_time(10, 0, 0, 0); }

std::string line(int month, int day, const std::string& text)
{
    std::string out = messages::key_fields({2027, month, day, -1, -1});
    return out + " " + text + "\r\n";
}

// Enough lines that a write in pieces takes a while.
std::string base_lines(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += line(1 + i % 12, 1 + i % 28, "base " + std::to_string(i));
    return out;
}

void write_in_place(const std::string& path, const std::string& bytes, int pieces, int pause_us)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const size_t piece = bytes.size() / pieces + 1;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        ASSERT_EQ(::write(fd, bytes.data() + at, n), static_cast<ssize_t>(n));
        if (pause_us > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
    }
    ::close(fd);
}

void rename_over(const std::string& path, const std::string& bytes)
{
    const std::string temp = path + ".writer";
    write_bytes(temp, bytes);
    ASSERT_EQ(::rename(temp.c_str(), path.c_str()), 0);
}

// Every text in the message file and in what was kept aside beside it.
std::multiset<std::string> texts_in(const t_temp_folder& folder)
{
    std::multiset<std::string> texts;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "quillmer.dat" && name.rfind("quillmer.outside-", 0) != 0)
            continue;
        const auto read = messages::read_message_text(read_bytes(entry.path().string()), 7, today());
        for (const auto& r : records_of(read.mess_list))
            texts.insert(r.text);
    }
    return texts;
}

struct t_writer {
    const char* name;
    // What the other program does to the file, given its path and the bytes
    // it wants there.
    std::function<void(const std::string& path, const std::string& bytes)> write;
    int trials;
    int latest_save_us;  // the save comes at a random moment up to this
};

struct t_run {
    std::string path, archive;
    messages::t_mess_list list;
    messages::t_unread_part unread;
    messages::t_file_memory memory;

    messages::t_guarded_save save(messages::t_when_moving when, int64_t now_ns = platform::wall_clock_ns())
    {
        return messages::save_guarded(path, archive, list, unread, memory, 7, today(), when, now_ns);
    }
    // Once the writer is done and its file has settled, as a later save finds it.
    void save_when_settled()
    {
        const auto result = save(messages::t_when_moving::put_off, platform::wall_clock_ns() + 2 * platform::settle_ns);
        ASSERT_TRUE(result.saved);
    }
    void enter(int month, int day, const std::string& text)
    {
        messages::enter_message(list, {2027, month, day, -1, -1}, text);
        messages::note_entry(unread, {2027, month, day, -1, -1});
    }
};

}  // namespace

TEST(outside_writers, a_save_at_any_moment_of_another_programs_write_loses_no_message)
{
    const std::string base = base_lines(3000);
    const std::vector<t_writer> writers = {
        {"in place, one write", [](auto& p, auto& b) { write_in_place(p, b, 1, 0); }, 60, 2000},
        {"in place, fast pieces", [](auto& p, auto& b) { write_in_place(p, b, 40, 20); }, 40, 3000},
        {"in place, slow pieces", [](auto& p, auto& b) { write_in_place(p, b, 20, 1500); }, 20, 35000},
        {"cp", [](auto& p, auto& b) {
             write_bytes(p + ".source", b);
             ASSERT_EQ(std::system(("cp '" + p + ".source' '" + p + "'").c_str()), 0);
         }, 30, 6000},
        {"new file renamed over it", [](auto& p, auto& b) { rename_over(p, b); }, 60, 2000},
    };
    std::mt19937 random(20261222);
    for (const t_writer& writer : writers) {
        int lost = 0;
        for (int trial = 0; trial < writer.trials; ++trial) {
            t_temp_folder folder;
            t_run run{folder.file("quillmer.dat"), folder.file("quillmer.old"), {}, {}, {}};
            write_bytes(run.path, base);
            fs::last_write_time(run.path, fs::last_write_time(run.path) - std::chrono::seconds(5));
            run.list = messages::read_message_text(base, 7, today()).mess_list;
            run.memory.stamp = platform::file_stamp(run.path);
            run.enter(11, 11, "ours " + std::to_string(trial));
            const std::string theirs = base + line(12, 12, "theirs " + std::to_string(trial));

            std::thread other([&] { writer.write(run.path, theirs); });
            std::this_thread::sleep_for(std::chrono::microseconds(random() % writer.latest_save_us));
            // Half the saves are the window's (put off), half an end's (both kept).
            const auto when = trial % 2 ? messages::t_when_moving::keep_both : messages::t_when_moving::put_off;
            ASSERT_NO_THROW(run.save(when)) << writer.name;
            other.join();
            run.save_when_settled();

            const std::multiset<std::string> texts = texts_in(folder);
            const bool whole = texts.count("ours " + std::to_string(trial)) == 1 &&
                               texts.count("theirs " + std::to_string(trial)) >= 1 &&
                               texts.count("base 0") >= 1 && texts.count("base 2999") >= 1;
            int present = 0;
            for (int i = 0; i < 3000; ++i)
                present += texts.count("base " + std::to_string(i)) > 0;
            lost += !whole || present != 3000;
            if ((!whole || present != 3000) && std::getenv("QUILL_DEBUG_WRITERS"))
                std::fprintf(stderr, "%s trial %d: ours %d theirs %d base %d\n", writer.name, trial,
                             (int)texts.count("ours " + std::to_string(trial)),
                             (int)texts.count("theirs " + std::to_string(trial)), present);
        }
        EXPECT_EQ(lost, 0) << writer.name << ": " << lost << " of " << writer.trials << " trials lost messages";
    }
}

TEST(outside_writers, a_rename_over_the_file_between_the_merge_and_the_save_is_merged_again)
{
    // A writer that puts a new whole file in place again and again: every
    // file it leaves is whole, so only the moment of the rename can lose its
    // line. The clock says the files have settled, so that only the check of
    // the rename protects them.
    t_temp_folder folder;
    t_run run{folder.file("quillmer.dat"), folder.file("quillmer.old"), {}, {}, {}};
    write_bytes(run.path, "");
    run.memory.stamp = platform::file_stamp(run.path);
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread other([&] {
        std::string mine;
        for (int i = 0; !stop; ++i) {
            // Each pass adds its line to what is in the file now, as an
            // editor that reads, changes and writes would.
            std::string now_there = read_bytes(run.path);
            std::string extra = line(10, 1 + i % 28, "writer " + std::to_string(i));
            rename_over(run.path, now_there + extra);
            written = i + 1;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    for (int i = 0; i < 150; ++i) {
        run.enter(9, 1 + i % 28, "ours " + std::to_string(i));
        run.save(messages::t_when_moving::put_off, platform::wall_clock_ns() + 10 * platform::settle_ns);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    other.join();
    run.save_when_settled();
    const std::multiset<std::string> texts = texts_in(folder);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(texts.count("ours " + std::to_string(i)), 1u) << i;
    // The writer reads the file it replaces: a line of its own that a save
    // of ours dropped would be missing from then on.
    int writers_lost = 0;
    for (int i = 0; i < written; ++i)
        writers_lost += texts.count("writer " + std::to_string(i)) == 0;
    EXPECT_EQ(writers_lost, 0) << "of " << written;
}

TEST(outside_writers, an_older_copy_put_in_place_deletes_nothing_this_run_saved)
{
    struct t_case {
        const char* name;
        bool older_mtime;   // the copy keeps its old modification time (cp -p, a restore)
        bool deleted_here;  // this run deleted one of the records the copy lacks
    };
    const t_case cases[] = {
        {"a copy with the time of its writing", false, false},
        {"a copy that keeps its old time", true, false},
        {"a record this run deleted stays deleted", false, true},
    };
    for (const t_case& c : cases) {
        t_temp_folder folder;
        t_run run{folder.file("quillmer.dat"), folder.file("quillmer.old"), {}, {}, {}};
        // The copy is of the file from before ten messages came (another run).
        const std::string old_file = line(1, 1, "old one") + line(1, 2, "theirs too");
        std::string at_start = old_file;
        for (int i = 0; i < 10; ++i)
            at_start += line(3, 1 + i, "earlier " + std::to_string(i));
        write_bytes(run.path, at_start);
        const std::string copy = folder.file("copy.dat");
        write_bytes(copy, old_file);
        fs::last_write_time(run.path, fs::last_write_time(run.path) - std::chrono::seconds(5));
        run.list = messages::read_message_text(at_start, 7, today()).mess_list;
        run.memory.stamp = platform::file_stamp(run.path);
        run.enter(4, 4, "entered");
        run.save_when_settled();
        // Later in the run: maybe a deletion, then the copy is put in place.
        if (c.deleted_here)
            run.enter(3, 1, "");
        if (c.older_mtime)
            fs::last_write_time(copy, fs::last_write_time(run.path) - std::chrono::hours(24));
        else
            fs::last_write_time(copy, fs::last_write_time(run.path) + std::chrono::seconds(5));
        fs::rename(copy, run.path);

        const auto result = run.save(messages::t_when_moving::put_off, platform::wall_clock_ns() + 10 * platform::settle_ns);
        ASSERT_TRUE(result.saved) << c.name;
        EXPECT_TRUE(result.took_outside) << c.name;
        const int first = c.deleted_here ? 1 : 0;
        EXPECT_EQ(result.kept_records, 10 - first) << c.name;
        const auto saved = messages::read_message_text(read_bytes(run.path), 7, today());
        std::vector<t_record> expected = {{{2027, 1, 1, -1, -1}, "old one"}, {{2027, 1, 2, -1, -1}, "theirs too"}};
        for (int i = first; i < 10; ++i)
            expected.push_back({{2027, 3, 1 + i, -1, -1}, "earlier " + std::to_string(i)});
        expected.push_back({{2027, 4, 4, -1, -1}, "entered"});
        EXPECT_EQ(records_of(saved.mess_list), expected) << c.name;
        // The next save finds its own file: nothing is kept twice.
        run.enter(4, 5, "next");
        EXPECT_EQ(run.save(messages::t_when_moving::put_off).kept_records, 0) << c.name;
    }
}

TEST(outside_writers, a_saved_text_the_file_lacks_stays_before_a_newer_text_and_after_an_older_one)
{
    // The file holds another text for a saved record's block: written after
    // the save (an editor) its text stays the block's message; with a time
    // before the save (a restore) it is the older one, and the saved text
    // stays the block's message. Neither text is lost.
    struct t_case {
        const char* name;
        std::chrono::seconds file_time;  // relative to the save's file
        const char* block_message;
    };
    for (const t_case& c : {t_case{"edited after the save", std::chrono::seconds(5), "edited"},
                            t_case{"a copy from before the save", -std::chrono::seconds(3600), "first"}}) {
        t_temp_folder folder;
        t_run run{folder.file("quillmer.dat"), folder.file("quillmer.old"), {}, {}, {}};
        run.enter(5, 5, "first");
        run.enter(6, 6, "other");
        run.save_when_settled();
        run.unread.changed_keys.clear();  // as for records this run loaded and saved unchanged
        const auto saved_time = fs::last_write_time(run.path);
        write_bytes(run.path, line(5, 5, "edited") + line(6, 6, "other"));
        fs::last_write_time(run.path, saved_time + c.file_time);
        const auto result =
            run.save(messages::t_when_moving::put_off, platform::wall_clock_ns() + 10 * platform::settle_ns);
        EXPECT_EQ(result.kept_records, 1) << c.name;
        const auto saved = messages::read_message_text(read_bytes(run.path), 7, today());
        const auto records = records_of(saved.mess_list);
        ASSERT_EQ(records.size(), 3u) << c.name;
        bool has_inner = false;
        std::string message;
        saved.mess_list.find_mess(2027, 5, 5, -1, -1, has_inner, message);
        EXPECT_EQ(message, c.block_message) << c.name;
        EXPECT_EQ(records[2], (t_record{{2027, 6, 6, -1, -1}, "other"})) << c.name;
    }
    EXPECT_NE(messages::older_copy_text("quillmer.dat", 1).find("1 message saved"), std::string::npos);
}

TEST(still_file, a_file_is_taken_only_when_it_has_been_left_alone)
{
    t_temp_folder folder;
    const std::string path = folder.file("quillmer.dat");
    EXPECT_EQ(platform::read_if_still(path).state, platform::t_still_read::t_state::missing);
    write_bytes(path, "  2027   1   1  -1  -1 a\r\n");
    // Just written: it may be a writer's first piece.
    EXPECT_EQ(platform::read_if_still(path).state, platform::t_still_read::t_state::moving);
    const int64_t mtime = platform::file_stamp(path)->mtime_ns;
    struct t_case {
        int64_t now_ns;
        platform::t_still_read::t_state state;
    };
    for (const t_case& c : {t_case{mtime + platform::settle_ns / 2, platform::t_still_read::t_state::moving},
                            t_case{mtime + platform::settle_ns + 1, platform::t_still_read::t_state::still},
                            // A file time far ahead of the clock is no writer at work.
                            t_case{mtime - 3 * platform::settle_ns, platform::t_still_read::t_state::still}}) {
        const auto read = platform::read_if_still(path, c.now_ns);
        EXPECT_EQ(read.state, c.state) << c.now_ns - mtime;
        if (c.state == platform::t_still_read::t_state::still) {
            EXPECT_EQ(read.bytes, "  2027   1   1  -1  -1 a\r\n");
        }
    }
    // A last line without CR LF is read whole.
    write_bytes(path, "  2027   1   1  -1  -1 no line end");
    const auto read = platform::read_if_still(path, platform::wall_clock_ns() + 2 * platform::settle_ns);
    EXPECT_EQ(read.bytes, "  2027   1   1  -1  -1 no line end");
}

TEST(outside_writers, what_a_writer_puts_into_the_file_a_save_replaced_is_taken_in_at_the_next_save)
{
    // The writer opened the file just before the save swapped it out, and
    // writes into it after: the name has gone to the save's file, the
    // writer's bytes must not go with the old one.
    t_temp_folder folder;
    t_run run{folder.file("quillmer.dat"), folder.file("quillmer.old"), {}, {}, {}};
    write_bytes(run.path, line(1, 1, "at start"));
    fs::last_write_time(run.path, fs::last_write_time(run.path) - std::chrono::seconds(5));
    run.list = messages::read_message_text(read_bytes(run.path), 7, today()).mess_list;
    run.memory.stamp = platform::file_stamp(run.path);
    const int writer = ::open(run.path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    run.enter(2, 2, "ours");
    ASSERT_TRUE(run.save(messages::t_when_moving::put_off).saved);
    const std::string theirs = line(3, 3, "written into the old file");
    ASSERT_EQ(::write(writer, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
    ::close(writer);

    // Just written: the window's save waits for it to settle.
    run.enter(4, 4, "more");
    EXPECT_FALSE(run.save(messages::t_when_moving::put_off).saved);
    const auto result = run.save(messages::t_when_moving::put_off, platform::wall_clock_ns() + 2 * platform::settle_ns);
    ASSERT_TRUE(result.saved);
    EXPECT_TRUE(result.took_outside);
    const std::multiset<std::string> texts = texts_in(folder);
    for (const char* text : {"at start", "ours", "written into the old file", "more"})
        EXPECT_EQ(texts.count(text), 1u) << text;
}

TEST(outside_writers, an_end_that_cannot_wait_keeps_the_other_programs_file_beside_its_own)
{
    t_temp_folder folder;
    t_run run{folder.file("quillmer.dat"), folder.file("quillmer.old"), {}, {}, {}};
    run.enter(2, 2, "ours");
    run.save_when_settled();
    // Another program is in the middle of its write (its file changed just now).
    const int writer = ::open(run.path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(writer, 0);
    const std::string first_half = line(5, 5, "their first");
    ASSERT_EQ(::write(writer, first_half.data(), first_half.size()), static_cast<ssize_t>(first_half.size()));

    EXPECT_FALSE(run.save(messages::t_when_moving::put_off).saved) << "the window waits for it";
    const auto result = run.save(messages::t_when_moving::keep_both);
    ASSERT_TRUE(result.saved);
    EXPECT_EQ(fs::path(result.kept_aside).filename().string().rfind("quillmer.outside-", 0), 0u) << result.kept_aside;
    // The writer goes on: its file, now under the other name, gets it all.
    const std::string second_half = line(6, 6, "their second");
    ASSERT_EQ(::write(writer, second_half.data(), second_half.size()), static_cast<ssize_t>(second_half.size()));
    ::close(writer);
    EXPECT_EQ(read_bytes(result.kept_aside), first_half + second_half);
    EXPECT_EQ(read_bytes(run.path), line(2, 2, "ours"));
    EXPECT_NE(messages::kept_aside_text(run.path, result.kept_aside).find(result.kept_aside), std::string::npos);
}
