#pragma once
// A long text as one JSON string, written out a piece at a time: what json_string gives, without
// holding the text twice (and its escaped copy besides) on the way.
#include <cstddef>
#include <functional>
#include <string_view>

namespace qv {

// Bytes read at a time; each piece handed out holds at most a few times as many.
inline constexpr std::size_t kJsonStringSlice = 64 * 1024;

// Hands `put` the bytes of json_string(bytes), in order, quotes included; stops and returns false
// as soon as `put` does. A character is never split between two slices, so the pieces together
// are exactly json_string's text.
bool put_json_string(std::string_view bytes, const std::function<bool(std::string_view)>& put,
                     std::size_t slice = kJsonStringSlice);
// The same for bytes already known to be well-formed UTF-8 (an answer checked as it arrived):
// they are escaped without being read for their validity once more.
bool put_valid_utf8_json_string(std::string_view bytes, const std::function<bool(std::string_view)>& put,
                                std::size_t slice = kJsonStringSlice);

}  // namespace qv
