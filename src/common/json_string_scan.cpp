#include "common/json_string_scan.hpp"

#include <array>
#include <cstring>

#include "common/byte_blocks.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && QV_BYTE_BLOCKS
#include <tmmintrin.h>
#define QV_SHUFFLED_ESCAPES 1
#else
#define QV_SHUFFLED_ESCAPES 0
#endif

namespace qv {

namespace {

constexpr bool needs_json_escape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

// One byte that needs an escape, escaped.
constexpr char* put_json_escape(char* at, unsigned char byte) {
  constexpr const char* kHex = "0123456789abcdef";
  *at++ = '\\';
  switch (byte) {
    case '"': *at++ = '"'; break;
    case '\\': *at++ = '\\'; break;
    case '\b': *at++ = 'b'; break;
    case '\f': *at++ = 'f'; break;
    case '\n': *at++ = 'n'; break;
    case '\r': *at++ = 'r'; break;
    case '\t': *at++ = 't'; break;
    default:
      *at++ = 'u';
      *at++ = '0';
      *at++ = '0';
      *at++ = kHex[byte >> 4];
      *at++ = kHex[byte & 0xF];
  }
  return at;
}

#if QV_BYTE_BLOCKS
// Every byte's escape (what the bytes that need none would get is never used), for writing one
// without a branch on which it is: up to six bytes, stored eight at a time (the block loop
// always has room past them), and how many of them count.
struct Escapes {
  std::array<std::array<char, 8>, 256> bytes{};
  std::array<unsigned char, 256> length{};
};

constexpr Escapes escape_table() {
  Escapes table;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    char* const start = table.bytes[byte].data();
    table.length[byte] = static_cast<unsigned char>(put_json_escape(start, static_cast<unsigned char>(byte)) - start);
  }
  return table;
}

constexpr Escapes kEscapes = escape_table();
#endif

}  // namespace

std::size_t plain_json_string_bytes_bytewise(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80 || needs_json_escape(byte)) break;
    ++i;
  }
  return i;
}

std::size_t escape_json_string_bytes_bytewise(char* out, std::string_view text) {
  char* at = out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (needs_json_escape(byte)) {
      at = put_json_escape(at, byte);
    } else {
      *at++ = c;
    }
  }
  return static_cast<std::size_t>(at - out);
}

#if QV_BYTE_BLOCKS
namespace {

// One block escaped: it is stored whole; each byte in it that needs an escape gets its escape,
// and the rest of the block is stored again after it, read anew from the input. The places come
// from one mask, so no step waits for the one before it. The room of six bytes a byte always
// holds what is stored past the end of the escaped text, and the input goes on at least a block
// past this one. Returns where the next block's bytes go.
inline char* escape_block_by_stops(char* at, const char* in, blocks::Block x, blocks::Mask stops) {
  using namespace blocks;
  store(at, x);
  char* to = at;  // where the byte at the block's start would go, the escapes so far counted
  while (stops != 0) {
    const std::size_t place = first_marked(stops);
    stops = without_first(stops);
    const auto byte = static_cast<unsigned char>(in[place]);
    std::memcpy(to + place, kEscapes.bytes[byte].data(), 8);
    to += kEscapes.length[byte] - 1u;
    store(to + place + 1, load(in + place + 1));
  }
  return to + kBlockBytes;
}

inline blocks::Block escape_stops(blocks::Block x) {
  using namespace blocks;
  return either(below_unsigned(x, 0x20), either(equal(x, '"'), equal(x, '\\')));
}

std::size_t escape_in_blocks(char* out, std::string_view text) {
  using namespace blocks;
  const char* in = text.data();
  const char* const end = in + text.size();
  char* at = out;
  while (end - in >= static_cast<std::ptrdiff_t>(2 * kBlockBytes)) {
    const Block x = load(in);
    at = escape_block_by_stops(at, in, x, bits(escape_stops(x)));
    in += kBlockBytes;
  }
  return static_cast<std::size_t>(at - out) +
         escape_json_string_bytes_bytewise(at, std::string_view(in, static_cast<std::size_t>(end - in)));
}

#if QV_SHUFFLED_ESCAPES
// Where bytes can be shuffled (SSSE3, on every x86-64 processor of the last fifteen years; asked
// once, at the first call), a block whose escapes are all two bytes long (quote, backslash,
// \b \t \n \f \r: all but the rare \u00xx) is escaped eight bytes at a time without a step per
// escape: each half, its controls turned into their letters and followed by backslashes, is
// shuffled into place by the order its mask of escapes picks from a table.
struct EscapeOrders {
  std::array<std::array<unsigned char, 16>, 256> order{};  // lanes 0-7 the bytes, 8 a backslash
  std::array<unsigned char, 256> length{};
};

constexpr EscapeOrders escape_orders() {
  EscapeOrders orders;
  for (std::size_t mask = 0; mask < 256; ++mask) {
    std::size_t at = 0;
    for (unsigned char byte = 0; byte < 8; ++byte) {
      if ((mask >> byte) & 1) orders.order[mask][at++] = 8;
      orders.order[mask][at++] = byte;
    }
    orders.length[mask] = static_cast<unsigned char>(at);
  }
  return orders;
}

constexpr EscapeOrders kEscapeOrders = escape_orders();

#define QV_SHUFFLING [[gnu::target("ssse3"), gnu::always_inline]] inline

QV_SHUFFLING char* shuffle_half(char* at, __m128i half_and_backslashes, unsigned stops) {
  const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kEscapeOrders.order[stops].data()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_shuffle_epi8(half_and_backslashes, order));
  return at + kEscapeOrders.length[stops];
}

