/*
 * Checks a tool call in stages and rewrites it in place. check_arguments first bounds the nesting,
 * then lets a Checker walk the schema's properties, turning digit strings into numbers as it goes,
 * and afterwards looks for missing required members and a broken choice between members. Problems
 * from these later stages gather in one list, so the model can correct them together. Converted
 * values stay in the arguments even when another member fails, so the arguments are in request
 * form only when nothing is returned.
 */
#include "mcp/argument_check.hpp"

#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/flag_value.hpp"
#include "commands/body_rules.hpp"

namespace qv::mcp {

namespace {

// Counted in bytes before quoting and escaping: a string of 40 is quoted whole, one of 41 is
// described by its length alone.
constexpr std::size_t kShownTextChars = 40;

// What a member got, as a model would say it; a long string is shown by its start.
std::string got(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      // With the default handler dump() throws on invalid UTF-8; replace substitutes such bytes,
      // so a malformed string still gets its message.
      if (text.size() <= kShownTextChars)
        return "the string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
      return "a string of " + std::to_string(text.size()) + " bytes";
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "the number " + value.dump();
    case Json::value_t::array: return "an array of " + std::to_string(value.size()) + " items";
    case Json::value_t::object: return "an object";
    default: return "a value of another kind";
  }
}

// Tells an identifier from ordinary text: the pattern must equal kDigitsPattern exactly, otherwise
// the member is treated as a plain string.
bool is_digits_schema(const Json& schema) {
  const auto pattern = schema.find("pattern");
  return pattern != schema.end() && *pattern == kDigitsPattern;
}

// What a value of this schema must be, in words.
std::string expected(const Json& schema) {
  const std::string type = schema.value("type", "");
  if (type == "string") {
    return is_digits_schema(schema) ? "a string of digits, such as \"1868548141708648449\"" : "a string";
  }
  if (type == "integer") {
    // Indexing a const Json by an absent key is undefined, so an integer schema must carry both
    // bounds.
    return "a whole number from " + schema["minimum"].dump() + " to " + schema["maximum"].dump();
  }
  if (type == "boolean") return "true or false";
  if (type == "object") return "an object";
  if (type == "array") {
    // Recurses into the item schema: minItems 1 with boolean items reads "a non-empty array whose
    // items are each true or false".
    const std::string each = schema.contains("items") ? expected(schema["items"]) : "any value";
    const std::string list = schema.value("minItems", 0) > 0 ? "a non-empty array" : "an array";
    return list + " whose items are each " + each;
  }
  return "any value";
}

// The whole number `value` stands for, from a JSON number or a string of digits; nothing if it
// is neither (a float, a sign, a blank, more than 64 bits).
std::optional<std::uint64_t> whole_number(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    // The parser stores non-negative integers as unsigned, so a signed value here is normally
    // negative; one built in code may still be zero or more.
    const std::int64_t n = value.get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
    return std::nullopt;
  }
  if (value.is_string()) {
    return parse_unsigned(value.get_ref<const std::string&>(), std::numeric_limits<std::uint64_t>::max());
  }
  return std::nullopt;
}

// Collects problems instead of stopping at the first; value() and members() call each other to
// descend through objects, carrying the path that names the member.
class Checker {
 public:
  std::vector<std::string> problems;

  // Checks `value` at `where` (a member's name, "proxy.proxyPort", "ids[2]") and puts a passing
  // number given as digits into the form the request takes.
  void value(const std::string& where, const Json& schema, Json& value) {
    const std::string type = schema.value("type", "");
    bool fits = true;
    if (type == "string") {
      fits = is_digits_schema(schema) ? digits(where, value) : value.is_string();
    } else if (type == "integer") {
      fits = integer(schema, value);
    } else if (type == "boolean") {
      fits = value.is_boolean();
    } else if (type == "array") {
      // Without minItems the bound is 0, so an empty array passes.
      fits = value.is_array() && value.size() >= schema.value("minItems", std::size_t{0});
      if (fits && schema.contains("items")) {
        for (std::size_t i = 0; i < value.size(); ++i) {
          // The parameter `value` hides the method of that name, hence `this->`. A bad item is
          // reported under its own path and leaves the array itself fitting.
          this->value(where + "[" + std::to_string(i) + "]", schema["items"], value[i]);
        }
      }
    } else if (type == "object") {
      fits = value.is_object();
      if (fits) members(where + ".", schema, value);
    }
    // digits() and integer() assign only on success, so got() still shows what the client sent.
    if (!fits) problems.push_back("`" + where + "` must be " + expected(schema) + "; got " + got(value) + ".");
  }

  // Follows the schema's properties, not the object's members, so a member the schema doesn't list
  // is neither reported nor changed.
  void members(const std::string& prefix, const Json& schema, Json& object) {
    const auto properties = schema.find("properties");
    if (properties == schema.end()) return;
    for (auto it = properties->begin(); it != properties->end(); ++it) {
      const auto given = object.find(it.key());
      // null is no value: the command's own rules decide, as for a member not given.
      if (given != object.end() && !given->is_null()) value(prefix + it.key(), it.value(), *given);
    }
  }

