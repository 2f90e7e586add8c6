// The benchmark document's renderings. A fixed result is rendered in every
// form and compared with checked-in files; CORVALANE_UPDATE_EXPECTED=1 writes
// them afresh (read the diff before committing it).

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <locale>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "benchmark_fixture.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/device.h"
#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "sysinfo/sysinfo.h"
#include "support/read_file.h"
#include "test_document.h"

namespace {

// Only the exact value "1" switches to rewriting; an unset variable or any other value compares.
bool updating() {
  const char* update = std::getenv("CORVALANE_UPDATE_EXPECTED");
  return update != nullptr && std::string(update) == "1";
}

// Compares `text` with the checked-in file, or rewrites the file.
void expect_matches_file(const std::string& text, const std::string& name) {
  const std::string path = fixture_data_path(name);
  if (updating()) {
    // The file is written in binary mode so the bytes match what `read_file` later compares, and
    // the test passes without checking anything.
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  // `SCOPED_TRACE` in the callers names the rendering, and this message names the file that
  // differs.
  EXPECT_EQ(text, test::read_file(path)) << "differs from " << path;
}

// One row per rendered form: the checked-in file it is compared with and how to produce it from a
// document.
struct Rendering {
  const char* file;
  std::function<std::string(const BenchmarkDocument&)> render;
};

// The JSON form is not in this table because it needs a trailing newline and has no HTML
// counterpart; the first test adds it separately.
const Rendering kRenderings[] = {
    {"benchmark-text.txt", [](const BenchmarkDocument& d) { return d.text(false, false); }},
    {"benchmark-text-wrapped.html", [](const BenchmarkDocument& d) { return d.text(true, true); }},
    {"benchmark-summary.txt", [](const BenchmarkDocument& d) { return d.text_summary(); }},
    {"benchmark-email.html", [](const BenchmarkDocument& d) { return d.email_summary(); }},
    {"benchmark-desktop.html", [](const BenchmarkDocument& d) { return d.html(kHTMLDesktop); }},
    {"benchmark-phone.html", [](const BenchmarkDocument& d) { return d.html(kHTMLPhone); }},
    {"benchmark-chart-single.html",
     [](const BenchmarkDocument& d) { return d.html_chart(kHTMLChartSingleCore); }},
    {"benchmark-chart-multi.html",
     [](const BenchmarkDocument& d) { return d.html_chart(kHTMLChartMultiCore); }},
};

// Decimal comma and dot grouping, as many desktop locales have.
struct CommaNumbers : std::numpunct<char> {
  // Swapping the roles of ',' and '.' and grouping by threes would print 4333.5 as "4.333,5" if
  // any formatting used the global locale.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// In update mode this rewrites every expected file, the saved `benchmark.cv3` included.
TEST(BenchmarkRenderingsTest, EveryFormMatchesItsExpectedFile) {
  auto document = make_fixture_document();
  for (const Rendering& rendering : kRenderings) {
    SCOPED_TRACE(rendering.file);
    expect_matches_file(rendering.render(*document), rendering.file);
  }
  expect_matches_file(document->json() + "\n", "benchmark.cv3");
}

// Renders under the classic locale first, installs the comma locale globally, renders again and
// requires identical output.
TEST(BenchmarkRenderingsTest, FormsDoNotDependOnTheLocale) {
  auto document = make_fixture_document();
  std::vector<std::string> plain;
  for (const Rendering& rendering : kRenderings)
    plain.push_back(rendering.render(*document));
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
  for (size_t i = 0; i < std::size(kRenderings); ++i) {
    EXPECT_EQ(kRenderings[i].render(*document), plain[i]) << kRenderings[i].file;
  }
  // EXPECT rather than ASSERT above means a mismatch does not return early, so the previous global
  // locale is always restored here.
  std::locale::global(previous);
}

TEST(BenchmarkRenderingsTest, SavedFixtureLoadsGenuine) {
  // `Document::create` parses the saved JSON and returns a raw pointer or null, which the ASSERT
  // catches before it is used.
  Document* loaded = Document::create(test::read_file(fixture_data_path("benchmark.cv3")));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->genuine());
  // Loading the saved form must give the same text report as the freshly built fixture, so nothing
  // the report uses is lost in the save.
  EXPECT_EQ(loaded->text(false, false), make_fixture_document()->text(false, false));
  // The loaded document is not scoped, so it has to be released by hand.
  loaded->release();
}

// A run with one thread (`--threads 1`) has a multi-core pass of one thread:
// every form shows the passes that ran, as the run printed them, never a
// multi-core pass as "-" or a single-core score of 0. The results are also
// checked in, as files saved before the passes were told apart this way, for
// the show command's tests.
TEST(BenchmarkRenderingsTest, OneThreadRunsShowThePassesThatRan) {
  // The scores are the fixture's (benchmark-summary.txt).
  const struct {
    const char* file;
    bool single, multi;
    const char* summary;
  } kRows[] = {
      {"benchmark-threads1.cv3", true, true,
       "  Integer Score              4256  30495\n"
       "  Floating Point Score       4909  36277\n"
       "  Memory Score               3339   5049\n"
       "\n"
       "  Corvalane Score            4333  27718\n"},
      {"benchmark-threads1-single-only.cv3", true, false,
       "  Integer Score              4256      -\n"
       "  Floating Point Score       4909      -\n"
       "  Memory Score               3339      -\n"
       "\n"
       "  Corvalane Score            4333      -\n"},
      {"benchmark-threads1-multi-only.cv3", false, true,
       "  Integer Score                 -  30495\n"
       "  Floating Point Score          -  36277\n"
       "  Memory Score                  -   5049\n"
       "\n"
       "  Corvalane Score               -  27718\n"},
  };
  // The leading newline and trailing spaces make these match only the per-workload pass labels in
  // the text report, not the summary.
  const std::string single_line = "\n    Single-Core    ";
  const std::string multi_line = "\n    Multi-Core     ";
  // The search restarts one character past each hit, so overlapping occurrences would also be
  // counted.
  const auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.file);
    auto document = make_one_thread_fixture_document(row.single, row.multi);
    // Each shape also rewrites or checks its own checked-in `.cv3` file.
    expect_matches_file(document->json() + "\n", row.file);
    EXPECT_EQ(document->ran_pass(false), row.single);
    EXPECT_EQ(document->ran_pass(true), row.multi);
    EXPECT_EQ(document->text_summary(), row.summary);
    // Eight workloads, each with a line per pass that ran, labelled by it.
    const std::string text = document->text(false, false);
    EXPECT_EQ(count(text, single_line), row.single ? 8u : 0u) << text;
    EXPECT_EQ(count(text, multi_line), row.multi ? 8u : 0u) << text;
    const std::string page = document->html(kHTMLDesktop);
    EXPECT_EQ(count(page, "<span class=\"kind\">Multi-Core</span>"), row.multi ? 8u : 0u);
    EXPECT_EQ(count(page, "<span class=\"kind\">Single-Core</span>"), row.single ? 8u : 0u);
    // With a multi-core pass the page shows the total 27718; without one it shows the dash value
    // cell.
    EXPECT_NE(page.find(row.multi ? ">27718<" : "<span class=\"value\">-</span>"),
              std::string::npos);
    // The chart for a pass places the own device only when that pass ran.
    EXPECT_EQ(document->html_chart(kHTMLChartSingleCore).find("Your Device") != std::string::npos,
              row.single);
    EXPECT_EQ(document->html_chart(kHTMLChartMultiCore).find("Your Device") != std::string::npos,
              row.multi);
  }
  // With both passes the forms are the eight-thread fixture's.
  auto both = make_one_thread_fixture_document(true, true);
  auto eight = make_fixture_document();
  // The one-thread run with both passes must render the same text and multi-core chart as the
  // eight-thread fixture, so the thread count shows in none of these forms.
  EXPECT_EQ(both->text(false, false), eight->text(false, false));
  EXPECT_EQ(both->html_chart(kHTMLChartMultiCore), eight->html_chart(kHTMLChartMultiCore));
}

