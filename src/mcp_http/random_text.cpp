/*
 * Turns bytes from getentropy into lower-case hex text, two digits for each byte.
 */
#include "mcp_http/random_text.hpp"

#include <sys/random.h>  // getentropy
#include <unistd.h>      // getentropy, where the system declares it here

namespace qv::mcp_http {

std::optional<std::string> random_hex(std::size_t bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  unsigned char raw[256];
  // getentropy refuses more than 256 bytes at once, so the buffer's size is also the limit.
  if (bytes > sizeof raw || ::getentropy(raw, bytes) != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes * 2);
  for (std::size_t i = 0; i < bytes; ++i) {
    out += kDigits[raw[i] >> 4];
    out += kDigits[raw[i] & 0xf];
  }
  return out;
}

}  // namespace qv::mcp_http
