/*
 * Checks how a progress token is read from a request's params, how a notification line is built,
 * and when a notifier sends such lines. Tokens and lines are compared as JSON text, so the JSON
 * type and the exact digits count. Four notifiers in turn write to one shared list, emptied
 * between them, and the lines gathered are compared with ones built by `progress_notification`,
 * whose own text an earlier test pins down.
 */
#include "mcp/progress_notifications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace brevlo {
namespace {

TEST(ProgressNotifications, TokenIsAStringOrAnIntegerInMeta) {
  // 18446744073709551615 is the largest unsigned 64-bit value and must come back digit for digit,
  // which a signed 64-bit integer or a double could not manage. An empty string still counts as a
  // token.
  struct Row {
    const char* params;
    const char* token;  // as JSON, or null for none
  } rows[] = {
      {R"({"_meta":{"progressToken":"abc"}})", R"("abc")"},
      {R"({"_meta":{"progressToken":7}})", "7"},
      {R"({"_meta":{"progressToken":-3}})", "-3"},
      {R"({"_meta":{"progressToken":18446744073709551615},"name":"get_map"})", "18446744073709551615"},
      {R"({"_meta":{"progressToken":""}})", R"("")"},
      {R"({"_meta":{"progressToken":1.5}})", nullptr},
      {R"({"_meta":{"progressToken":null}})", nullptr},
      {R"({"_meta":{"progressToken":true}})", nullptr},
      {R"({"_meta":{"progressToken":["a"]}})", nullptr},
      {R"({"_meta":{"progressToken":{"a":1}}})", nullptr},
      {R"({"_meta":{}})", nullptr},
      {R"({"_meta":"abc"})", nullptr},
      {R"({"progressToken":"abc"})", nullptr},
      {R"([{"_meta":{"progressToken":"abc"}}])", nullptr},
      {R"("abc")", nullptr},
  };
  for (const Row& row : rows) {
    Result<JsonValue> params = parse_json_value(row.params);
    ASSERT_TRUE(params.ok()) << row.params;
    std::optional<JsonValue> token = progress_token(*params);
    // A missing token becomes the bare word none on both sides; a string token cannot be mistaken
    // for it, as it is written with its quotes.
    EXPECT_EQ(token ? to_json(*token) : std::string("none"), row.token ? row.token : "none") << row.params;
  }
  EXPECT_FALSE(progress_token(std::nullopt).has_value());
}

TEST(ProgressNotifications, NotificationLine) {
  // The quote inside the token has to come out escaped, and members stand in alphabetical order,
  // so `progressToken` falls between `progress` and `total`.
  EXPECT_EQ(progress_notification(JsonValue("t\"1"), 12, 40, "Indexed 12/40 files"),
            R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"message":"Indexed 12/40 files",)"
            R"("progress":12,"progressToken":"t\"1","total":40}})");
  EXPECT_EQ(progress_notification(JsonValue(-2), 1, 1, "m"),
            R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"message":"m","progress":1,)"
            R"("progressToken":-2,"total":1}})");
  // While the total is not known, it is left out.
  EXPECT_EQ(progress_notification(JsonValue("w"), 7, std::nullopt, "Walked 7 files"),
            R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"message":"Walked 7 files",)"
            R"("progress":7,"progressToken":"w"}})");
}

TEST(ProgressNotifications, NotifierSendsAtItsPace) {
  std::vector<std::string> sent;
  // Copies the view into a string of its own, so the later comparison does not depend on the
  // notifier's buffer.
  const NotificationSink sink = [&](std::string_view line) { sent.emplace_back(line); };

  ProgressNotifier every_time(JsonValue(std::uint64_t{5}), sink, std::chrono::milliseconds(0));
  every_time.collected(3);
  every_time.indexed(1, 100);
  every_time.indexed(2, 150);
  every_time.indexed(3, 900);
  EXPECT_EQ(sent, (std::vector<std::string>{
                      progress_notification(JsonValue(std::uint64_t{5}), 1, 3, "Indexed 1/3 files"),
                      progress_notification(JsonValue(std::uint64_t{5}), 2, 3, "Indexed 2/3 files"),
                      progress_notification(JsonValue(std::uint64_t{5}), 3, 3, "Indexed 3/3 files"),
                  }));

  // The walk first, of no known total; the indexing counts on from the files
  // walked, so the progress only grows; a count that did not grow (a
  // directory without files) sends nothing.
  sent.clear();
  ProgressNotifier walking(JsonValue("w"), sink, std::chrono::milliseconds(0));
  walking.walked(0);
  walking.walked(4);
  walking.walked(4);
  walking.walked(9);
  // Nine files walked and two collected make a total of 9 + 2 = 11, so the first indexed file is
  // progress 10 while its message says 1/2.
  walking.collected(2);
  walking.indexed(1, 10);
  walking.indexed(2, 20);
  EXPECT_EQ(sent, (std::vector<std::string>{
                      progress_notification(JsonValue("w"), 4, std::nullopt, "Walked 4 files"),
                      progress_notification(JsonValue("w"), 9, std::nullopt, "Walked 9 files"),
                      progress_notification(JsonValue("w"), 10, 11, "Indexed 1/2 files"),
                      progress_notification(JsonValue("w"), 11, 11, "Indexed 2/2 files"),
                  }));

  // Nothing once the request is cancelled.
  sent.clear();
  CancellationFlag flag;
  ProgressNotifier cancelled(JsonValue("c"), sink, std::chrono::milliseconds(0), &flag);
  cancelled.walked(3);
  cancelled.collected(3);
  cancelled.indexed(1, 10);
  // By now 3 + 1 = 4 of 6 has been sent. The two calls below would still raise the progress, so
  // only the flag can hold them back.
  flag.raise();
  cancelled.indexed(2, 20);
  cancelled.indexed(3, 30);
  EXPECT_EQ(sent, (std::vector<std::string>{
                      progress_notification(JsonValue("c"), 3, std::nullopt, "Walked 3 files"),
                      progress_notification(JsonValue("c"), 4, 6, "Indexed 1/3 files"),
                  }));

  // Nothing before the interval has passed: a short request sends none.
  sent.clear();
  // With an interval of zero, calls like these send lines; with an hour, even the first one is
  // held back.
  ProgressNotifier paced(JsonValue("t"), sink, std::chrono::hours(1));
  paced.walked(2);
  paced.collected(2);
  paced.indexed(1, 10);
  paced.indexed(2, 20);
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace brevlo