// What the machine did not tell reads "unknown" in the text report and on
// the pages, as the sysinfo command shows it, and a page is then titled by
// its kind alone; the saved values stay as they were measured.
TEST(BenchmarkRenderingsTest, ValuesTheMachineDidNotTellShowUnknown) {
  auto document = make_fixture_document();
  // The metrics are replaced between `begin_update` and `end_update`. The old nodes are released
  // first, because the document owns them and assigning the new list would leak them.
  document->begin_update();
  Node::release_node_array(document->metrics);
  // As the metric cache holds them on a machine that tells little.
  document->metrics = {
      make_metric(3, "Debian GNU/Linux 12", 0, "Operating System"),
      make_metric(5, "", 0, "Model"),
      make_metric(6, "  ", 0, "Motherboard"),
      make_metric(9, "Example CPU", 0, "Processor"),
      make_metric(12, "4", 4, "Threads"),
      make_metric(14, "1", 1, "Processors"),
      make_metric(15, "0.00 Hz", 0, "Processor Frequency"),
      make_metric(17, "32.0 KB", 32768, "L1 Instruction Cache"),
      make_metric(18, "4", 4, "L1 Instruction Cache Count"),
      make_metric(19, "0.00 B", 0, "L1 Data Cache"),
      make_metric(20, "4", 4, "L1 Data Cache Count"),
      make_metric(21, "0.00 B", 0, "L2 Cache"),
      make_metric(22, "0", 0, "L2 Cache Count"),
      make_metric(27, "15.5 GB", 16642998272, "Memory"),
      make_metric(28, "", 0, "Memory Type"),
      make_metric(44, "0x0", 0, "Power Mode"),
  };
  // After `end_update` the test expects the document to be genuine and its saved JSON unchanged by
  // any rendering.
  document->end_update();
  // Captured before any rendering so the last checks can show that rendering did not alter what is
  // saved.
  const std::string saved = document->json();

  const std::string text = document->text(false, false);
  for (const char* line :
       {"  Model                 unknown\n", "  Motherboard           unknown\n",
        "  Processor             Example CPU @ unknown\n", "  L1 Instruction Cache  32.0 KB x 4\n",
        "  L1 Data Cache         unknown\n", "  L2 Cache              unknown\n",
        "  L3 Cache              unknown\n", "  Memory                15.5 GB unknown\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  for (const std::string& page :
       {document->html(kHTMLDesktop), document->html(kHTMLPhone), document->email_summary()}) {
    EXPECT_NE(page.find("<title>Benchmark Results</title>"), std::string::npos) << page;
    // Each row's value cell in the system information, whatever the layout's
    // markup around it.
    const auto value_of = [&page](const std::string& name) {
      // The search starts at "System Information" so that a label elsewhere on the page is not
      // matched. The text after '>' up to "</t" matches both th and td label cells.
      const size_t label = page.find(">" + name + "</t", page.find("System Information"));
      const size_t cell = page.find("<td", label + 1);
      // A missing label or cell gives an empty string, which then fails the comparison with the
      // expected value.
      if (label == std::string::npos || cell == std::string::npos)
        return std::string();
      // The value starts after the opening `<td ...>` tag's '>', so any attributes on the cell are
      // skipped.
      const size_t start = page.find('>', cell) + 1;
      return page.substr(start, page.find("</td>", start) - start);
    };
    const std::pair<const char*, const char*> kRows[] = {
        {"Model", "unknown"},
        {"Motherboard", "unknown"},
        {"Processor", "Example CPU @ unknown<br />1 Processor, 4 Cores"},
        {"L1 Data Cache", "unknown"},
        {"L2 Cache", "unknown"},
        {"L3 Cache", "unknown"},
        {"Memory", "15.5 GB unknown"},
    };
    for (const auto& [name, value] : kRows)
      EXPECT_EQ(value_of(name), value) << name;
    // The raw zero values must never appear on a page; they are shown as "unknown".
    EXPECT_EQ(page.find("0.00 B"), std::string::npos);
    EXPECT_EQ(page.find("0.00 Hz"), std::string::npos);
  }
  EXPECT_NE(document->html_chart(kHTMLChartSingleCore).find("Example CPU @ unknown"),
            std::string::npos);

  // The renderings changed nothing saved.
  EXPECT_EQ(document->json(), saved);
  // The saved JSON still holds the empty, blank and zero values exactly as measured.
  for (const char* value : {"\"value\": \"\"", "\"value\": \"  \"", "\"value\": \"0.00 B\"",
                            "\"value\": \"0.00 Hz\"", "\"value\": \"0x0\""}) {
    EXPECT_NE(saved.find(value), std::string::npos) << value;
  }
  EXPECT_TRUE(document->genuine());
}

TEST(BenchmarkRenderingsTest, PagesEscapeTheDocumentsTexts) {
  auto document = make_fixture_document();
  for (const std::string& page :
       {document->html(kHTMLDesktop), document->html(kHTMLPhone), document->email_summary(),
        document->html_chart(kHTMLChartSingleCore), document->text(true, false)}) {
    // Raw markup from the model and processor must never appear in any HTML form, the wrapped text
    // report included.
    EXPECT_EQ(page.find("<Pro>"), std::string::npos);
    EXPECT_EQ(page.find("<b>Processor"), std::string::npos);
    EXPECT_NE(page.find("Example 8-Core &lt;b&gt;Processor&lt;/b&gt;"), std::string::npos);
  }
  const std::string desktop = document->html(kHTMLDesktop);
  EXPECT_NE(desktop.find("Tower &lt;Pro&gt; &amp; &quot;Quiet&quot; &#39;Edition&#39;"),
            std::string::npos);
  // The processor row keeps its own line break.
  EXPECT_NE(desktop.find("&lt;/b&gt; @ 4.70 GHz<br />1 Processor, 8 Cores, 16 Threads"),
            std::string::npos);
}

// Each layout picks its template and body classes. Both chart types use the phone layout and
// differ only in their heading.
TEST(BenchmarkRenderingsTest, LayoutsChooseTemplateAndKeys) {
  auto document = make_fixture_document();
  EXPECT_NE(document->html(kHTMLDesktop).find("<body class=\"desktop border\">"),
            std::string::npos);
  EXPECT_NE(document->html(kHTMLTablet).find("<body class=\"tablet borderless\">"),
            std::string::npos);
  const std::string phone = document->html(kHTMLPhone);
  EXPECT_NE(phone.find("<body class=\"phone borderless\">"), std::string::npos);
  // Only the phone template carries this selector, so finding it shows the phone template was
  // chosen and not just a class name.
  EXPECT_NE(phone.find(".phone .page"), std::string::npos);  // the phone template's own rules
  for (const HTMLChartType type : {kHTMLChartSingleCore, kHTMLChartMultiCore}) {
    const std::string chart = document->html_chart(type);
    EXPECT_NE(chart.find("<body class=\"phone borderless\">"), std::string::npos);
    EXPECT_NE(chart.find(type == kHTMLChartSingleCore ? "<h1>Single-Core Comparison</h1>"
                                                      : "<h1>Multi-Core Comparison</h1>"),
              std::string::npos);
  }
}

TEST(BenchmarkRenderingsTest, TextWrapperAndSummaryOrder) {
  auto document = make_fixture_document();
  const std::string summary = document->text_summary();
  const std::string wrapped = document->text(true, false);
  // The wrapped text report is the plain report inside a pre block, and it ends with the summary.
  const std::string opening = "<html>\n<head>\n</head>\n<body>\n<code><pre>\n";
  const std::string closing = "</pre></code>\n</body>\n</html>\n";
  EXPECT_EQ(wrapped.substr(0, opening.size()), opening);
  EXPECT_EQ(wrapped.substr(wrapped.size() - summary.size() - closing.size()), summary + closing);
  const std::string summary_first = document->text(false, true);
  // The 19 extra characters are the 18 of "Benchmark Summary\n" plus the blank line after the
  // summary, so the summary-first form starts with its heading, the summary and one empty line.
  EXPECT_EQ(summary_first.substr(0, summary.size() + 19), "Benchmark Summary\n" + summary + "\n");
}

// Builds sections straight from scores, so the expected lines show the fixed-width columns,
// negative scores and a section type with no name row missing.
TEST(BenchmarkRenderingsTest, SummaryLinesAreFixedWidth) {
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  // Section ids 1 and 3 give the Integer and Memory rows; no Floating Point section is made, so it
  // has no line.
  for (const auto& [id, score, multicore] : {std::tuple{1, 12345, 98765}, std::tuple{3, 7, -3}}) {
    auto* section = new SectionNode;
    section->id = static_cast<SectionType>(id);
    section->score = score;
    section->multicore_score = multicore;
    document->sections.push_back(section);
  }
  document->calculate_scores();
  EXPECT_EQ(document->text_summary(),
            "  Integer Score             12345  98765\n"
            "  Memory Score                  7     -3\n"
            "\n"
            "  Corvalane Score            4939  39505\n");
  // A number wider than the column is written whole.
  document->sections[0]->score = 123456789;
  // Scores are recalculated so the total follows the changed section score before the summary is
  // rendered again.
  document->calculate_scores();
  // The 35 characters are two spaces, the 13-character label, 11 spaces and the nine digits: the
  // label column keeps its width and the number simply overflows the score column.
  EXPECT_EQ(document->text_summary().substr(0, 35), "  Integer Score           123456789");
}

// Expected bar counts: 30 of 40 gives 30 bars and anything above the maximum gives 40. Values
// below 1, negative values and NaN give none, and a zero maximum gives 40 for a positive value and
// none for zero.
TEST(BenchmarkRenderingsTest, TextGraphBars) {
  const struct {
    float value, maximum;
    size_t bars;
  } kCases[] = {{30, 40, 30}, {50, 40, 40}, {0.9f, 40, 0},
                {-5, 40, 0},  {40, 40, 40}, {std::numeric_limits<float>::quiet_NaN(), 40, 0},
                {1, 0, 40},   {0, 0, 0}};
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  for (const auto& row : kCases) {
    // `text_graph` needs no document contents, so an empty document is enough.
    EXPECT_EQ(document->text_graph(row.value, row.maximum), std::string(row.bars, '|'))
        << row.value << " of " << row.maximum;
  }
}

// The chart rows of `map` as (score, width) pairs.
std::vector<std::pair<int, int>> chart_rows(const mustache::HashMap& map) {
  std::vector<std::pair<int, int>> rows;
  // The casts assume the keys exist with these types; a missing "devices" entry would make
  // `devices` null.
  const auto* devices = static_cast<const mustache::Array*>(map.get("devices"));
  for (size_t i = 0; i < devices->size(); ++i) {
    const auto* row = static_cast<const mustache::HashMap*>(devices->get(i));
    rows.emplace_back(static_cast<const mustache::Value<int>*>(row->get("score"))->value(),
                      static_cast<const mustache::Value<int>*>(row->get("score_width"))->value());
  }
  return rows;
}

// Like `int_of`, it reads a typed value from a mustache map and expects the key to be present with
// that type.
std::string text_of(const mustache::HashMap& map, const std::string& key) {
  return static_cast<const mustache::Value<std::string>*>(map.get(key))->value();
}

int int_of(const mustache::HashMap& map, const std::string& key) {
  return static_cast<const mustache::Value<int>*>(map.get(key))->value();
}

TEST(BenchmarkRenderingsTest, ChartRanksDevicesAndScalesWidthsToTheBest) {
  auto document = make_fixture_document();
  // The single-core type comes twice so that building the map a second time from the same document
  // is checked too.
  for (const HTMLChartType type :
       {kHTMLChartSingleCore, kHTMLChartMultiCore, kHTMLChartSingleCore}) {
    SCOPED_TRACE(type);
    mustache::HashMap map;
    document->chart_mustache_map(type, &map);
    const auto rows = chart_rows(map);
    ASSERT_GE(rows.size(), 10u);
    const int own = type == kHTMLChartSingleCore ? document->score() : document->multicore_score();
    // Widths scale to whichever is larger, the own score or the top device. For example, a device
    // scoring 3000 against a maximum of 4333 gets 3000 * 100 / 4333 = 69.
    const int maximum = std::max(own, rows.front().first);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) {
        EXPECT_GE(rows[i - 1].first, rows[i].first) << "row " << i;
      }
      // Integer division truncates, so the expected width is computed the same way rather than
      // rounded.
      EXPECT_EQ(rows[i].second, rows[i].first * 100 / maximum) << "row " << i;
    }
    // Whichever of the top device and the own device sets the maximum must get a full bar of 100.
    EXPECT_EQ(std::max(rows.front().second, own * 100 / maximum), 100);

    const auto* own_row = static_cast<const mustache::HashMap*>(map.get("this_device"));
    ASSERT_NE(own_row, nullptr);
    EXPECT_EQ(text_of(*own_row, "model"), "Your Device");
    // The map keeps the processor text unescaped; escaping happens only when the page is rendered.
    EXPECT_EQ(text_of(*own_row, "processor"), "Example 8-Core <b>Processor</b>");
    EXPECT_EQ(text_of(*own_row, "frequency"), "4.70 GHz");
    EXPECT_EQ(int_of(*own_row, "score"), own);
    EXPECT_EQ(int_of(*own_row, "score_width"), own * 100 / maximum);
  }
}

