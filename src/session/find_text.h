#pragma once
// The form in which find compares texts: without case and without accents,
// so that "Éte" finds "ete", "ÉTÉ" and "été". The query and every searched
// text are folded alike, then compared byte for byte.
#include <string>
#include <string_view>

namespace session {

// UTF-8 in, UTF-8 out: each character case-folded, decomposed (compatibility
// forms too: "ﬁ" gives "fi") and stripped of its combining marks. Bytes that
// are no UTF-8 pass through unchanged, so a query typed with them still finds
// them. Appends to out.
void fold_for_find(std::string_view text, std::string& out);
std::string fold_for_find(std::string_view text);

}  // namespace session
