/*
 * Pins down the recording canvas that drawing tests use in place of a screen: what it records, how
 * a record reads as text and how two recordings are compared. Sprite and text settings are kept
 * per id or slot and copied into the next drawing call, so a record shows the state at that
 * moment. The description is for people and shortens texts, while equality looks at whole records.
 * Other tests compare these strings literally, so a change of wording here breaks them too.
 */
#include "gui/canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace gc = vux::gui_canvas;

// A name other than "thumb" measures zero, as does an id that was not created.
gc::SpriteMetrics Metrics(const char* name) {
  return std::string(name) == "thumb" ? gc::SpriteMetrics{2, 12, 10} : gc::SpriteMetrics{};
}

TEST(GuiCanvas, DescribeEachKind) {
  gc::RecordingCanvas canvas(Metrics);
  const int id = canvas.CreateSprite("thumb", gc::kObservedSprite);
  // The three setters add no call of their own; their values turn up in both sprite draws that
  // follow.
  canvas.SetAnimType(id, 3);
  canvas.SetFrame(id, 1);
  canvas.SetDirection(id, 2);
  canvas.DrawClippedAt(id, 4, -5, 0, 999999.0f);
  canvas.Draw(id, 1, 2, 3, 4, 5, 6, 7);
  // Seeding fills the slot's state without recording it, which is why six descriptions suffice for
  // all the statements above.
  canvas.SeedText(3, {1, 2, 30, 40, 0x12AB, true, 2});
  canvas.DrawLine(3, 5, 6, u"Hi");
  canvas.FillRect(1, 2, 3, 4, 0xFFFF);
  canvas.FillRectBySize(1, 2, 3, 4, 0x1F);
  const char* want[] = {
      "create thumb bank",
      "clipped thumb anim=3 frame=1 dir=2 at (4,-5) depth=0 time=999999",
      "draw thumb anim=3 frame=1 dir=2 at (1,2) depth=7 rect (3,4,5,6)",
      "line renderer=3 at (5,6) rect (1,2,30,40) color=0012ab outlined=1 align=2 \"Hi\"",
      "fill (1,2,3,4) color=ffff",
      "fill-xywh (1,2,3,4) color=001f",
  };
  ASSERT_EQ(canvas.calls.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(gc::Describe(canvas.calls[i]), want[i]);
  EXPECT_EQ(canvas.Metrics(id).height, 10);
  EXPECT_EQ(canvas.Metrics(5).height, 0);
}

// The limit counts written characters, not source characters. Reaching 81 adds the dots even when
// nothing follows, so 81 letters get them and 80 do not. An escape counts as six but is not split:
// 78 letters and one escape make 84, so the "x" behind it is dropped.
TEST(GuiCanvas, TextsAreEscapedAndCutAfter81Characters) {
  struct Case {
    std::u16string text;
    std::string want;
  };
  const std::u16string hundred(100, u'a');
  const std::u16string eighty_one(81, u'b');
  const Case cases[] = {
      {hundred, std::string(81, 'a') + "..."},
      {eighty_one, std::string(81, 'b') + "..."},
      {std::u16string(80, u'c'), std::string(80, 'c')},
      {u"caf\u00e9", "caf\\u00e9"},
      {u"\n~", "\\u000a~"},
      {std::u16string(78, u'd') + u"\u00e9x", std::string(78, 'd') + "\\u00e9..."},
  };
  for (const Case& c : cases) {
    gc::RecordingCanvas canvas;
    canvas.DrawWrapped(0, 0, 0, c.text.c_str());
    const std::string d = gc::Describe(canvas.calls[0]);
    EXPECT_EQ(d, "wrapped renderer=0 at (0,0) rect (0,0,0,0) color=000000 outlined=0 align=0 \"" + c.want + "\"");
  }
}

TEST(GuiCanvas, InvalidIdsAndSlotsAreIgnoredButOddTextSlotsRecord) {
  gc::RecordingCanvas canvas;
  // Ids 0 and -1, and 7 which was not created, are dropped without a record, so a failed sprite
  // creation needs no check before drawing.
  canvas.DrawClippedAt(0, 1, 1, 0, 0.0f);
  canvas.Draw(-1, 1, 1, 0, 0, 0, 0, 0);
  canvas.SetFrame(7, 1);
  canvas.ReleaseSprite(0);
  EXPECT_TRUE(canvas.calls.empty());
  // Slot 10 has no renderer, so the colour is lost, yet the line is still recorded with a default
  // state. The null text must be accepted as well.
  canvas.SetTextColor(10, 5);
  canvas.DrawLine(10, 0, 0, nullptr);
  ASSERT_EQ(canvas.calls.size(), 1u);
  EXPECT_EQ(canvas.calls[0].renderer, 10);
  EXPECT_EQ(canvas.calls[0].text_state, gc::TextState{});
  EXPECT_EQ(canvas.Renderer(10), nullptr);
}

TEST(GuiCanvas, ReleasedSpritesCountOnceAndStillRecord) {
  gc::RecordingCanvas canvas;
  const int id = canvas.CreateSprite("a", gc::kPlainSprite);
  canvas.SetFrame(id, 4);
  canvas.ReleaseSprite(id);
  canvas.ReleaseSprite(id);
  EXPECT_EQ(canvas.created, 1);
  EXPECT_EQ(canvas.released, 1);
  // A released id keeps its settings, so a draw after release is recorded with frame 4 instead of
  // disappearing from the comparison.
  canvas.DrawClippedAt(id, 0, 0, 0, 1.0f);
  ASSERT_EQ(canvas.calls.size(), 2u);
  EXPECT_EQ(canvas.calls[1].frame, 4);
  // Seeding counts as a creation but records no call, unlike CreateSprite; the last argument is
  // the direction.
  const int seeded = canvas.SeedSprite("b", {1, 2, 3}, 3, 0, 1);
  EXPECT_EQ(canvas.created, 2);
  EXPECT_EQ(canvas.calls.size(), 2u);
  EXPECT_EQ(canvas.Get(seeded)->dir, 1);
}

TEST(GuiCanvas, CompareNamesTheFirstDifference) {
  gc::RecordingCanvas expected;
  expected.FillRect(0, 0, 1, 1, 1);
  expected.FillRect(0, 0, 2, 2, 2);
  gc::RecordingCanvas actual;
  actual.FillRect(0, 0, 1, 1, 1);
  actual.FillRect(0, 0, 2, 2, 2);
  EXPECT_EQ(gc::Compare(expected.calls, actual.calls), "");
  actual.FillRectBySize(5, 6, 7, 8, 3);
  EXPECT_EQ(gc::Compare(expected.calls, actual.calls),
            "expected 2 calls, got 3; first unexpected [fill-xywh (5,6,7,8) color=0003]");
  EXPECT_EQ(gc::Compare(actual.calls, expected.calls),
            "expected 3 calls, got 2; first missing [fill-xywh (5,6,7,8) color=0003]");
  // The lists now differ both in call 1 and in length. The differing call is reported first, and
  // the length matters only when the common part agrees.
  actual.calls[1].colour = 9;
  EXPECT_EQ(gc::Compare(expected.calls, actual.calls),
            "call 1 differs: expected [fill (0,0,2,2) color=0002] got [fill (0,0,2,2) color=0009]");
  // Fields the description does not show still count.
  gc::Call a, b;
  b.text_state.outlined = true;
  EXPECT_FALSE(a == b);
}

}  // namespace
