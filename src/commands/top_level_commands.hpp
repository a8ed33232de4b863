#pragma once
// The top-level entries, one file each; the program's tree lists them in help order. Each file
// includes this header, so its entry has the external linkage the tree links against.
#include "cli/command_table.hpp"

namespace qv {

namespace service {
extern const CommandSpec kStatus;
extern const CommandSpec kLogin;
}  // namespace service
namespace env {
extern const CommandSpec kGroup;
}
namespace cloudphone {
extern const CommandSpec kGroup;
}
namespace group {
extern const CommandSpec kGroup;
}
namespace tag {
extern const CommandSpec kGroup;
}
namespace proxy {
extern const CommandSpec kGroup;
}
namespace schedule {
extern const CommandSpec kGroup;
}

}  // namespace qv