[[gnu::target("ssse3")]] std::size_t escape_by_shuffles(char* out, std::string_view text) {
  using namespace blocks;
  const __m128i backslashes = _mm_set1_epi8('\\');
  // The letter of each short control, by its low four bits (08 b, 09 t, 0A n, 0C f, 0D r).
  const __m128i letters = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r', 0, 0);
  const char* in = text.data();
  const char* const end = in + text.size();
  char* at = out;
  while (end - in >= static_cast<std::ptrdiff_t>(2 * kBlockBytes)) {
    const Block x = load(in);
    const Block controls = below_unsigned(x, 0x20);
    const auto stops = static_cast<unsigned>(bits(either(controls, either(equal(x, '"'), equal(x, '\\')))));
    if (stops == 0) {
      store(at, x);
      at += kBlockBytes;
      in += kBlockBytes;
      continue;
    }
    Block y = x;
    if (bits(controls) != 0) {
      const Block letter = _mm_shuffle_epi8(letters, x);
      const Block short_controls = _mm_andnot_si128(equal(letter, 0), both(controls, below_unsigned(x, 0x10)));
      if (bits(short_controls) != bits(controls)) {
        // A control written \u00xx: six bytes, which the orders do not make.
        at = escape_block_by_stops(at, in, x, stops);
        in += kBlockBytes;
        continue;
      }
      y = either(both(short_controls, letter), _mm_andnot_si128(short_controls, x));
    }
    at = shuffle_half(at, _mm_unpacklo_epi64(y, backslashes), stops & 0xFF);
    at = shuffle_half(at, _mm_unpackhi_epi64(y, backslashes), stops >> 8);
    in += kBlockBytes;
  }
  return static_cast<std::size_t>(at - out) +
         escape_json_string_bytes_bytewise(at, std::string_view(in, static_cast<std::size_t>(end - in)));
}
#undef QV_SHUFFLING

bool shuffles_usable() {
  static const bool usable = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return usable;
}
#endif

}  // namespace
#endif

std::size_t escape_json_string_bytes(char* out, std::string_view text) {
#if QV_SHUFFLED_ESCAPES
  if (shuffles_usable()) return escape_by_shuffles(out, text);
#endif
#if QV_BYTE_BLOCKS
  return escape_in_blocks(out, text);
#else
  return escape_json_string_bytes_bytewise(out, text);
#endif
}

std::vector<JsonEscapeWay> json_escape_ways() {
  std::vector<JsonEscapeWay> ways;
#if QV_BYTE_BLOCKS
  ways.push_back(JsonEscapeWay::blocks);
#endif
#if QV_SHUFFLED_ESCAPES
  if (shuffles_usable()) ways.push_back(JsonEscapeWay::shuffles);
#endif
  return ways;
}

std::size_t escape_json_string_bytes_by(JsonEscapeWay way, char* out, std::string_view text) {
#if QV_SHUFFLED_ESCAPES
  if (way == JsonEscapeWay::shuffles && shuffles_usable()) return escape_by_shuffles(out, text);
#endif
#if QV_BYTE_BLOCKS
  if (way == JsonEscapeWay::blocks) return escape_in_blocks(out, text);
#endif
  (void)way;
  return escape_json_string_bytes_bytewise(out, text);
}

}  // namespace qv
