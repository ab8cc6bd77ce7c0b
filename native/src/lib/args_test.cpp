/*
 * Feeds hand-made argument objects and call texts to the checker, the text readers and the typed
 * accessors, and compares exact failure sentences and values. Most checks go through failure_of,
 * where an empty string means the call was accepted. Arguments arrive in three ways: object_args
 * wraps a finished JSON value, read_call_text or parse_call_text parses text and records a
 * repeated key, and take_file_body stores a raw body. Some tests send one text down two of these
 * ways and require equal answers, so a changed sentence or rule in one reader has to be matched in
 * the other.
 */
#include "lib/args.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using lib::ArgSpec;
using lib::ArgType;
using json = nlohmann::ordered_json;

// Goes round the text readers, so `repeated` and `byte_arrays` stay empty: a repeated key can't be
// tested through here, and a Bytes argument stays a JSON array inside the object.
lib::CallArgs object_args(json object) {
  lib::CallArgs args;
  args.object = std::move(object);
  return args;
}

// The specs' order matters, as the check stops at its first failure. The error is read only when
// the check failed; success becomes "".
std::string failure_of(std::string_view command, const std::vector<ArgSpec>& specs, const lib::CallArgs& args) {
  auto checked = lib::check_args(command, specs, args);
  return checked ? "" : checked.error();
}

// The optional `force` is present and right, so only the absent `path` can fail. This sentence has
// no backquotes and no mismatch description, unlike the one for a wrong type.
TEST(ArgsTest, MissingRequiredKeyNamesTheCommandThenTheKey) {
  EXPECT_EQ(failure_of("open_company_file", {{"path", ArgType::Text}, {"force", ArgType::Boolean, true}},
                       object_args({{"force", true}})),
            "command open_company_file missing required key path");
}

// The sentence is the key, the command and then the text of describe_mismatch, so a change to that
// text shows up here as well.
TEST(ArgsTest, WrongTypeNamesTheKeyTheCommandAndTheMismatch) {
  EXPECT_EQ(failure_of("new_row_id", {{"table", ArgType::Text}}, object_args({{"table", 5}})),
            "invalid args `table` for command `new_row_id`: invalid type: integer `5`, expected a string");
  // A required key given as null is a value of the wrong type, not a missing key.
  EXPECT_EQ(failure_of("delete_transaction", {{"id", ArgType::Integer}}, object_args({{"id", nullptr}})),
            "invalid args `id` for command `delete_transaction`: invalid type: null, expected i64");
}

// The flag alone makes the refusal: the object is empty, yet the answer is about the payload and
// not about a missing key.
TEST(ArgsTest, BytesPayloadIsRefusedForTheFirstDeclaredKey) {
  lib::CallArgs bytes;
  bytes.bytes_payload = true;
  EXPECT_EQ(failure_of("spreadsheet_to_csv", {{"bytes", ArgType::Bytes}}, bytes),
            "command spreadsheet_to_csv expected a value for key bytes but the IPC call used a bytes payload");
  // Both arguments are optional and would pass if merely absent, so the payload has to be looked
  // at before the optional flag. The first declared key, `path`, is the one named.
  EXPECT_EQ(failure_of("pdf_text", {{"path", ArgType::Text, true}, {"bytes", ArgType::Bytes, true}}, bytes),
            "command pdf_text expected a value for key path but the IPC call used a bytes payload");
  // A command that reads no argument doesn't look at the payload.
  EXPECT_EQ(failure_of("sync_now", {}, bytes), "");
}

