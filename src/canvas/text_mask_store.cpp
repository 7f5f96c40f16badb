#include "canvas/text_mask_store.h"

#include <cstring>

namespace canvas {

namespace {

// About as much as one canvas keeps of its own masks.
constexpr std::size_t max_store_bytes = 24u << 20;

}  // namespace

void t_text_mask_store::key_of(const t_font& font, std::string_view text, std::string& key)
{
    // The name's length, size and style as fixed-width bytes ahead of the
    // name and the text, so that no key can be read two ways.
    const std::size_t name_length = font.name.size();
    char numbers[sizeof(name_length) + sizeof(font.size) + sizeof(font.style)];
    std::memcpy(numbers, &name_length, sizeof(name_length));
    std::memcpy(numbers + sizeof(name_length), &font.size, sizeof(font.size));
    std::memcpy(numbers + sizeof(name_length) + sizeof(font.size), &font.style, sizeof(font.style));
    key.assign(numbers, sizeof(numbers));
    key.append(font.name);
    key.append(text);
}

const t_text_mask* t_text_mask_store::find(const std::string& key) const
{
    const auto it = masks_.find(key);
    return it == masks_.end() ? nullptr : &it->second;
}

void t_text_mask_store::make_room(std::size_t bytes)
{
    if (bytes_ + bytes > max_store_bytes) {
        masks_.clear();
        bytes_ = 0;
    }
}

void t_text_mask_store::add(std::string key, t_text_mask mask)
{
    const std::size_t bytes = mask.bytes() + key.size();
    make_room(bytes);
    if (masks_.try_emplace(std::move(key), std::move(mask)).second)
        bytes_ += bytes;
}

}  // namespace canvas
