#include "qv_cli/request_failure_words.hpp"

#include <chrono>
#include <string_view>
#include <variant>

#include "common/escape.hpp"

namespace qv {
namespace {

constexpr std::string_view kClientName = "qvhttp";

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      append_hex_byte(out, b);
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// Whole seconds as the program gives them; a limit in milliseconds shows its fraction.
std::string seconds_text(std::chrono::milliseconds limit) {
  std::string text = std::to_string(limit.count() / 1000);
  if (const auto millis = limit.count() % 1000; millis != 0) {
    std::string fraction = std::to_string(1000 + millis).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text;
}

struct CauseText {
  std::string operator()(const cause::OsError& c) const {
    return "OsError(code=" + std::to_string(c.code) + ", text=" + quote(c.text) + ")";
  }
  std::string operator()(const cause::ProtocolError& c) const {
    return "ProtocolError(category=" + quote(c.category) + ", code=" + std::to_string(c.code) +
           ", text=" + quote(c.text) + ")";
  }
  std::string operator()(const cause::Deadline& c) const {
    return "Deadline(seconds=" + seconds_text(c.limit) + ", phase=" + quote(phase_name(c.phase)) + ")";
  }
  std::string operator()(const cause::InvalidHeaderValue& c) const {
    return "InvalidHeaderValue(header=" + quote(c.header) + ")";
  }
  std::string operator()(const cause::UnsupportedCoding& c) const {
    return "UnsupportedCoding(field=" + quote(c.field) + ", coding=" + quote(c.coding) + ")";
  }
  std::string operator()(const cause::DecodeError& c) const {
    return "DecodeError(coding=" + quote(c.coding) + ", text=" + quote(c.text) + ")";
  }
  std::string operator()(const cause::Exception& c) const { return "Exception(text=" + quote(c.text) + ")"; }
  std::string operator()(const cause::UnsupportedMethod& c) const {
    return "UnsupportedMethod(method=" + quote(c.method) + ")";
  }
};

std::string_view kind_name(FailureKind kind) {
  switch (kind) {
    case FailureKind::connect: return "connect";
    case FailureKind::timeout: return "timeout";
    case FailureKind::write: return "write";
    case FailureKind::read_head: return "read of the head";
    case FailureKind::read_body: return "read of the body";
    case FailureKind::protocol: return "protocol";
    case FailureKind::decode: return "decode";
    case FailureKind::invalid_header_value: return "invalid header value";
    case FailureKind::internal: return "internal";
    case FailureKind::unsupported_method: return "unsupported method";
  }
  return "internal";
}

}  // namespace

std::string request_failure_words(const RequestFailure& failure) {
  if (const auto* method = std::get_if<cause::UnsupportedMethod>(&failure.cause)) {
    return "Unsupported HTTP method: " + method->method;
  }
  std::string out(kClientName);
  out += " error: RequestError(kind=";
  out += kind_name(failure.kind);
  out += ", url=";
  out += quote(failure.url);
  out += ", cause=";
  out += std::visit(CauseText{}, failure.cause);
  out += ')';
  return out;
}

}  // namespace qv
