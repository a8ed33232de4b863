#pragma once
// Where the messages that belong to one incoming message go: the request's reply last, and before
// it any question or notification the request causes. Each message is one whole line of JSON,
// line feed included. Over stdio every channel writes to the one output; over HTTP a channel is
// the POST's own response (plain JSON when the reply is the first thing sent, an event stream
// once something comes before it).
//
// Every channel handed to the dispatcher is ended exactly once: by reply(), or by no_reply() when
// the message gets none (a notification, a response to our question, a call the client cancelled).
// Calls run on the workers, so a channel is ended from any thread, and send() and reply() of one
// channel may come from different threads (never at once).
#include <memory>
#include <string_view>

namespace qv::mcp {

class Channel {
 public:
  virtual ~Channel() = default;
  // A message before the reply (elicitation/create, notifications/cancelled of our question).
  // False when the client can no longer be reached on this channel.
  virtual bool send(std::string_view line) = 0;
  // The request's final message; nothing more is sent on this channel.
  virtual void reply(std::string_view line) = 0;
  // The message gets no reply at all: HTTP answers 202, or closes a cancelled call's stream.
  virtual void no_reply() {}
};

using ChannelPtr = std::shared_ptr<Channel>;

}  // namespace qv::mcp
