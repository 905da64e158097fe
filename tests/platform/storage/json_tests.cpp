/*
 * Checks that records turn into JSON and back without loss, and that the JsonValue tree beneath
 * keeps member order and number kinds. A record lists its members once in a static Describe, and
 * ToJson and FromJson both follow that list. Text that does not fit the record is refused with
 * JsonError, while absent members keep their defaults.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/storage/storage.h"

namespace {

// Describe takes whatever visitor it is given and hands it name and member-pointer pairs, so a
// field left out of it would be neither written nor read.
struct Item {
  std::string Name;
  bool On = false;
  int64_t Ticks = 0;
  template <class D>
  static void Describe(D& d) {
    d.Field("Name", &Item::Name);
    d.Field("On", &Item::On);
    d.Field("Ticks", &Item::Ticks);
  }
};

struct Record {
  int Zeta = 1;  // declared first: written first, whatever the name
  // The defaults are values with no exact binary form, which makes the number formatting visible
  // in the written text.
  float Ratio = 1.2f;
  double Exact = 0.1;
  std::string Text = "héllo";
  std::vector<Item> Items;
  std::vector<std::string> Tags;
  template <class D>
  static void Describe(D& d) {
    d.Field("Zeta", &Record::Zeta);
    d.Field("Ratio", &Record::Ratio);
    d.Field("Exact", &Record::Exact);
    d.Field("Text", &Record::Text);
    d.Field("Items", &Record::Items);
    d.Field("Tags", &Record::Tags);
  }
};

TEST(JsonRecord, WritesCompactMembersInDeclarationOrder) {
  Record r;
  // The tick count lies far above 2^53, so it would lose its last digits if it passed through a
  // double.
  r.Items.push_back({"L1", true, INT64_C(638712345678901234)});
  r.Tags = {"PERSIST_A"};
  // Floats are written in the shortest form that reads back as the same float: 1.2f gives 1.2, not
  // the 1.2000000476837158 it becomes as a double. Accented text stays raw UTF-8 instead of being
  // escaped.
  EXPECT_EQ(ToJson(r),
            "{\"Zeta\":1,\"Ratio\":1.2,\"Exact\":0.1,\"Text\":\"h\xC3\xA9llo\",\"Items\":[{\"Name\":\"L1\",\"On\":"
            "true,\"Ticks\":638712345678901234}],\"Tags\":[\"PERSIST_A\"]}");
  Record fresh;
  fresh.Ratio = 0.3f;
  fresh.Text.clear();
  EXPECT_EQ(ToJson(fresh), "{\"Zeta\":1,\"Ratio\":0.3,\"Exact\":0.1,\"Text\":\"\",\"Items\":[],\"Tags\":[]}");
}

TEST(JsonRecord, ReadsBackExactlyAndKeepsDefaultsForMissingMembers) {
  Record r;
  r.Zeta = -5;
  r.Ratio = 0.7f;
  r.Items.push_back({"x", false, INT64_MAX});
  Record back = FromJson<Record>(ToJson(r));
  EXPECT_EQ(back.Zeta, -5);
  EXPECT_EQ(back.Ratio, 0.7f);
  ASSERT_EQ(back.Items.size(), 1u);
  EXPECT_EQ(back.Items[0].Ticks, INT64_MAX);

  // Members may come in any order, and an unknown one is skipped together with everything nested
  // in it.
  Record partial = FromJson<Record>(R"({"Tags":["a","b"],"Unknown":{"deep":[1,2]},"Ratio":2})");
  EXPECT_EQ(partial.Zeta, 1);
  EXPECT_EQ(partial.Ratio, 2.0f);  // an integer reads as a float
  EXPECT_EQ(partial.Text, "héllo");
  EXPECT_EQ(partial.Tags, (std::vector<std::string>{"a", "b"}));
}

TEST(JsonRecord, RejectsTextThatIsNotTheRecord) {
  // Besides broken syntax, this covers wrong kinds (1 is not a bool, 1.5 is not an int) and range:
  // 99999999999 exceeds the 2147483647 an int can hold.
  for (const char* bad : {"", "not json", "[1,2]", "{\"Zeta\":\"one\"}", "{\"Zeta\":1.5}", "{\"Items\":[{\"On\":1}]}",
                          "{\"Zeta\":99999999999}", "{\"Tags\":[1]}", "{\"Zeta\":1"}) {
    EXPECT_THROW(FromJson<Record>(bad), JsonError) << bad;
  }
  // Null for text and lists reads as empty.
  Record n = FromJson<Record>(R"({"Text":null,"Tags":null})");
  EXPECT_TRUE(n.Text.empty());
  EXPECT_TRUE(n.Tags.empty());
}

TEST(JsonValue, BuildsAndQueriesOrderedValues) {
  JsonValue o = JsonValue::Object();
  o.Set("b", JsonValue::Integer(2));
  o.Set("a", JsonValue::String("x"));
  // The key keeps its first position although the kind of its value changes from integer to bool.
  o.Set("b", JsonValue::Bool(true));  // replaces in place
  EXPECT_EQ(o.Dump(), "{\"b\":true,\"a\":\"x\"}");
  EXPECT_EQ(o.Keys(), (std::vector<std::string>{"b", "a"}));
  EXPECT_FALSE(o.Find("c").has_value());
  EXPECT_THROW(o.Find("a")->AsInteger(), JsonError);
  JsonValue p = JsonValue::Parse("[1, 2.5, \"s\", null]");
  ASSERT_EQ(p.Size(), 4u);
  // The kind follows how the number is written: 1 is an integer, while 2.5 is read as a double.
  EXPECT_EQ(p.At(0).GetKind(), JsonValue::Kind::Integer);
  EXPECT_EQ(p.At(1).AsDouble(), 2.5);
  EXPECT_EQ(p.At(3).GetKind(), JsonValue::Kind::Null);
  EXPECT_THROW(p.At(9), JsonError);
  // A whole float keeps its decimal point, so the text still shows that it is not an integer.
  EXPECT_EQ(JsonValue::Single(1.0f).Dump(), "1.0");
  EXPECT_EQ(JsonValue::Single(0.1f).Dump(), "0.1");
}

}  // namespace