// Covers the three outcomes of a raw body: kept whole, cut just past the limit, and refused
// because no single Bytes argument can take it.
TEST(ArgsTest, AFileBodyIsTheOneBytesArgumentKeptToOneByteOverTheLimit) {
  const std::vector<ArgSpec> pdf = {{"path", ArgType::Text, true}, {"bytes", ArgType::Bytes, true}};
  lib::CallArgs small;
  // The length 6 is given because the literal holds a zero byte, at which a plain C string would
  // end after "%PDF". The 0xff isn't valid UTF-8, so the body has to pass through as bytes and not
  // as text.
  ASSERT_TRUE(lib::take_file_body(std::string("%PDF\0\xff", 6), pdf, small));
  EXPECT_EQ(failure_of("pdf_text", pdf, small), "");
  const lib::Args read(small);
  EXPECT_FALSE(read.has("path"));
  EXPECT_EQ(std::vector<std::uint8_t>(read.bytes("bytes").begin(), read.bytes("bytes").end()),
            (std::vector<std::uint8_t>{'%', 'P', 'D', 'F', 0, 0xff}));

  // The limit is 20971520 bytes, so 20976520 are sent and 20971521 kept. That one surplus byte is
  // what lets file_bytes tell a file over the limit from one exactly at it.
  lib::CallArgs large;
  ASSERT_TRUE(lib::take_file_body(std::string(lib::kMaxFileBytes + 5000, 'x'), pdf, large));
  // The temporary Args lasts until the end of the statement, long enough to read the size. A span
  // kept for later use needs a named Args.
  EXPECT_EQ(lib::Args(large).bytes("bytes").size(), lib::kMaxFileBytes + 1);
  EXPECT_EQ(lib::Args(large).file_bytes("bytes").error(), lib::kFileTooLargeText);

  // Nowhere to put it, or no telling where: left a bytes payload.
  lib::CallArgs none;
  // Set beforehand, so that the last expectation shows a refused body leaves the flag on;
  // check_args relies on it to refuse the call.
  none.bytes_payload = true;
  EXPECT_FALSE(lib::take_file_body("x", {{"path", ArgType::Text}}, none));
  EXPECT_FALSE(lib::take_file_body("x", {{"a", ArgType::Bytes}, {"b", ArgType::Bytes}}, none));
  EXPECT_TRUE(none.bytes_payload);
}

// Runs the same expectations on an empty object and on explicit nulls. `force` and `more` are in
// neither the specs nor the object: the optional readers answer none for them, and texts, which
// has no optional form, answers an empty list.
TEST(ArgsTest, OptionalAbsentOrNullReadsAsNone) {
  std::vector<ArgSpec> specs = {{"id", ArgType::Integer, true}, {"reason", ArgType::Text, true}};
  for (const json& object : {json::object(), json{{"id", nullptr}, {"reason", nullptr}}}) {
    EXPECT_EQ(failure_of("void_transaction", specs, object_args(object)), "") << object;
    // Args keeps a reference and not a copy, so the object has to be a named value that outlives
    // it.
    lib::Args args(object);
    EXPECT_EQ(args.optional_integer("id"), std::nullopt);
    EXPECT_EQ(args.optional_text("reason"), std::nullopt);
    EXPECT_EQ(args.optional_boolean("force"), std::nullopt);
    EXPECT_TRUE(args.texts("more").empty());
  }
  // An optional key that is present must still have the right type.
  EXPECT_EQ(failure_of("void_transaction", specs, object_args({{"reason", 3}})),
            "invalid args `reason` for command `void_transaction`: invalid type: integer `3`, expected a string");
}

// `Path` holds an integer, which would fail as a text if keys were matched without regard to case.
TEST(ArgsTest, ExtraKeysAreIgnored) {
  json object = {{"path", "/tmp/x"}, {"extra", {1, 2}}, {"Path", 5}};
  EXPECT_EQ(failure_of("file_size", {{"path", ArgType::Text}}, object_args(object)), "");
  EXPECT_EQ(lib::Args(object).text("path"), "/tmp/x");
}

// An undeclared argument such as `extra` is refused too. In the third case the repeat lies two
// levels down: the sentence names the top-level argument `extra` and the repeated field `c`. In
// the last case `a` stands in two separate objects, which is no repeat.
TEST(ArgsTest, ARepeatedKeyAnywhereInTheCallIsRefused) {
  struct Case {
    const char* text;
    const char* failure;
  } cases[] = {
      {R"({"table":"payees","table":"accounts"})",
       "invalid args `table` for command `new_row_id`: duplicate field `table`"},
      {R"({"table":"payees","extra":1,"extra":2})",
       "invalid args `extra` for command `new_row_id`: duplicate field `extra`"},
      {R"({"table":"payees","extra":[{"a":1},{"b":{"c":1,"c":2}}]})",
       "invalid args `extra` for command `new_row_id`: duplicate field `c`"},
      {R"({"table":"payees","extra":{"a":1},"more":{"a":2}})", ""},
  };
  for (const auto& c : cases) {
    lib::CallArgs call;
    call.object = lib::parse_call_text(c.text, call.repeated);
    // A repeated key is not a syntax error: parsing succeeds and the refusal comes later, from
    // check_args.
    ASSERT_FALSE(call.object.is_discarded()) << c.text;
    EXPECT_EQ(failure_of("new_row_id", {{"table", ArgType::Text}}, call), c.failure) << c.text;
  }
  // A repeat inside a declared argument is refused in that argument's turn.
  lib::CallArgs call;
  // The repeat is noted while parsing, before any check runs, yet it is reported only when `txn`
  // is reached. With `id` declared first, the wrong type of `id` wins.
  call.object = lib::parse_call_text(R"({"id":"x","txn":{"date":"2025-01-01","date":"2025-02-02"}})", call.repeated);
  EXPECT_EQ(failure_of("save_transaction", {{"txn", ArgType::Record}, {"id", ArgType::Integer}}, call),
            "invalid args `txn` for command `save_transaction`: duplicate field `date`");
  EXPECT_EQ(failure_of("save_transaction", {{"id", ArgType::Integer}, {"txn", ArgType::Record}}, call),
            "invalid args `id` for command `save_transaction`: invalid type: string \"x\", expected i64");
}

