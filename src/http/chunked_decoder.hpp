#pragma once
// Undoes the chunked framing of a body as its bytes arrive: chunk lines (with extensions) are
// taken whole, chunk data is handed on as far as it has come, and the trailer section after the
// last chunk is checked and dropped. Nothing is buffered here: the caller keeps the bytes not
// taken yet and hands them in again, with more, on the next call.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "http/request_failure.hpp"

namespace qv {

class ChunkedDecoder {
 public:
  struct Step {
    std::size_t used = 0;            // bytes of the input taken, from its start
    std::optional<WireFault> fault;  // the framing is broken; nothing more is taken
  };
  // Gets each piece of chunk data, a view into the input (so it may be moved within the same
  // memory before the input's bytes further on are looked at).
  using Sink = std::function<void(std::string_view data)>;

  // Takes what it can of `raw`, the bytes after those taken so far. A chunk line or the trailer
  // section that has not come whole is left for the next call.
  Step decode(std::string_view raw, const Sink& sink);

  // The last chunk and its trailer section have been taken: the body is complete.
  bool done() const { return state_ == State::done; }

 private:
  enum class State { line, data, done };
  State state_ = State::line;
  std::uint64_t data_left_ = 0;
  bool after_data_ = false;  // a line after chunk data starts with that data's CRLF
};

}  // namespace qv
