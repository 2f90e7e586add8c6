// The pages of the battery, thermal and stress results. Fixed results are
// rendered in every form and compared with checked-in files;
// CORVALANE_UPDATE_EXPECTED=1 writes them afresh (read the diff before
// committing it). The saved fixtures also serve the show command's tests.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "benchmark_fixture.h"
#include "corvalane/document/battery_document.h"
#include "corvalane/document/stress_document.h"
#include "corvalane/document/thermal_document.h"
#include "test_document.h"
#include "support/read_file.h"

namespace {

// Only the exact value "1" rewrites the expected file; that run then skips the comparison and
// passes, while an unset or different value compares.
void expect_endurance_matches_file(const std::string& text, const std::string& name) {
  const std::string path = fixture_data_path(name);
  const char* update = std::getenv("CORVALANE_UPDATE_EXPECTED");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  EXPECT_EQ(text, test::read_file(path)) << "differs from " << path;
}

void fix_build_fields(Document* document) {
  // Pinning the build fields and metrics keeps the rendered output the same on every build, so it
  // can match the checked-in files.
  document->version = "Corvalane 3.4.1";
  document->build = 1047;
  document->commit = "0a6cca1cac";
  document->metrics = fixture_metrics();
}

BatteryResultNode* battery_row(int32_t level,
                               int32_t state,
                               int32_t timestamp,
                               int32_t duty_cycle) {
  // Iterations and run times are fixed, so only level, state, timestamp and duty cycle differ
  // between rows.
  auto* row = new BatteryResultNode;
  row->battery_level = level;
  row->battery_state = state;
  row->timestamp = timestamp;
  row->iterations = 98;
  row->duty_cycle = duty_cycle;
  row->runtime_mean = 0.0512;
  row->runtime_stddev = 0.0031;
  return row;
}

// Reports at 100, 100, 99, 99 and 98 per cent from a start at 100, the last
// one on the charger; a run of 3725 seconds.
ScopedNode<BatteryDocument> make_battery_document() {
  ScopedNode<BatteryDocument> document(new BatteryDocument);
  fix_build_fields(document.get());
  document->set_platform(fixture_platform());
  document->initial_battery_level = 100;
  document->results = {battery_row(100, 3, 10, 51), battery_row(100, 3, 20, 50),
                       battery_row(99, 3, 30, 50), battery_row(99, 3, 40, 49),
                       battery_row(98, 1, 50, 50)};
  document->final_battery_level = 98;
  document->iterations = 4870;
  // The battery pages round this rate to one decimal, "9.8".
  document->iterations_second = 9.7561;
  // 3725 seconds is 1 hour, 2 minutes and 5 seconds, shown as "01:02:05".
  document->battery_runtime = 3725;
  document->run_score = 605;
  // The checksum is generated after every field is set, so the saved fixture covers the final
  // values and loads genuine.
  document->generate_checksum();
  return document;
}

ThermalResultNode* thermal_row(double timestamp,
                               std::vector<uint64_t> frequencies,
                               int32_t core,
                               uint64_t frequency) {
  auto* row = new ThermalResultNode;
  row->timestamp = timestamp;
  row->frequencies = std::move(frequencies);
  row->core = core;
  row->frequency = frequency;
  row->runtime_target = 0.1;
  row->runtime_mean = 0.10234;
  row->runtime_stddev = 0.003;
  return row;
}

ScopedNode<ThermalDocument> make_thermal_document() {
  ScopedNode<ThermalDocument> document(new ThermalDocument);
  fix_build_fields(document.get());
  // Each row carries a list of per-core frequencies and a single core with its frequency.
  document->results = {thermal_row(5.0012, {1300000000, 1400000000}, 1, 1400),
                       thermal_row(10.0031, {2400000000, 1800000000}, 0, 2400)};
  // Rendered as "00:00:12"; the page never shows the raw number.
  document->thermal_runtime = 12.0034;
  document->generate_checksum();
  return document;
}

// Iteration scores 3, 1 and 2: median 2, mean 2, minimum 1, maximum 3,
// deviation 1.
ScopedNode<StressDocument> make_stress_document() {
  ScopedNode<StressDocument> document(new StressDocument);
  fix_build_fields(document.get());
  for (const auto& [score, runtime] :
       {std::pair{3, 60.5}, std::pair{1, 61.25}, std::pair{2, 60.75}}) {
    auto* result = new StressResultNode;
    result->score = score;
    result->runtime = runtime;
    document->results.push_back(result);
  }
  document->run_score = 2;
  document->runtime = 182.5;
  document->generate_checksum();
  return document;
}

// The fixture file name is paired with a renderer that builds a fresh document on each call.
struct EnduranceRendering {
  const char* file;
  std::function<std::string()> render;
};

// Each call gives new renderers that build new documents, so the locale test can render each form
// twice with no shared state.
std::vector<EnduranceRendering> renderings() {
  return {
      {"battery-phone.html", [] { return make_battery_document()->html(kHTMLPhone); }},
      {"battery-email.html", [] { return make_battery_document()->email_summary(); }},
      {"thermal-phone.html", [] { return make_thermal_document()->html(kHTMLPhone); }},
      {"thermal.csv", [] { return make_thermal_document()->csv(); }},
      {"stress-phone.html", [] { return make_stress_document()->html(kHTMLPhone); }},
  };
}

// Decimal comma and dot grouping, as many desktop locales have.
struct EnduranceCommaNumbers : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // "\3" groups integer digits in threes, as in 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

TEST(EnduranceRenderingsTest, EveryFormMatchesItsExpectedFile) {
  for (const EnduranceRendering& rendering : renderings()) {
    SCOPED_TRACE(rendering.file);
    expect_endurance_matches_file(rendering.render(), rendering.file);
  }
  // The saved fixtures add the same trailing newline save_document writes after json().
  expect_endurance_matches_file(make_battery_document()->json() + "\n", "battery.cv3");
  expect_endurance_matches_file(make_thermal_document()->json() + "\n", "thermal.cv3");
  expect_endurance_matches_file(make_stress_document()->json() + "\n", "stress.cv3");
}

TEST(EnduranceRenderingsTest, FormsDoNotDependOnTheLocale) {
  std::vector<std::string> plain;
  for (const EnduranceRendering& rendering : renderings())
    plain.push_back(rendering.render());
  // std::locale::global returns the previous global locale; it is restored at the end so later
  // tests run under the classic one.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new EnduranceCommaNumbers));
  size_t i = 0;
  for (const EnduranceRendering& rendering : renderings())
    EXPECT_EQ(rendering.render(), plain[i++]) << rendering.file;
  std::locale::global(previous);
}

TEST(EnduranceRenderingsTest, SavedFixturesLoadGenuine) {
  for (const char* name : {"battery.cv3", "thermal.cv3", "stress.cv3"}) {
    // These files come from the update run; because each document generates its checksum last,
    // they must load genuine.
    ScopedNode<Document> loaded(Document::create(test::read_file(fixture_data_path(name))));
    ASSERT_NE(loaded, nullptr) << name;
    EXPECT_TRUE(loaded->genuine()) << name;
  }
}

// Every kind's page is one page whatever the layout asked for, stands alone
// (no script, nothing fetched) and escapes the document's texts.
TEST(EnduranceRenderingsTest, PagesIgnoreTheLayoutStandAloneAndEscapeTexts) {
  const std::vector<std::pair<const char*, std::function<std::string(HTMLType)>>> kinds = {
      {"battery", [](HTMLType type) { return make_battery_document()->html(type); }},
      {"thermal", [](HTMLType type) { return make_thermal_document()->html(type); }},
      {"stress", [](HTMLType type) { return make_stress_document()->html(type); }},
  };
  for (const auto& [kind, html] : kinds) {
    SCOPED_TRACE(kind);
    const std::string page = html(kHTMLPhone);
    // Desktop and tablet layouts give exactly the phone page.
    EXPECT_EQ(html(kHTMLDesktop), page);
    EXPECT_EQ(html(kHTMLTablet), page);
    EXPECT_NE(page.find("<meta name=\"viewport\""), std::string::npos);
    // No script, no link and no fetched resource may appear, so the page stands alone.
    for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link"}) {
      EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    EXPECT_EQ(page.find("<Pro>"), std::string::npos);
    // Markup characters in the fixture texts must appear only in escaped form.
    EXPECT_NE(page.find("Tower &lt;Pro&gt; &amp; &quot;Quiet&quot; &#39;Edition&#39;"),
              std::string::npos);
    // The processor text is escaped, while the break that joins its two lines stays real markup.
    EXPECT_NE(page.find("&lt;/b&gt; @ 4.70 GHz<br />1 Processor, 8 Cores, 16 Threads"),
              std::string::npos);
    // Leftover double braces would mean an unfilled template tag.
    EXPECT_EQ(page.find("{{"), std::string::npos);
  }
  // The pages that ask for it get the "flat" style.
  EXPECT_NE(make_thermal_document()->html(kHTMLDesktop).find("<body class=\"phone flat\">"),
            std::string::npos);
  EXPECT_NE(make_stress_document()->html(kHTMLTablet).find("<body class=\"phone flat\">"),
            std::string::npos);
}

TEST(EnduranceRenderingsTest, BatteryPagesListTheFirstReportAtEachNewLevel) {
  auto document = make_battery_document();
  for (const std::string& page : {document->html(kHTMLPhone), document->email_summary()}) {
    // The battery page and the email summary must both show these times.
    EXPECT_NE(page.find("01:02:05"), std::string::npos);  // the run's 3725 seconds
    // Levels 100, 100, 99, 99 and 98 from a start of 100: only 99 at 30 s and 98 at 50 s are new
    // levels, so 10 s, 20 s and 40 s are skipped.
    EXPECT_NE(page.find(">00:00:30<"), std::string::npos);
    EXPECT_NE(page.find(">00:00:50<"), std::string::npos);
    for (const char* skipped : {">00:00:10<", ">00:00:20<", ">00:00:40<"}) {
      EXPECT_EQ(page.find(skipped), std::string::npos) << skipped;
    }
    EXPECT_NE(page.find("9.8"), std::string::npos);  // the rate with one decimal
  }
}

size_t endurance_count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Overlapping matches count, since each search restarts one character past the last hit.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// A charge the machine could not tell (-1) reads "unknown", as in the text
// form, never "-1%"; the table's heading says which reports it lists.
TEST(EnduranceRenderingsTest, BatteryPagesShowAnUnknownChargeAsUnknown) {
  struct Case {
    const char* name;
    int32_t initial;
    std::vector<int32_t> levels;
    int32_t final_level;
    size_t rows;
    size_t unknowns;
  } cases[] = {
      {"no battery", -1, {-1, -1}, -1, 0, 2},
      {"battery lost", 95, {95, 94, -1}, -1, 2, 2},
      {"95/95/94/93", 95, {95, 95, 94, 93}, 93, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedNode<BatteryDocument> document(new BatteryDocument);
    fix_build_fields(document.get());
    document->set_platform(fixture_platform());
    document->initial_battery_level = c.initial;
    int32_t timestamp = 0;
    for (int32_t level : c.levels)
      document->results.push_back(battery_row(level, 0, timestamp += 10, 50));
    document->final_battery_level = c.final_level;
    document->battery_runtime = 3725;  // "01:02:05", not counted as a row
    document->generate_checksum();
    for (const std::string& page : {document->html(kHTMLPhone), document->email_summary()}) {
      EXPECT_EQ(page.find("-1%"), std::string::npos);
      EXPECT_EQ(endurance_count_of(page, ">unknown</td>"), c.unknowns);
      // Counting ">00:00:" counts only report rows, because the run time reads "01:02:05".
      EXPECT_EQ(endurance_count_of(page, ">00:00:"), c.rows);
      EXPECT_NE(page.find(">First Report at Each New Charge Level</h2>"), std::string::npos);
    }
  }
}

// The run time (12.0034 s) and the report times (5.0012 and 10.0031 s) read
// "hh:mm:ss", as on the battery page.
TEST(EnduranceRenderingsTest, ThermalPageShowsItsTimesAsTheBatteryPageDoes) {
  const std::string page = make_thermal_document()->html(kHTMLPhone);
  // 12.0034, 5.0012 and 10.0031 seconds are cut to whole seconds: 12, 5 and 10.
  EXPECT_NE(page.find("<span class=\"value\">00:00:12</span>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th>00:00:05</th>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th>00:00:10</th>"), std::string::npos);
  EXPECT_EQ(page.find("12.0034"), std::string::npos);
  EXPECT_EQ(page.find("5.0012"), std::string::npos);
}

TEST(EnduranceRenderingsTest, StressPageShowsTheStatistics) {
  const std::string page = make_stress_document()->html(kHTMLPhone);
  for (const char* row : {"Median</th><td class=\"num\">2<", "Mean</th><td class=\"num\">2<",
                          "Minimum</th><td class=\"num\">1<", "Maximum</th><td class=\"num\">3<",
                          "Standard Deviation</th><td class=\"num\">1<"}) {
    EXPECT_NE(page.find(row), std::string::npos) << row;
  }
}

TEST(EnduranceRenderingsTest, KindsWithoutAnEmailPageOrTextGiveNothing) {
  // Forms a kind does not provide render as empty strings.
  EXPECT_EQ(make_thermal_document()->email_summary(), "");
  EXPECT_EQ(make_thermal_document()->text(false, false), "");
  EXPECT_EQ(make_stress_document()->email_summary(), "");
  EXPECT_EQ(make_battery_document()->csv(), "");
}

}  // namespace
