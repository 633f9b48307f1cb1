// The SVG writer's escaping and numbers, and the scales' ticks.
#include "ui/plot/svg_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ui/plot/plot_frame.h"
#include "ui/plot/plot_scale.h"

namespace qv::plot {
namespace {

// U+FFFD in UTF-8. The cases below expect one mark for each rejected byte, not one for each broken
// sequence: the cut pair E5 9B gives two, the surrogate ED A0 80 three.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(SvgWriter, TextIsEscapedAndWhatXmlCannotCarryIsReplaced) {
  const struct Case {
    const char* name;
    // A std::string rather than a char pointer, so that a case can give its length and carry a NUL
    // byte past the point where a C string would end.
    std::string text;
    std::string expected;
  } cases[] = {
      {"the five specials", "<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;&apos;"},
      {"Japanese stays", "回転数(推定)　外周", "回転数(推定)　外周"},
      {"control characters", std::string("A\x01" "B\tC\nD\x7F", 8),
       "A" + kReplacement + "B" + kReplacement + "C" + kReplacement + "D" +
           kReplacement},
      {"a NUL byte", std::string("A\0B", 3), "A" + kReplacement + "B"},
      {"a lone continuation byte", "A\x80Z", "A" + kReplacement + "Z"},
      {"a cut sequence at the end", "A\xE5\x9B", "A" + kReplacement + kReplacement},
      {"an overlong form", "\xC0\xAF", kReplacement + kReplacement},
      {"a surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"a C1 control", "\xC2\x85", kReplacement + kReplacement},
      {"beyond Unicode", "\xF4\x90\x80\x80",
       kReplacement + kReplacement + kReplacement + kReplacement},
      {"a four-byte character stays", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlText(c.text), c.expected) << c.name;
}

TEST(SvgWriter, NumbersHaveAtMostTwoDecimalsAndNotFiniteOnesShow) {
  EXPECT_EQ(SvgNumber(12), "12");
  EXPECT_EQ(SvgNumber(12.5), "12.5");
  EXPECT_EQ(SvgNumber(-3.25), "-3.25");
  EXPECT_EQ(SvgNumber(0.004), "0");
  // A plain two-decimal format would print -0.00 here; the sign has to go with the digits.
  EXPECT_EQ(SvgNumber(-0.004), "0");
  // Values that are not finite stay visible as words, which is what lets a search of the finished
  // picture for nan or inf find a bad coordinate.
  EXPECT_EQ(SvgNumber(std::numeric_limits<double>::quiet_NaN()), "nan");
  EXPECT_EQ(SvgNumber(std::numeric_limits<double>::infinity()), "inf");
}

TEST(SvgWriter, ElementsNestAndCloseInOrder) {
  SvgWriter svg(10, 20, {{"font-family", "'Noto Sans CJK JP', sans-serif"}});
  svg.Open("g", {{"id", "a&b"}});
  svg.Text("text", {{"x", "1"}}, "<外周>");
  svg.Empty("line", {{"x1", "0"}});
  // The g element is still open at this point: Finish closes it before the root, so the expected
  // text has both end tags.
  const std::string text = svg.Finish();
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"20\" "
            "viewBox=\"0 0 10 20\" font-family=\"&apos;Noto Sans CJK JP&apos;, "
            "sans-serif\">\n"
            " <g id=\"a&amp;b\">\n"
            "  <text x=\"1\">&lt;外周&gt;</text>\n"
            "  <line x1=\"0\"/>\n"
            " </g>\n"
            "</svg>\n");
}

TEST(PlotScale, TicksAreRoundAndInsideTheRange) {
  const struct Case {
    double lo, hi;
    // A wish, not an exact number of ticks: 7128 to 7272 with 6 asks for steps of 24, and the
    // expected ticks are 50 apart, which leaves three. An empty or infinite range gives none.
    int count;
    std::vector<double> expected;
  } cases[] = {
      {7128, 7272, 6, {7150, 7200, 7250}},
      {0, 1.85, 6, {0, 0.5, 1, 1.5}},
      {-2, 8, 8, {-2, 0, 2, 4, 6, 8}},
      {5, 5, 6, {}},
      {0, std::numeric_limits<double>::infinity(), 6, {}},
  };
  for (const Case& c : cases) {
    const std::vector<double> ticks = NiceTicks(c.lo, c.hi, c.count);
    // Must stop the test on a mismatch, since the loop below indexes the expected values by the
    // ticks' own count.
    ASSERT_EQ(ticks.size(), c.expected.size()) << c.lo << ".." << c.hi;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_NEAR(ticks[i], c.expected[i], 1e-9);
    }
  }
  // The tick that needs the most decimals decides for the whole axis: 0.5 needs one.
  EXPECT_EQ(TickDecimals({0, 0.5, 1}), 1);
  EXPECT_EQ(TickDecimals({7150, 7200}), 0);
}

TEST(PlotScale, AClampedValueStaysInsideTheFrame) {
  const LinearScale y(0, 10, 300, 100);  // a y scale: up is smaller
  // Halfway through 0..10 is halfway from pixel 300 to pixel 100.
  EXPECT_DOUBLE_EQ(y(5), 200);
  EXPECT_DOUBLE_EQ(y.Clamped(50), 100);
  EXPECT_DOUBLE_EQ(y.Clamped(-5), 300);
  // The domain's span of zero must not end up as a divisor; the test asks only for a finite pixel,
  // not for a certain one.
  const LinearScale flat(3, 3, 0, 100);  // an empty domain still maps
  EXPECT_TRUE(std::isfinite(flat(3)));
}

TEST(PlotFrame, TickLabelsOfTheXAxisNeverRunIntoEachOther) {
  const struct Case {
    const char* name;
    double width;
    double hi;
    // Keeps the spacing check from passing on nothing: with fewer than two ticks there is no pair
    // to compare.
    std::size_t fewestTicks;
  } cases[] = {
      {"short labels keep eight steps", 1000, 100, 6},
      {"eight-digit distances in a narrow frame", 300, 12.4e6, 2},
      {"eight-digit distances in a wide frame", 1100, 12.4e6, 6},
  };
  for (const Case& c : cases) {
    ValueRange xs;
    xs.Include(0);
    xs.Include(c.hi);
    ValueRange ys;
    ys.Include(0);
    ys.Include(1);
    const PlotFrame frame(Box{50, 0, c.width, 100}, xs, ys);
    int decimals = 0;
    // Also hands back the decimals its labels need, so that the widths measured below are those of
    // the same texts.
    const std::vector<double> ticks = FittingTicks(frame, 13, &decimals);
    EXPECT_GE(ticks.size(), c.fewestTicks) << c.name;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      // Labels are centred on their ticks, so half a width is added to the earlier tick and half
      // taken from the later one. Ticks 100 pixels apart with labels 60 wide would leave a gap of
      // 40.
      const double left = frame.x(ticks[i - 1]) +
                          TextWidth(FixedText(ticks[i - 1], decimals), 13) / 2;
      const double right = frame.x(ticks[i]) - TextWidth(FixedText(ticks[i], decimals), 13) / 2;
      EXPECT_GT(right - left, 13) << c.name << " at tick " << i;
    }
  }
}

}  // namespace
}  // namespace qv::plot
