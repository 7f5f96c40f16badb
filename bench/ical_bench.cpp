// Importing an iCalendar file of 100,000 events as a calendar program exports
// them: libical's parse, the zones and the expansion of the recurring ones,
// and the merge into a message file, all in memory (the command adds one
// write of the message file and one append to the log, each flushed once).
// The events are those bench/ical_events.py writes, which gives the file for
// timing the real command.

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "ical/ical_import.h"
#include "ical/import_merge.h"
#include "platform/datetime.h"

namespace {

constexpr int event_count = 100'000;

constexpr const char* berlin_zone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
    "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

// "YYYYMMDD" of the day so many days after 1 January of the year.
std::string day_text(int year, int days)
{
    const platform::t_date d = platform::decode_date(platform::encode_date(year, 1, 1) + days);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
    return text;
}

std::string wall_text(int year, int minutes)
{
    char time[16];
    std::snprintf(time, sizeof time, "T%02d%02d00", minutes % 1440 / 60, minutes % 60);
    return day_text(year, minutes / 1440) + time;
}

// Timed events of 30 minutes every 10 minutes from 08:00 on 1 January of
// next year; every 10th all-day on its day, every 100th weekly with COUNT=4.
std::string many_events(int year)
{
    std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quillmere bench//EN\r\n";
    out += berlin_zone;
    for (int i = 0; i < event_count; ++i) {
        const int start = 8 * 60 + 10 * i;
        out += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(i) + "@bench.example\r\nDTSTAMP:20260101T000000Z\r\n";
        if (i % 10 == 0)
            out += "DTSTART;VALUE=DATE:" + day_text(year, start / 1440) + "\r\nDTEND;VALUE=DATE:" +
                   day_text(year, start / 1440 + 1) + "\r\n";
        else
            out += "DTSTART;TZID=Europe/Berlin:" + wall_text(year, start) + "\r\nDTEND;TZID=Europe/Berlin:" +
                   wall_text(year, start + 30) + "\r\n";
        if (i % 100 == 0)
            out += "RRULE:FREQ=WEEKLY;COUNT=4\r\n";
        out += "SUMMARY:Event " + std::to_string(i) + ": meeting\\, room " + std::to_string(i % 50) +
               "\\; bring the notes\r\nEND:VEVENT\r\n";
    }
    return out + "END:VCALENDAR\r\n";
}

const std::string& calendar_file()
{
    static const std::string file = many_events(platform::decode_date(platform::now()).year + 1);
    return file;
}

void BM_ical_read(benchmark::State& state)
{
    const std::string& file = calendar_file();
    size_t messages = 0;
    for (auto _ : state) {
        const ical::t_ical_reading reading = ical::read_ical(file, platform::now());
        messages = reading.candidates.size();
        benchmark::DoNotOptimize(messages);
    }
    if (messages != event_count + event_count / 100 * 3)
        state.SkipWithError("events lost");
    state.SetItemsProcessed(state.iterations() * event_count);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

// The read and the merge into an empty message file: the new file's bytes.
void BM_ical_import(benchmark::State& state)
{
    const std::string& file = calendar_file();
    const messages::t_folder_messages empty;
    for (auto _ : state) {
        const ical::t_ical_reading reading = ical::read_ical(file, platform::now());
        const ical::t_import_plan plan = ical::plan_import(empty, reading.candidates);
        benchmark::DoNotOptimize(plan.file_bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * event_count);
}

BENCHMARK(BM_ical_read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ical_import)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    bench::start_gui(argc, argv);
    bench::register_fill();
    return bench::run_with_ratios(argc, argv);
}
