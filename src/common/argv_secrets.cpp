#include "common/argv_secrets.hpp"

#include <cstring>
#include <functional>

namespace qv {

void wipe_from_argv(int argc, char** argv, std::span<const std::string_view> values) {
  const std::less<const char*> before;  // a total order even for unrelated pointers
  for (const std::string_view value : values) {
    if (value.empty()) continue;
    for (int i = 0; i < argc; ++i) {
      char* const start = argv[i];
      char* const end = start + std::strlen(start);
      if (before(value.data(), start) || before(end, value.data() + value.size())) continue;
      // Same length, so the rest of the command line keeps its place.
      std::memset(start + (value.data() - start), '*', value.size());
      break;
    }
  }
}

}  // namespace qv
