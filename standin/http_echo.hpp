#pragma once
// The HTTP side: every request is answered with a JSON echo of what arrived, unless a fault mode
// says otherwise.
#include <cstdint>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "barrier.hpp"
#include "options.hpp"

namespace standin {

using Request = boost::beast::http::request<boost::beast::http::string_body>;

// "none", "match" or "other"; the key itself never leaves this function.
std::string classify_authorization(const Request& request, const char* expected_key);

// {"method":..,"path":..,"headers":[[name,value]..],"body":..,"has_body":..,"authorization":..}
std::string echo_json(const Request& request, const char* expected_key);

// Serves one accepted connection until it closes; runs on its own thread. A barrier request
// (kBarrierPath) is answered, whatever the fault mode, once `connection`'s predecessors closed.
void serve_http_connection(boost::asio::ip::tcp::socket socket, const Options& options, OpenConnection connection);

}  // namespace standin
