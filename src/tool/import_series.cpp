/*
 * Opens the folder's series file anew for each half of an import: import_series_of works out the
 * new series against the stored book, and add_imported_series later puts them into the store.
 */
#include "tool/import_series.h"

#include "series/imported_series.h"
#include "series/series_store.h"

namespace tool {

series::t_series_import import_series_of(const std::string& folder, ical::t_ical_reading& reading,
                                         platform::t_date_time now)
{
    series::t_series_store store(folder);
    store.read();
    return series::take_series_of(reading, store.book(), now);
}

void add_imported_series(const std::string& folder, const series::t_series_import& made)
{
    // With nothing to add, the series file is not even read.
    if (made.added.empty())
        return;
    series::t_series_store store(folder);
    store.read();
    series::add_imported_series(store, made);
}

}  // namespace tool
