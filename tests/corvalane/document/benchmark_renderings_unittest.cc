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

#include <gtest/gtest.h>

#include "benchmark_fixture.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/device.h"
#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "sysinfo/sysinfo.h"
#include "support/read_file.h"

namespace {

bool updating() {
  const char* update = std::getenv("CORVALANE_UPDATE_EXPECTED");
  return update != nullptr && std::string(update) == "1";
}

// Compares `text` with the checked-in file, or rewrites the file.
void expect_matches_file(const std::string& text, const std::string& name) {
  const std::string path = fixture_data_path(name);
  if (updating()) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  EXPECT_EQ(text, test::read_file(path)) << "differs from " << path;
}

struct Rendering {
  const char* file;
  std::function<std::string(const BenchmarkDocument&)> render;
};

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
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(BenchmarkRenderingsTest, EveryFormMatchesItsExpectedFile) {
  auto document = make_fixture_document();
  for (const Rendering& rendering : kRenderings) {
    SCOPED_TRACE(rendering.file);
    expect_matches_file(rendering.render(*document), rendering.file);
  }
  expect_matches_file(document->json() + "\n", "benchmark.cv3");
}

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
  std::locale::global(previous);
}

TEST(BenchmarkRenderingsTest, SavedFixtureLoadsGenuine) {
  Document* loaded = Document::create(test::read_file(fixture_data_path("benchmark.cv3")));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->genuine());
  EXPECT_EQ(loaded->text(false, false), make_fixture_document()->text(false, false));
  loaded->release();
}

TEST(BenchmarkRenderingsTest, PagesEscapeTheDocumentsTexts) {
  auto document = make_fixture_document();
  for (const std::string& page :
       {document->html(kHTMLDesktop), document->html(kHTMLPhone), document->email_summary(),
        document->html_chart(kHTMLChartSingleCore), document->text(true, false)}) {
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

TEST(BenchmarkRenderingsTest, LayoutsChooseTemplateAndKeys) {
  auto document = make_fixture_document();
  EXPECT_NE(document->html(kHTMLDesktop).find("<body class=\"desktop border\">"),
            std::string::npos);
  EXPECT_NE(document->html(kHTMLTablet).find("<body class=\"tablet borderless\">"),
            std::string::npos);
  const std::string phone = document->html(kHTMLPhone);
  EXPECT_NE(phone.find("<body class=\"phone borderless\">"), std::string::npos);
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
  const std::string opening = "<html>\n<head>\n</head>\n<body>\n<code><pre>\n";
  const std::string closing = "</pre></code>\n</body>\n</html>\n";
  EXPECT_EQ(wrapped.substr(0, opening.size()), opening);
  EXPECT_EQ(wrapped.substr(wrapped.size() - summary.size() - closing.size()), summary + closing);
  const std::string summary_first = document->text(false, true);
  EXPECT_EQ(summary_first.substr(0, summary.size() + 19), "Benchmark Summary\n" + summary + "\n");
}

TEST(BenchmarkRenderingsTest, SummaryLinesAreFixedWidth) {
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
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
  document->calculate_scores();
  EXPECT_EQ(document->text_summary().substr(0, 35), "  Integer Score           123456789");
}

TEST(BenchmarkRenderingsTest, TextGraphBars) {
  const struct {
    float value, maximum;
    size_t bars;
  } kCases[] = {{30, 40, 30}, {50, 40, 40}, {0.9f, 40, 0},
                {-5, 40, 0},  {40, 40, 40}, {std::numeric_limits<float>::quiet_NaN(), 40, 0},
                {1, 0, 40},   {0, 0, 0}};
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  for (const auto& row : kCases) {
    EXPECT_EQ(document->text_graph(row.value, row.maximum), std::string(row.bars, '|'))
        << row.value << " of " << row.maximum;
  }
}

// The chart rows of `map` as (score, width) pairs.
std::vector<std::pair<int, int>> chart_rows(const mustache::HashMap& map) {
  std::vector<std::pair<int, int>> rows;
  const auto* devices = static_cast<const mustache::Array*>(map.get("devices"));
  for (size_t i = 0; i < devices->size(); ++i) {
    const auto* row = static_cast<const mustache::HashMap*>(devices->get(i));
    rows.emplace_back(static_cast<const mustache::Value<int>*>(row->get("score"))->value(),
                      static_cast<const mustache::Value<int>*>(row->get("score_width"))->value());
  }
  return rows;
}

std::string text_of(const mustache::HashMap& map, const std::string& key) {
  return static_cast<const mustache::Value<std::string>*>(map.get(key))->value();
}

int int_of(const mustache::HashMap& map, const std::string& key) {
  return static_cast<const mustache::Value<int>*>(map.get(key))->value();
}

TEST(BenchmarkRenderingsTest, ChartRanksDevicesAndScalesWidthsToTheBest) {
  auto document = make_fixture_document();
  for (const HTMLChartType type :
       {kHTMLChartSingleCore, kHTMLChartMultiCore, kHTMLChartSingleCore}) {
    SCOPED_TRACE(type);
    mustache::HashMap map;
    document->chart_mustache_map(type, &map);
    const auto rows = chart_rows(map);
    ASSERT_GE(rows.size(), 10u);
    const int own = type == kHTMLChartSingleCore ? document->score() : document->multicore_score();
    const int maximum = std::max(own, rows.front().first);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) {
        EXPECT_GE(rows[i - 1].first, rows[i].first) << "row " << i;
      }
      EXPECT_EQ(rows[i].second, rows[i].first * 100 / maximum) << "row " << i;
    }
    EXPECT_EQ(std::max(rows.front().second, own * 100 / maximum), 100);

    const auto* own_row = static_cast<const mustache::HashMap*>(map.get("this_device"));
    ASSERT_NE(own_row, nullptr);
    EXPECT_EQ(text_of(*own_row, "model"), "Your Device");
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
  section->score = 10000000;
  section->multicore_score = 90000000;
  document->sections.push_back(section);
  document->calculate_scores();
  mustache::HashMap map;
  document->chart_mustache_map(kHTMLChartSingleCore, &map);
  const auto* own_row = static_cast<const mustache::HashMap*>(map.get("this_device"));
  EXPECT_EQ(int_of(*own_row, "score_width"), 100);
  for (const auto& [score, width] : chart_rows(map))
    EXPECT_EQ(width, score * 100 / document->score());
}

TEST(BenchmarkRenderingsTest, DeviceFrequenciesAreFormattedFromMegahertz) {
  EXPECT_EQ(sysinfo_format(1400LL * 1000000, SystemMetricUnitType::hertz), "1.40 GHz");
  EXPECT_EQ(sysinfo_format(800LL * 1000000, SystemMetricUnitType::hertz), "800 MHz");
  auto document = make_fixture_document();
  const std::string chart = document->html_chart(kHTMLChartSingleCore);
  EXPECT_NE(chart.find("Apple M2 @ 3.49 GHz"), std::string::npos);
}

}  // namespace
