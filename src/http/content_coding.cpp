#include "http/content_coding.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "common/ascii.hpp"

namespace qv {
namespace {

// zlib counts in 32-bit units: larger inputs go in slices.
constexpr std::size_t kMaxSlice = std::numeric_limits<uInt>::max();
constexpr std::size_t kFirstRoom = 64 * 1024;

// Window bits: 15 with the zlib wrapper, -15 bare, 15 + 16 for the gzip wrapper.
constexpr int kZlibWindow = 15;
constexpr int kRawWindow = -15;
constexpr int kGzipWindow = 15 + 16;

std::string_view coding_name(Coding coding) { return coding == Coding::gzip ? "gzip" : "deflate"; }

// One pass of inflate over `coded` with the given window bits, output appended to `decoded`.
class Inflater {
 public:
  explicit Inflater(int window) { ok_ = inflateInit2(&stream_, window) == Z_OK; }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }

  // Z_STREAM_END once a whole stream was taken (`*used` says how much of `coded`), else the
  // error, with the decoder's words in `text`.
  int run(std::string_view coded, ByteBuffer& decoded, std::size_t* used, std::string* text) {
    if (!ok_) {
      *text = "the decoder could not start";
      return Z_MEM_ERROR;
    }
    std::size_t taken = 0;
    for (;;) {
      if (decoded.room_size() == 0) decoded.reserve(std::max(kFirstRoom, decoded.capacity() * 2));
      const std::size_t slice = std::min(coded.size() - taken, kMaxSlice);
      const std::size_t room = std::min(decoded.room_size(), kMaxSlice);
      stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data() + taken));
      stream_.avail_in = static_cast<uInt>(slice);
      stream_.next_out = reinterpret_cast<Bytef*>(decoded.room());
      stream_.avail_out = static_cast<uInt>(room);
      const int status = inflate(&stream_, Z_NO_FLUSH);
      taken += slice - stream_.avail_in;
      decoded.commit(room - stream_.avail_out);
      if (status == Z_STREAM_END) {
        *used = taken;
        return status;
      }
      if (status == Z_BUF_ERROR && stream_.avail_out != 0) {
        // Room was left and nothing moved: the input is spent before the stream's end.
        *text = "the data ends before the compressed stream does";
        return Z_DATA_ERROR;
      }
      if (status != Z_OK && status != Z_BUF_ERROR) {
        *text = stream_.msg != nullptr ? stream_.msg : "invalid compressed data";
        return status == Z_NEED_DICT ? Z_DATA_ERROR : status;
      }
    }
  }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

std::optional<DecodeFailure> inflate_all(Coding coding, std::string_view coded, ByteBuffer& decoded) {
  const std::string name(coding_name(coding));
  std::size_t used = 0;
  std::string text;
  if (coding == Coding::deflate) {
    int status = Inflater(kZlibWindow).run(coded, decoded, &used, &text);
    if (status != Z_STREAM_END && decoded.empty()) {
      // No zlib wrapper: a bare stream, as some servers send for "deflate".
      text.clear();
      status = Inflater(kRawWindow).run(coded, decoded, &used, &text);
    }
    if (status != Z_STREAM_END) return DecodeFailure{name, text};
    if (used != coded.size()) return DecodeFailure{name, "bytes follow the end of the compressed data"};
    return std::nullopt;
  }
  // gzip: one member or several in a row, each decoded onto the end of the last.
  do {
    const int status = Inflater(kGzipWindow).run(coded, decoded, &used, &text);
    if (status != Z_STREAM_END) return DecodeFailure{name, text};
    coded.remove_prefix(used);
  } while (!coded.empty());
  return std::nullopt;
}

}  // namespace

std::optional<Coding> coding_named(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Coding>, 4> kNames{{
      {"identity", Coding::identity},
      {"gzip", Coding::gzip},
      {"x-gzip", Coding::gzip},
      {"deflate", Coding::deflate},
  }};
  for (const auto& [known, coding] : kNames) {
    if (equals_ignoring_case(name, known)) return coding;
  }
  return std::nullopt;
}

std::vector<std::string> coding_list(std::string_view value) {
  std::vector<std::string> names;
  for (;;) {
    const std::size_t comma = value.find(',');
    const std::string_view name = trim_blanks(value.substr(0, comma));
    if (!name.empty()) names.emplace_back(name);
    if (comma == std::string_view::npos) return names;
    value.remove_prefix(comma + 1);
  }
}

std::optional<DecodeFailure> decode_coding(Coding coding, std::string_view coded, ByteBuffer& decoded) {
  if (coding == Coding::identity) {
    decoded.append(coded);
    return std::nullopt;
  }
  if (coded.empty()) return std::nullopt;  // no body (a 204, say) whatever the coding
  return inflate_all(coding, coded, decoded);
}

}  // namespace qv