 private:
  // An identifier: the number its digits spell, written as the command line writes it. Given as
  // a JSON number it is taken only while every client holds it exactly: past 2^53 it may be
  // another record's identifier, rounded on the way.
  bool digits(const std::string& where, Json& value) {
    // The largest 64-bit number, 18446744073709551615, has 20 digits; longer text is refused even
    // if it only has leading zeros.
    if (value.is_string() && value.get_ref<const std::string&>().size() > 20) return false;
    const std::optional<std::uint64_t> n = whole_number(value);
    if (!n) return false;
    // Only JSON numbers are held to this limit: 1868548141708648449 is refused as a number but
    // accepted as a string.
    if (value.is_number() && *n > kLargestExactNumber) {
      problems.push_back("`" + where + "` must be a string of digits; got " + got(value) +
                         ", which may have been rounded on the way: send the identifier as a string.");
      // Returning false would make value() add a second problem for the same member.
      return true;  // told already
    }
    value = *n;
    return true;
  }

  // Both bounds are inclusive and read as unsigned, so they must not be negative. With bounds 1
  // and 100, "80" becomes the number 80 and "0" is refused.
  static bool integer(const Json& schema, Json& value) {
    if (value.is_string() && value.get_ref<const std::string&>().size() > 20) return false;
    const std::optional<std::uint64_t> n = whole_number(value);
    if (!n || *n < schema["minimum"].get<std::uint64_t>() || *n > schema["maximum"].get<std::uint64_t>()) return false;
    value = *n;
    return true;
  }
};

// Null counts as absent, matching members(), so a required member sent as null is reported as not
// given.
bool given(const Json& arguments, std::string_view key) {
  const auto it = arguments.find(key);
  return it != arguments.end() && !it->is_null();
}

std::string member_list(std::span<const std::string_view> keys) {
  std::string out;
  for (std::size_t i = 0; i < keys.size(); ++i) out += (i > 0 ? ", `" : "`") + std::string(keys[i]) + "`";
  return out;
}

}  // namespace

std::size_t nesting_depth(const Json& value, std::size_t limit) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    // Copied, not referenced, because pop_back() destroys the element.
    const auto [at, depth] = pending.back();
    pending.pop_back();
    if (!at->is_structured()) continue;
    const std::size_t inside = depth + 1;
    deepest = std::max(deepest, inside);
    // Stops at the first level past the limit, so the result tells that the limit was exceeded,
    // not the full depth.
    if (deepest > limit) return deepest;
    for (const Json& child : *at) {
      if (child.is_structured()) pending.emplace_back(&child, inside);
    }
  }
  return deepest;
}

std::optional<std::string> check_arguments(const Tool& tool, Json& arguments) {
  const std::string nothing_sent = " Nothing was sent; correct the arguments and call the tool again.";
  // Comes before every other step; 64 levels pass and 65 are refused.
  if (nesting_depth(arguments, kMaxArgumentDepth) > kMaxArgumentDepth) {
    return "The arguments nest deeper than " + std::to_string(kMaxArgumentDepth) + " levels." + nothing_sent;
  }
  const Json& schema = tool.definition["inputSchema"];
  if (!schema.contains("properties") && tool.command->no_body && arguments.is_object() && !arguments.empty()) {
    return tool.name + " takes no arguments; got `" + arguments.begin().key() + "`." + nothing_sent;
  }
  // Null arguments are checked as an empty object, so required members are still reported, while
  // `arguments` itself stays null.
  Json none = Json::object();
  Json& object = arguments.is_object() ? arguments : none;
  Checker check;
  check.members("", schema, object);
  if (const auto required = schema.find("required"); required != schema.end()) {
    for (const Json& key : *required) {
      const std::string& name = key.get_ref<const std::string&>();
      if (given(object, name)) continue;
      // Each required name must also appear under properties, since this is a const lookup.
      const Json& member = schema["properties"][name];
      check.problems.push_back("`" + name + "` is required (" + expected(member) + "); it was not given.");
    }
  }
  const OneOf& one_of = tool.command->one_of;
  const OneOfCount chosen = count_one_of(one_of, object, OneOfGiven::present);
  if (chosen.fails == BodyFailure::Check::none_of) {
    check.problems.push_back(std::string(one_of.exactly_one ? "Exactly one" : "At least one") + " of " +
                             member_list(one_of.members) + " is required; none was given.");
  } else if (chosen.fails == BodyFailure::Check::both_of) {
    check.problems.push_back("Only one of " + member_list(one_of.members) + " may be given; got " +
                             std::to_string(chosen.given) + ".");
  }
  if (check.problems.empty()) return std::nullopt;
  std::string words = "Invalid arguments for " + tool.name + ":";
  for (const std::string& problem : check.problems) words += "\n- " + problem;
  // substr(1) drops the leading space, needed only where the sentence follows another on the same
  // line.
  return words + "\n" + nothing_sent.substr(1);
}

// Json::array makes `content` a list holding one object, instead of leaving the nested braces to
// be interpreted.
Json argument_error_result(const std::string& words) {
  return {{"content", Json::array({{{"type", "text"}, {"text", words}}})}, {"isError", true}};
}

}  // namespace qv::mcp
