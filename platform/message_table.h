// The texts of a program in one language, one for every key of its list of
// messages: what both programs' tables are built from, so that a language
// whose table leaves a key out, or gives one twice, does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace host {

template <typename Id, std::size_t COUNT>
struct MessageTable {
    using Texts = std::array<std::string_view, COUNT>;

    struct Entry {
        Id id;
        std::string_view text;
    };

    struct KeyGivenTwice {};
    struct KeyWithoutText {};

    template <std::size_t N>
    static consteval Texts of(const Entry (&entries)[N]) {
        Texts texts{};
        std::array<bool, COUNT> given{};
        for (const Entry& entry : entries) {
            if (given[entry.id]) throw KeyGivenTwice{};
            given[entry.id] = true;
            texts[entry.id] = entry.text;
        }
        for (const bool present : given)
            if (!present) throw KeyWithoutText{};
        return texts;
    }
};

}  // namespace host