// The quick scan that takes plain byte arrays out and the full reader it falls
// back to both note a repeated key, at the top level or nested; sibling objects
// inside a byte array (which the full reader discards as it reads) keep keys
// of their own.
TEST(ArgsTest, ARepeatedKeyIsRefusedWhicheverWayTheByteArraysAreRead) {
  // The Bytes argument is what makes read_call_text take arrays out as bytes; without one there
  // would be no quick scan to compare.
  const std::vector<ArgSpec> specs = {{"bytes", ArgType::Bytes}, {"name", ArgType::Text, true}};
  // Within one argument a repeat comes before a wrong type: in [1,{"a":1,"a":2}] the object isn't
  // a byte either, but the answer is the duplicate field. Where the two `a` keys sit in sibling
  // objects, the type mismatch is what remains.
  struct Case {
    const char* text;
    const char* failure;
  } cases[] = {
      // Plain byte arrays: the quick scan.
      {R"({"bytes":[1,2],"bytes":[3]})", "invalid args `bytes` for command `read_file`: duplicate field `bytes`"},
      {R"({"bytes":[1,2],"name":"a","name":"b"})", "invalid args `name` for command `read_file`: duplicate field `name`"},
      {R"({"bytes":[1],"more":{"a":1,"b":{"c":1,"c":2}}})",
       "invalid args `more` for command `read_file`: duplicate field `c`"},
      {R"({"bytes":[1],"more":{"a":{"b":1},"c":{"b":2}},"b":3})", ""},
      // Anything else: the full reader.
      {R"({"bytes":[1.0],"name":"a","bytes":[2]})", "invalid args `bytes` for command `read_file`: duplicate field `bytes`"},
      {R"({"bytes":[1,{"a":1,"a":2}],"name":"x"})", "invalid args `bytes` for command `read_file`: duplicate field `a`"},
      {R"({"bytes":[{"a":1},{"a":2}],"a":3})", "invalid args `bytes` for command `read_file`: invalid type: map, expected u8"},
      {R"({"name":"a","name":"b","bytes":[]})", "invalid args `name` for command `read_file`: duplicate field `name`"},
  };
  for (const auto& c : cases) {
    lib::CallArgs call;
    ASSERT_TRUE(lib::read_call_text(c.text, specs, call)) << c.text;
    EXPECT_EQ(failure_of("read_file", specs, call), c.failure) << c.text;
  }
}

// In the first call `intoId` is present and wrong, but `fromId` is declared earlier and absent, so
// the missing key is the answer. The order of keys in the object plays no part.
TEST(ArgsTest, FirstFailureInDeclaredOrderWins) {
  std::vector<ArgSpec> specs = {{"fromId", ArgType::Integer}, {"intoId", ArgType::Integer}};
  EXPECT_EQ(failure_of("merge_accounts", specs, object_args({{"intoId", "x"}})),
            "command merge_accounts missing required key fromId");
  EXPECT_EQ(failure_of("merge_accounts", specs, object_args({{"fromId", "a"}, {"intoId", "b"}})),
            "invalid args `fromId` for command `merge_accounts`: invalid type: string \"a\", expected i64");
  EXPECT_EQ(failure_of("merge_accounts", specs, object_args({{"fromId", 1}})),
            "command merge_accounts missing required key intoId");
}

// One question to describe_mismatch and its answer. `record` is the name put in the text for
// records: with "TransactionInput" it reads "expected struct TransactionInput", and a Record
// without a name reads "expected a map".
struct Mismatch {
  json value;
  ArgType type;
  std::string_view record;
  std::string description;  // empty: the value fits
};

