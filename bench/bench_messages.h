#pragma once
// The benchmarks' messages: count of them spread over the four years shown,
// most on days, some on years, months, hours and quarter-hours, each with a
// text that holds "dentist".
#include <cstdint>
#include <memory>
#include <string>

#include <QDate>

#include "messages/mess_list.h"

namespace bench {

inline void add_spread_messages(messages::t_mess_list& list, int count)
{
    const QDate first(QDate::currentDate().year(), 1, 1);
    const int span = int(first.daysTo(first.addYears(4)));
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < count; ++i) {
        const QDate d = first.addDays(int(int64_t(i) * span / count));
        const int kind = i % 20;
        const int hr = int(next() % 24), qtr = int(next() % 4) * 15;
        std::string text = "Message " + std::to_string(i) + ": dentist at the corner surgery";
        using messages::t_list_itm;
        if (kind == 0)
            list.add(std::make_unique<t_list_itm>(text, d.year(), -1, -1, -1, -1));
        else if (kind == 1)
            list.add(std::make_unique<t_list_itm>(text, d.year(), d.month(), -1, -1, -1));
        else if (kind < 12)
            list.add(std::make_unique<t_list_itm>(text, d.year(), d.month(), d.day(), -1, -1));
        else if (kind < 17)
            list.add(std::make_unique<t_list_itm>(text, d.year(), d.month(), d.day(), hr, -1));
        else
            list.add(std::make_unique<t_list_itm>(text, d.year(), d.month(), d.day(), hr, qtr));
    }
}

}  // namespace bench
