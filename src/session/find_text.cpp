#include "session/find_text.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include <QChar>
#include <QString>

namespace session {

namespace {

// What one character of the Basic Multilingual Plane folds to, worked out at
// its first sight (normalising one character costs far more than reading a
// table) and kept for the run.
class t_fold_table {
public:
    const std::string& of(char32_t c)
    {
        std::lock_guard lock(mutex_);
        std::unique_ptr<std::string>& entry = (*table_)[c];
        if (!entry)
            entry = std::make_unique<std::string>(fold_one(c));
        return *entry;
    }

private:
    static std::string fold_one(char32_t c)
    {
        const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
        QString kept;
        for (const QChar ch : decomposed) {
            const QChar::Category category = ch.category();
            if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                category == QChar::Mark_Enclosing)
                continue;
            kept += ch;
        }
        return kept.toCaseFolded().toStdString();
    }

    std::mutex mutex_;
    std::unique_ptr<std::array<std::unique_ptr<std::string>, 0x10000>> table_ =
        std::make_unique<std::array<std::unique_ptr<std::string>, 0x10000>>();
};

t_fold_table& fold_table()
{
    static t_fold_table table;
    return table;
}

// The length of the UTF-8 sequence at text[i] and its character, or 0 when
// the bytes there are no well-formed sequence.
size_t decode(std::string_view text, size_t i, char32_t& c)
{
    const auto b = [&](size_t k) { return static_cast<uint8_t>(text[i + k]); };
    const uint8_t lead = b(0);
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (b(k) & 0x3F);
    }
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

void fold_for_find(std::string_view text, std::string& out)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
            ++i;
            continue;
        }
        char32_t c = 0;
        const size_t length = decode(text, i, c);
        if (length == 0) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        if (c < 0x10000)
            out += fold_table().of(c);
        else
            out.append(text.substr(i, length));  // beyond the plane: compared as it is
        i += length;
    }
}

std::string fold_for_find(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    fold_for_find(text, out);
    return out;
}

}  // namespace session
