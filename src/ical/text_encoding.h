#pragma once
// The bytes of a calendar file as the reader takes them: UTF-8 (or the
// 8-bit text they are). Windows programs write a UTF-8 byte-order mark, and
// some write UTF-16 of either byte order, with or without its mark.
#include <string>
#include <string_view>

namespace ical {

// The bytes without a UTF-8 byte-order mark, or UTF-16 decoded into storage
// (a lone surrogate becoming U+FFFD); any other bytes as they are.
std::string_view calendar_text(std::string_view bytes, std::string& storage);

}  // namespace ical
