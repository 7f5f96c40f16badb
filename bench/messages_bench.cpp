// Loading and saving a message file of 100,000 records, the file on disk and
// flushed as the program does it. Both should stay well under 150 ms; the
// table gives them, as every benchmark, next to the fill of the same run too.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench_support.h"
#include "messages/archive.h"
#include "messages/message_entry.h"
#include "messages/message_file.h"
#include "platform/datetime.h"
#include "platform/text_file.h"

namespace {

constexpr int record_count = 100'000;

class t_bench_folder {
public:
    t_bench_folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quill-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern + "/";
    }
    ~t_bench_folder() { std::filesystem::remove_all(path_); }
    std::string file(const char* name) const { return path_ + name; }

private:
    std::string path_;
};

// Records of every level spread over the coming years, texts of 5 to 60 bytes.
messages::t_mess_list many_records()
{
    messages::t_mess_list list;
    const char* texts[] = {"Dentist", "Meeting with the accountant about the quarterly figures",
                           "Birthday - buy a present", "  indented", "caf\xc3\xa9 at ten"};
    for (int i = 0; i < record_count; ++i) {
        const int level = i % 5;
        list.add(std::make_unique<messages::t_list_itm>(
            texts[i % 5], 2000 + i % 30, level >= 1 ? 1 + i % 12 : -1, level >= 2 ? 1 + i % 28 : -1,
            level >= 3 ? i % 24 : -1, level >= 4 ? (i % 4) * 15 : -1));
    }
    return list;
}

const platform::t_date_time now_1999 = platform::encode_date(1999, 6, 1);

void BM_load_messages(benchmark::State& state)
{
    t_bench_folder folder;
    const std::string dat = folder.file(messages::message_file_name), bak = folder.file(messages::backup_file_name);
    messages::save_messages(dat, many_records());
    messages::t_mess_list list;
    messages::t_unread_part unread;
    for (auto _ : state) {
        messages::load_messages(dat, bak, 7, now_1999, list, unread);
        benchmark::DoNotOptimize(list.count());
    }
    if (list.count() != record_count)
        state.SkipWithError("records lost");
    state.SetItemsProcessed(state.iterations() * record_count);
}

void BM_save_messages(benchmark::State& state)
{
    t_bench_folder folder;
    const std::string dat = folder.file(messages::message_file_name);
    const messages::t_mess_list list = many_records();
    for (auto _ : state)
        messages::save_messages(dat, list);
    state.SetItemsProcessed(state.iterations() * record_count);
}

// The same work without the disk, to tell the parsing from the file system.
void BM_read_message_text(benchmark::State& state)
{
    const std::string file = messages::message_file_text(many_records());
    for (auto _ : state) {
        auto result = messages::read_message_text(file, 7, now_1999);
        benchmark::DoNotOptimize(result.mess_list.count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

void BM_message_file_text(benchmark::State& state)
{
    const messages::t_mess_list list = many_records();
    for (auto _ : state) {
        std::string text = messages::message_file_text(list);
        benchmark::DoNotOptimize(text.data());
    }
}

// The first lookup after a load makes the list's index of every record: the
// first display pass after the start pays it once.
void BM_first_lookup(benchmark::State& state)
{
    const std::string file = messages::message_file_text(many_records());
    std::optional<messages::t_read_result> read;
    for (auto _ : state) {
        state.PauseTiming();
        read.reset();
        read = messages::read_message_text(file, 7, now_1999);
        state.ResumeTiming();
        bool has_inner = false;
        std::string mess;
        read->mess_list.find_mess(2001, 2, -1, -1, -1, has_inner, mess);
        benchmark::DoNotOptimize(has_inner);
    }
}

// What a start pays for the archive: reading an archive of 100,000 expired
// records and finding that none comes back (the usual case), on the disk.
void BM_archive_at_start(benchmark::State& state)
{
    t_bench_folder folder;
    const std::string dat = folder.file(messages::message_file_name), old = folder.file(messages::archive_file_name);
    const platform::t_date_time far_ahead = platform::encode_date(2040, 1, 1);
    platform::write_file_atomically(old, messages::message_file_text(many_records()));
    messages::t_mess_list list;
    messages::t_unread_part unread;
    for (auto _ : state) {
        const int back = messages::restore_from_archive(old, dat, 7, far_ahead, list, unread);
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * record_count);
}

BENCHMARK(BM_archive_at_start)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_messages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_first_lookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_save_messages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_message_text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_message_file_text)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    bench::start_gui(argc, argv);
    bench::register_fill();
    return bench::run_with_ratios(argc, argv);
}