// A number of the right kind but out of range is an "invalid value", such as 256 for a byte; one
// of another kind is an "invalid type", even 1.0. Lists are described by their first element that
// doesn't fit, so [1,"2"] answers for "2".
TEST(ArgsTest, DescribesEachKindOfMismatch) {
  // The braces follow the JSON library's rule: json{1, 2} is an array, while json{{"a", 1}} is an
  // object because each inner pair starts with a string.
  const Mismatch cases[] = {
      {5, ArgType::Text, {}, "invalid type: integer `5`, expected a string"},
      {-5, ArgType::Text, {}, "invalid type: integer `-5`, expected a string"},
      {"5", ArgType::Integer, {}, "invalid type: string \"5\", expected i64"},
      {"a\"b", ArgType::Text, {}, ""},
      {1.5, ArgType::Integer, {}, "invalid type: floating point `1.5`, expected i64"},
      {2.0, ArgType::Integer, {}, "invalid type: floating point `2.0`, expected i64"},
      {true, ArgType::Text, {}, "invalid type: boolean `true`, expected a string"},
      {"yes", ArgType::Boolean, {}, "invalid type: string \"yes\", expected a boolean"},
      {json::array(), ArgType::Text, {}, "invalid type: sequence, expected a string"},
      {json::object(), ArgType::Text, {}, "invalid type: map, expected a string"},
      {nullptr, ArgType::Text, {}, "invalid type: null, expected a string"},
      {"x", ArgType::Record, "TransactionInput", "invalid type: string \"x\", expected struct TransactionInput"},
      {json::array(), ArgType::Record, {}, "invalid type: sequence, expected a map"},
      {json{{"a", 1}}, ArgType::Record, "TransactionInput", ""},
      {json{1, 2}, ArgType::RecordList, "Write", "invalid type: integer `1`, expected struct Write"},
      {json::object(), ArgType::IntegerList, {}, "invalid type: map, expected a sequence"},
      {json{1, "2"}, ArgType::IntegerList, {}, "invalid type: string \"2\", expected i64"},
      {json{-1, 0, 1}, ArgType::IntegerList, {}, ""},
      {json{"a", nullptr}, ArgType::TextList, {}, "invalid type: null, expected a string"},
      {json{"a", nullptr}, ArgType::NullableTextList, {}, ""},
      {json{0, 255}, ArgType::Bytes, {}, ""},
      {json{0, 256}, ArgType::Bytes, {}, "invalid value: integer `256`, expected u8"},
      {json{-1}, ArgType::Bytes, {}, "invalid value: integer `-1`, expected u8"},
      {json{"a"}, ArgType::Bytes, {}, "invalid type: string \"a\", expected u8"},
      {json{1.0}, ArgType::Bytes, {}, "invalid type: floating point `1.0`, expected u8"},
      {json(std::uint64_t{9223372036854775808u}), ArgType::Integer, {},
       "invalid value: integer `9223372036854775808`, expected i64"},
      {json(INT64_MIN), ArgType::Integer, {}, ""},
      {json{"anything", {{"at", "all"}}}, ArgType::Json, {}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lib::describe_mismatch(c.value, c.type, c.record), c.description) << c.value;
}

// Reads from a plain JSON object, with no byte arrays taken out, so `bytes` has to be converted
// from JSON numbers.
TEST(ArgsTest, TypedReadersAnswerTheCheckedValues) {
  json object = {{"ids", {3, -4}}, {"names", {"a", "b"}}, {"bytes", {0, 7, 255}}, {"on", false},
                 {"id", 9007199254740991}};
  lib::Args args(object);
  EXPECT_EQ(args.integers("ids"), (std::vector<std::int64_t>{3, -4}));
  EXPECT_EQ(args.texts("names"), (std::vector<std::string>{"a", "b"}));
  // The converted bytes are held inside `args`, so the span is good only as long as `args` lives.
  auto bytes = args.bytes("bytes");
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), (std::vector<std::uint8_t>{0, 7, 255}));
  EXPECT_EQ(args.boolean("on"), false);
  // A present false must come back as a value: an empty optional doesn't equal false, so this
  // would fail if false were read as none.
  EXPECT_EQ(args.optional_boolean("on"), false);
  EXPECT_EQ(args.integer("id"), 9007199254740991);
  EXPECT_TRUE(args.has("on"));
  EXPECT_FALSE(args.has("off"));
  EXPECT_TRUE(args.json("off").is_null());
}

