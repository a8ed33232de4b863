// The program's own tree: root help, the endpoint table against the tree, and route lookup.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/parser.hpp"
#include "commands/command_tree.hpp"
#include "unit/endpoint_table.hpp"

namespace qv::command_tree_test {
namespace {

// Takes its words by value so that --help can be added after them: {"env", "start"} gives the help
// of env start, and no words at all give the root's. std::get throws when the parse result is
// anything but a Display, so in that case the calling test fails with an exception instead of
// comparing some other text.
std::string help_of(std::vector<std::string_view> args) {
  args.push_back("--help");
  return std::get<Display>(parse_command_line(args, "qv-cli")).text;
}

// Every command key the tree can form.
std::set<std::string> tree_keys() {
  // Keys have the same form as in the endpoint table: the bare name for a top-level command,
  // "group.command" below a group. A set is enough because the tests only ask for membership; two
  // equal keys would merge here without notice.
  std::set<std::string> keys;
  for (const CommandSpec& top : command_tree().subcommands) {
    if (!top.is_group()) {
      // A command that is no group is a key by itself, such as "status".
      keys.insert(std::string(top.name));
      continue;
    }
    // A group gives keys only for its subcommands, not for its own name: "env" alone is absent
    // while "env.start" is present. Only two levels are walked, as in endpoint_routes().
    for (const CommandSpec& sub : top.subcommands) keys.insert(std::string(top.name) + "." + std::string(sub.name));
  }
  return keys;
}

// Compares the whole text, so the order of commands, the blanks and the wording all count.
// Descriptions line up two blanks after the longest entry: "cloudphone" sets the column for
// commands, "--json-data <JSON_DATA>" the one for options. A longer name added to either block
// therefore shifts every row of that block.
TEST(CommandTree, RootHelp) {
  EXPECT_EQ(help_of({}),
            "Quorvanta CLI - Lightweight Local API command-line tool\n"
            "\n"
            "Usage: qv-cli [OPTIONS] <COMMAND>\n"
            "\n"
            "Commands:\n"
            "  status      Check Quorvanta service status\n"
            "  login       Authenticate with API credentials\n"
            "  env         Browser environment management\n"
            "  cloudphone  Cloud phone management\n"
            "  group       Group management\n"
            "  tag         Tag management\n"
            "  proxy       Proxy management\n"
            "  schedule    Cloud Phone Schedules management\n"
            "  help        Print this message or the help of the given subcommand(s)\n"
            "\n"
            "Options:\n"
            "      --port <PORT>            httpServer port (auto-detected via IPC pipe by default)\n"
            "      --api-key <API_KEY>      API Key (Bearer Token), can also be set via QV_API_KEY env var\n"
            "      --timeout <TIMEOUT>      Request timeout in seconds [default: 15]\n"
            "      --json-data <JSON_DATA>  Optional raw JSON payload; commands with dedicated flags may merge "
            "them into this body\n"
            "  -h, --help                   Print help\n"
            "  -V, --version                Print version\n");
}

// Checks selected rows rather than the full text, so flags can be added to env start without
// touching this test as long as the column of the descriptions stays where it is.
TEST(CommandTree, EnvStartHelpShowsItsFlagsAndHidesSn) {
  const std::string help = help_of({"env", "start"});
  EXPECT_TRUE(
      help.starts_with("Start browser environment (by ID, EnvID, or SN)\n\nUsage: qv-cli env start [OPTIONS]\n"));
  // The blanks are part of each expected row. The global --port has 16 blanks after "<PORT>" here
  // but 12 in the root help, because this command has longer options and its descriptions start
  // further right.
  for (const char* line : {"      --id <ID>                    Profile ID (maps to id)\n",
                           "      --unique-id <UNIQUE_ID>      Serial Number (maps to sn / uniqueId)\n",
                           "      --is-headless <true|false>   Start in headless mode\n",
                           "      --port <PORT>                httpServer port"}) {
    EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
  }
  // The parser accepts --sn as another spelling of --unique-id, but the help must not show it. The
  // search covers the whole text, so a description that mentions --sn would fail too.
  EXPECT_EQ(help.find("--sn"), std::string::npos);
  // The global --api-key is described with "Bearer Token" in the root help. Its absence here shows
  // that login's own option replaces the global row instead of being listed beside it.
  EXPECT_EQ(help_of({"login"}).find("Bearer Token"), std::string::npos);  // login's own --api-key text
}

TEST(CommandTree, EnvCloseFlagsHaveNoHelpText) {
  const std::string help = help_of({"env", "close"});
  // The line break directly after "<UNIQUE_ID>" is the point: no padding and no description may
  // follow. The same flag does have a description under env start, so help text belongs to the
  // flag of one command, not to the flag's name.
  EXPECT_NE(help.find("      --unique-id <UNIQUE_ID>\n"), std::string::npos) << help;
}

TEST(EndpointTable, KeysAreUniqueAndRowsPerCommandAsDesigned) {
  // The views in keys and gets point into the table's own strings. They stay valid because
  // endpoint_routes() returns a reference to a vector that lives until the program ends.
  std::set<std::string_view> keys;
  std::map<std::string, int> per_top;
  std::vector<std::string_view> gets;
  for (const EndpointRoute& route : endpoint_routes()) {
    // insert() reports false in second when the key was already there, which names the duplicate
    // at once; the size check below would only show a total that is too low.
    EXPECT_TRUE(keys.insert(route.key).second) << "duplicate key " << route.key;
    EXPECT_TRUE(route.path.starts_with("/")) << route.key;
    EXPECT_TRUE(route.method == "GET" || route.method == "POST") << route.key;
    // Counts by the part before the first dot: "env.start" counts for "env". For "status" find()
    // gives npos, and substr(0, npos) keeps the whole name.
    per_top[route.key.substr(0, route.key.find('.'))]++;
    if (route.method == "GET") gets.push_back(route.key);
  }
  EXPECT_EQ(keys.size(), 75u);
  // The counts add up to the 75 keys above. Comparing whole maps also catches a top-level name
  // that is new or gone, so adding a command means changing its count here, the total and the
  // contract list below.
  const std::map<std::string, int> expected = {{"status", 1}, {"login", 1}, {"env", 27},  {"cloudphone", 26},
                                               {"group", 4},  {"tag", 4},   {"proxy", 4}, {"schedule", 8}};
  EXPECT_EQ(per_top, expected);
  // The GET rows are listed in table order, which is the order of the tree; any other row has to
  // be POST.
  EXPECT_EQ(gets, (std::vector<std::string_view>{"env.ua-versions", "env.platform-list", "tag.list"}));
}

// The API operations in order: a contract of its own, so the rows' routes may not drift.
TEST(EndpointTable, IsTheOrderedListOfApiOperations) {
  struct Row {
    std::string_view key, method, path;
  };
  // Rows are compared by position, so a command moved within the tree fails here even when its
  // route is unchanged. Paths must match to the last character, including the closing slash of the
  // last two rows.
  constexpr Row kContract[] = {
      {"status", "POST", "/status"},
      {"login", "POST", "/api/user/login"},
      {"env.start", "POST", "/api/env/start"},
      {"env.close", "POST", "/api/env/close"},
      {"env.status", "POST", "/api/env/status"},
      {"env.close-all", "POST", "/api/env/closeAll"},
      {"env.clear-cache", "POST", "/api/env/removeLocalCache"},
      {"env.screens", "POST", "/api/env/getAllScreen"},
      {"env.arrange", "POST", "/api/env/arrangeWindows"},
      {"env.processes", "POST", "/api/env/getAllProcessIds"},
      {"env.debug-info", "POST", "/api/env/getAllDebugInfo"},
      {"env.list", "POST", "/api/env/page"},
      {"env.create-quick", "POST", "/api/env/create/quick"},
      {"env.create-advanced", "POST", "/api/env/create/advanced"},
      {"env.update", "POST", "/api/env/update"},
      {"env.delete", "POST", "/api/env/removeToRecycleBin/batch"},
      {"env.info", "POST", "/api/env/detail"},
      {"env.ua-versions", "GET", "/api/env/advanced/ua/versions"},
      {"env.ua-get", "POST", "/api/env/advanced/ua/get"},
      {"env.resolution-list", "POST", "/api/env/base/resolution/list"},
      {"env.platform-list", "GET", "/api/system/platform/list"},
      {"env.lock-query", "POST", "/api/env/lock/query"},
      {"env.timezone-language-list", "POST", "/api/env/base/list"},
      {"env.clear-cloud-cache", "POST", "/api/env/cache/cleanCloud"},
      {"env.fingerprint-refresh", "POST", "/api/env/fingerprint/refresh"},
      {"env.set-group", "POST", "/api/env/setGroup/batch"},
      {"env.set-proxy", "POST", "/api/env/setProxy/batch"},
      {"env.set-remark", "POST", "/api/env/setRemark/batch"},
      {"env.mobile-devices", "POST", "/api/env/base/mobile/devices"},
      {"cloudphone.list", "POST", "/api/cloudphone/page"},
      {"cloudphone.create", "POST", "/api/cloudphone/create"},
      {"cloudphone.edit", "POST", "/api/cloudphone/edit/batch"},
      {"cloudphone.delete", "POST", "/api/cloudphone/delete/batch"},
      {"cloudphone.info", "POST", "/api/cloudphone/info"},
      {"cloudphone.brand-models", "POST", "/api/cloudphone/brand/models"},
      {"cloudphone.update-adb", "POST", "/api/cloudphone/updateAdb"},
      {"cloudphone.exe-command", "POST", "/api/cloudphone/exeCommand"},
      {"cloudphone.power-on", "POST", "/api/cloudphone/powerOn"},
      {"cloudphone.power-off", "POST", "/api/cloudphone/powerOff"},
      {"cloudphone.reset", "POST", "/api/cloudphone/newMachine"},
      {"cloudphone.upload", "POST", "/api/cloudphone/uploadFile"},
      {"cloudphone.file-get-upload-url", "POST", "/api/cloudphone/upload/file/signedUrl"},
      {"cloudphone.file-upload-by-url", "POST", "/api/cloudphone/upload/file"},
      {"cloudphone.file-upload-result", "POST", "/api/cloudphone/upload/file/result"},
      {"cloudphone.file-download", "POST", "/api/cloudphone/download"},
      {"cloudphone.file-download-result", "POST", "/api/cloudphone/download/result"},
      {"cloudphone.set-keybox", "POST", "/api/cloudphone/setKeyBox"},
      {"cloudphone.install-app", "POST", "/api/cloudphone/app/install"},
      {"cloudphone.app-list", "POST", "/api/cloudphone/app/page"},
      {"cloudphone.app-installed-list", "POST", "/api/cloudphone/app/installedList"},
      {"cloudphone.app-start", "POST", "/api/cloudphone/app/start"},
      {"cloudphone.app-restart", "POST", "/api/cloudphone/app/restart"},
      {"cloudphone.app-stop", "POST", "/api/cloudphone/app/stop"},
      {"cloudphone.app-uninstall", "POST", "/api/cloudphone/app/uninstall"},
      {"cloudphone.app-hide-accessibility", "POST", "/api/cloudphone/app/setHideAccessibilityApp"},
      {"group.list", "POST", "/api/envgroup/page"},
      {"group.edit", "POST", "/api/envgroup/edit"},
      {"group.create", "POST", "/api/envgroup/create"},
      {"group.delete", "POST", "/api/envgroup/delete"},
      {"tag.list", "GET", "/api/envtag/all"},
      {"tag.edit", "POST", "/api/envtag/edit"},
      {"tag.create", "POST", "/api/envtag/create"},
      {"tag.delete", "POST", "/api/envtag/delete"},
      {"proxy.list", "POST", "/api/proxyInfo/page"},
      {"proxy.create", "POST", "/api/proxyInfo/add"},
      {"proxy.edit", "POST", "/api/proxyInfo/update"},
      {"proxy.delete", "POST", "/api/proxyInfo/delete"},
      {"schedule.template-market", "POST", "/api/cloudphone/rpa/template/market/page"},
      {"schedule.template-personal", "POST", "/api/cloudphone/rpa/template/personal/page"},
      {"schedule.list", "POST", "/api/cloudphone/rpa/task/page"},
      {"schedule.create-once-task", "POST", "/api/cloudphone/rpa/onceTask/save"},
      {"schedule.cancel", "POST", "/api/cloudphone/rpa/task/cancel"},
      {"schedule.subtask-list", "POST", "/api/cloudphone/rpa/subTask/page"},
      {"schedule.subtask-detail", "POST", "/api/cloudphone/rpa/subTask/detail/"},
      {"schedule.subtask-cancel", "POST", "/api/cloudphone/rpa/subTask/cancel/"},
  };
  const std::vector<EndpointRoute>& routes = endpoint_routes();
  // Has to be an ASSERT: the loop below indexes kContract with the size of routes, and would read
  // past its end if the table had more rows.
  ASSERT_EQ(routes.size(), std::size(kContract));
  for (std::size_t i = 0; i < routes.size(); ++i) {
    // Labelled with the index because the key itself may be the mismatch. After one inserted row,
    // every later index fails as well; the first failure shows where the lists part.
    EXPECT_EQ(routes[i].key, kContract[i].key) << i;
    EXPECT_EQ(routes[i].method, kContract[i].method) << kContract[i].key;
    EXPECT_EQ(routes[i].path, kContract[i].path) << kContract[i].key;
  }
}

// Every key the tree forms has a route, and every route names a command of the tree.
TEST(EndpointTable, MatchesTheCommandTree) {
  const std::set<std::string> formed = tree_keys();
  for (const std::string& key : formed) {
    // lookup_route() walks the tree by name instead of searching the built table, so this loop
    // tests the lookup while the next one tests the table.
    EXPECT_TRUE(lookup_route(key).has_value()) << "no route for " << key;
  }
  for (const EndpointRoute& route : endpoint_routes()) {
    // This direction catches a group that has been given a path of its own: endpoint_routes()
    // would list it under its bare name, which tree_keys() leaves out.
    EXPECT_TRUE(formed.count(route.key)) << "route without a command " << route.key;
  }
}

TEST(EndpointTable, LookupIsExact) {
  struct Case {
    const char* key;
    const char* method;  // nullptr: no row
    const char* path;
  };
  // The hits include commands whose path does not follow from their name, such as cloudphone.reset
  // to newMachine. The misses show that case and a trailing blank count, and that the group "env"
  // exists in the tree but has no route.
  const Case cases[] = {
      {"env.start", "POST", "/api/env/start"},
      {"tag.list", "GET", "/api/envtag/all"},
      {"cloudphone.reset", "POST", "/api/cloudphone/newMachine"},
      {"env.delete", "POST", "/api/env/removeToRecycleBin/batch"},
      {"proxy.create", "POST", "/api/proxyInfo/add"},
      {"proxy.edit", "POST", "/api/proxyInfo/update"},
      {"schedule.subtask-cancel", "POST", "/api/cloudphone/rpa/subTask/cancel/"},
      {"status", "POST", "/status"},
      {"login", "POST", "/api/user/login"},
      {"Env.start", nullptr, nullptr},
      {"env.start ", nullptr, nullptr},
      {"env", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto route = lookup_route(c.key);
    if (c.method == nullptr) {
      EXPECT_FALSE(route.has_value()) << c.key;
      continue;
    }
    // Stops the test before an empty optional is dereferenced below; the cases after it are then
    // not run.
    ASSERT_TRUE(route.has_value()) << c.key;
    EXPECT_EQ(route->method, c.method);
    EXPECT_EQ(route->path, c.path);
  }
}

}  // namespace
}  // namespace qv::command_tree_test
