#pragma once
// Numbers a client would not keep. Most clients read every JSON number as a double (a
// JavaScript client always does), so an answer's number reaches the model as the double's
// shortest writing: {"id":1868548141708648448} comes out as 1868548141708648400, another
// record's id. Where that can happen, only the answer's text, with every digit, may carry it.
#include <string_view>

namespace qv::mcp {

// True when a number in the JSON text (not in a string) is one a client reading it as a double
// would not keep:
// - an integer beyond 2^53 - 1 in magnitude, however it is written (9007199254740992,
//   -18446744073709551616, 1e300, 2.5e20): past it a double holds every other integer at best,
//   so a client cannot tell the one it holds from its neighbours;
// - any other number whose double does not write back as the same number: more digits than a
//   double keeps (0.10000000000000000001, 9007199254740993.5), or beyond its range (1e400,
//   1e-400, 1.2345e-320). A number like 0.1 or 1.5 writes back as itself and is kept.
// One pass over the text; a text that is not JSON gives some answer, never a read past its end.
bool has_number_a_client_rounds(std::string_view json_text);

}  // namespace qv::mcp