TEST(BenchmarkRenderingsTest, OwnScoreAboveEveryDeviceTakesTheFullBar) {
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  auto* section = new SectionNode;
  section->id = kSectionInteger;
  // These scores are far above any device in the chart, so the own device sets the maximum.
  section->score = 10000000;
  section->multicore_score = 90000000;
  document->sections.push_back(section);
  document->calculate_scores();
  mustache::HashMap map;
  document->chart_mustache_map(kHTMLChartSingleCore, &map);
  const auto* own_row = static_cast<const mustache::HashMap*>(map.get("this_device"));
  EXPECT_EQ(int_of(*own_row, "score_width"), 100);
  // Every listed device is then scaled against the document's own single-core score.
  for (const auto& [score, width] : chart_rows(map))
    EXPECT_EQ(width, score * 100 / document->score());
}

TEST(BenchmarkRenderingsTest, DeviceFrequenciesAreFormattedFromMegahertz) {
  // 1400 MHz crosses into gigahertz and shows two decimals, while 800 MHz stays in megahertz with
  // no decimals.
  EXPECT_EQ(sysinfo_format(1400LL * 1000000, SystemMetricUnitType::hertz), "1.40 GHz");
  EXPECT_EQ(sysinfo_format(800LL * 1000000, SystemMetricUnitType::hertz), "800 MHz");
  auto document = make_fixture_document();
  const std::string chart = document->html_chart(kHTMLChartSingleCore);
  // Device frequencies in the chart are formatted from megahertz the same way as the sysinfo
  // values above.
  EXPECT_NE(chart.find("Apple M2 @ 3.49 GHz"), std::string::npos);
}

}  // namespace