// A call's text read with its byte arrays as bytes: the same answers as the
// JSON reader gives, without a JSON value per byte.
TEST(ArgsTest, ByteArraysReadFromTheCallsTextAnswerAsTheJsonReaderWould) {
  const std::vector<ArgSpec> specs = {{"bytes", ArgType::Bytes}};
  struct Case {
    std::string text;
    std::string failure;
  };
  // The third case puts a comma, a bracket and an escaped quote inside strings, which a scan for
  // the array's end must not mistake for structure. In [1,"a",300] two elements are wrong and the
  // first one is described.
  const Case cases[] = {
      {R"({"bytes":[0,7,255]})", ""},
      {R"({"bytes":[]})", ""},
      {R"({ "path" : "a,b]}\"" , "bytes" : [ 1 , 22 ,255 ] , "x":{"y":[3,"]"]}, "n": -1.5e3 })", ""},
      {R"({"bytes":[007]})", "no JSON"},
      {R"({"bytes":[1,2],})", "no JSON"},
      {R"({"bytes":[1,"a",300]})", "invalid type: string \"a\", expected u8"},
      {R"({"bytes":[1,300]})", "invalid value: integer `300`, expected u8"},
      {R"({"bytes":[-1]})", "invalid value: integer `-1`, expected u8"},
      {R"({"bytes":[1.0]})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"bytes":[[1],2]})", "invalid type: sequence, expected u8"},
      {R"({"bytes":[{"a":[1]}]})", "invalid type: map, expected u8"},
      {R"({"bytes":"ab"})", "invalid type: string \"ab\", expected a sequence"},
      {R"({"bytes":null})", "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) {
    lib::CallArgs streamed;
    // "no JSON" is a mark in this table and not a real sentence. Such a case must stop here,
    // because json::parse below throws on bad text.
    if (c.failure == "no JSON") {
      EXPECT_FALSE(lib::read_call_text(c.text, specs, streamed)) << c.text;
      continue;
    }
    ASSERT_TRUE(lib::read_call_text(c.text, specs, streamed)) << c.text;
    const std::string expected =
        c.failure.empty() ? "" : "invalid args `bytes` for command `spreadsheet_to_csv`: " + c.failure;
    EXPECT_EQ(failure_of("spreadsheet_to_csv", specs, streamed), expected) << c.text;
    EXPECT_EQ(failure_of("spreadsheet_to_csv", specs, object_args(json::parse(c.text))), expected) << c.text;
    if (!expected.empty()) continue;
    // Kept in a named value because json_args refers to it.
    const json parsed = json::parse(c.text);
    const lib::Args streamed_args(streamed), json_args(parsed);
    auto bytes = streamed_args.bytes("bytes");
    auto from_json = json_args.bytes("bytes");
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), from_json.begin(), from_json.end())) << c.text;
    // The object keeps an empty array in the array's place, not a value per byte.
    EXPECT_EQ(streamed.object["bytes"], json::array()) << c.text;
  }
  // The text ends inside the array: the bytes already read must not be taken for a complete call.
  lib::CallArgs broken;
  EXPECT_FALSE(lib::read_call_text(R"({"bytes":[1,2)", specs, broken));
}

// Neither a nested `bytes` nor an undeclared array is taken out, and since no top-level `bytes`
// was sent there is no entry at all, not even an empty one.
TEST(ArgsTest, OnlyTopLevelBytesArgumentsAreReadAsBytes) {
  lib::CallArgs args;
  ASSERT_TRUE(lib::read_call_text(R"({"path":"x","more":{"bytes":[1]},"other":[1,2]})",
                                   {{"path", ArgType::Text, true}, {"bytes", ArgType::Bytes, true}}, args));
  EXPECT_TRUE(args.byte_arrays.empty());
  EXPECT_EQ(args.object["more"], (json{{"bytes", {1}}}));
  EXPECT_EQ(args.object["other"], (json{1, 2}));
  EXPECT_EQ(lib::Args(args).text("path"), "x");
}

TEST(ArgsTest, AByteArrayKeepsOneByteMoreThanAFileMayHold) {
  std::string text = R"({"bytes":[)";
  const std::size_t sent = lib::kMaxFileBytes + 1000;
  // Each element after the first takes two characters, and the opening and closing text take 12,
  // so the text is 2 * sent + 11 long and fits without growing.
  text.reserve(sent * 2 + 16);
  for (std::size_t i = 0; i < sent; ++i) text += i ? ",7" : "7";
  text += "]}";
  lib::CallArgs args;
  ASSERT_TRUE(lib::read_call_text(text, {{"bytes", ArgType::Bytes}}, args));
  EXPECT_EQ(lib::Args(args).bytes("bytes").size(), lib::kMaxFileBytes + 1);
}

}  // namespace
