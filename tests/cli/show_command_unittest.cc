/*
 * Tests the show command at three levels: parse_show_options turning arguments into a
 * ShowCommandOptions, show_result rendering a saved result into separate output and message
 * streams and returning the exit code, and the real executable run through a shell where the exit
 * status or the bytes reaching standard output matter. Rendered forms are compared with checked-in
 * renderings in the document test data, and altered copies of those fixtures are written into
 * scoped temporary directories. The cases cover changed results (still shown, marked, exit 1),
 * thermal results (called uncheckable, exit 0), passes that were not run, refused files and
 * formats, and escaped control characters. set_program_name changes what show_command_line prints,
 * so the test that calls it sets "corvalane" again at its end.
 */
#include "cli/show_command.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/ref_ptr.h"
#include "base/string_util.h"
#include "corvalane/document/benchmark_document.h"
#include "support/command_output.h"
#include "support/scoped_temp_dir.h"
#include "support/read_file.h"

namespace {

// The fixed benchmark result and its renderings, checked in beside the
// document tests.
std::string data_path(const std::string& name) {
  // Built from the CORVALANE_SOURCE_DIR macro, so the fixtures are read from the source tree
  // rather than from the build directory.
  return std::string(CORVALANE_SOURCE_DIR) + "/tests/corvalane/document/data/" + name;
}

// On failure path_or_error is only a substring the error must contain, so each row checks just the
// telling part of its message.
struct ParseCase {
  std::vector<const char*> args;  // after "show"
  bool ok;
  ShowFormat format;
  const char* path_or_error;  // the path when ok, else a part of the error
};

// Formats may come before or after the path, --chart takes its value as the next argument or after
// "=", "-" is accepted as a path, and a second file or a second format is an error. "--html=1" is
// an unknown option because only --chart takes a value.
TEST(ShowCommandTest, ParsesOptions) {
  const ParseCase kCases[] = {
      {{"a.cv3"}, true, ShowFormat::kText, "a.cv3"},
      {{"--summary", "a.cv3"}, true, ShowFormat::kSummary, "a.cv3"},
      {{"a.cv3", "--html"}, true, ShowFormat::kHtml, "a.cv3"},
      {{"a.cv3", "--phone"}, true, ShowFormat::kPhone, "a.cv3"},
      {{"a.cv3", "--email"}, true, ShowFormat::kEmail, "a.cv3"},
      {{"a.cv3", "--xml"}, true, ShowFormat::kXml, "a.cv3"},
      {{"a.cv3", "--csv"}, true, ShowFormat::kCsv, "a.cv3"},
      {{"a.cv3", "--text"}, true, ShowFormat::kText, "a.cv3"},
      {{"a.cv3", "--chart", "single"}, true, ShowFormat::kChartSingle, "a.cv3"},
      {{"--chart=multi", "a.cv3"}, true, ShowFormat::kChartMulti, "a.cv3"},
      {{"--chart", "multi", "-"}, true, ShowFormat::kChartMulti, "-"},
      {{}, false, ShowFormat::kText, "no result file"},
      {{"a.cv3", "b.cv3"}, false, ShowFormat::kText, "more than one file"},
      {{"a.cv3", "--html", "--xml"}, false, ShowFormat::kText, "more than one format"},
      {{"a.cv3", "--chart"}, false, ShowFormat::kText, "--chart needs a value"},
      {{"a.cv3", "--chart", "both"}, false, ShowFormat::kText, "single or multi, not 'both'"},
      {{"a.cv3", "--chart="}, false, ShowFormat::kText, "single or multi, not ''"},
      {{"a.cv3", "--pdf"}, false, ShowFormat::kText, "unknown option '--pdf'"},
      {{"a.cv3", "--html=1"}, false, ShowFormat::kText, "unknown option '--html=1'"},
  };
  for (const ParseCase& row : kCases) {
    // argv[0] is "show", as in a real call, so argc counts it and the parser sees the usual
    // layout.
    std::vector<const char*> argv = {"show"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    ShowCommandOptions options;
    std::string error;
    const bool ok =
        parse_show_options(static_cast<int>(argv.size()), argv.data(), &options, &error);
    // Rows are labelled by their first argument, e.g. "a.cv3...", or "(none)" for the empty row.
    const std::string name = row.args.empty() ? "(none)" : std::string(row.args[0]) + "...";
    // ASSERT stops at the first row whose success differs, since its options or error would then
    // mean nothing.
    ASSERT_EQ(ok, row.ok) << name << ": " << error;
    if (ok) {
      EXPECT_EQ(options.format, row.format) << name;
      EXPECT_EQ(options.path, row.path_or_error) << name;
    } else {
      EXPECT_NE(error.find(row.path_or_error), std::string::npos) << name << ": " << error;
    }
  }
  ShowCommandOptions options;
  std::string error;
  const char* help[] = {"show", "--help"};
  // --help alone parses successfully with no result file, unlike the empty row above, which fails
  // with "no result file".
  ASSERT_TRUE(parse_show_options(2, help, &options, &error));
  EXPECT_TRUE(options.help);
}

// The exit code and both streams from one in-process call.
struct Shown {
  int code;
  std::string out;
  std::string err;
};

// Calls show_result with string streams, so output and messages are captured separately without
// starting a process; options not set here keep their ShowCommandOptions defaults.
Shown show(const std::string& path, ShowFormat format) {
  ShowCommandOptions options;
  options.path = path;
  options.format = format;
  std::ostringstream out;
  std::ostringstream err;
  const int code = show_result(options, out, err);
  return {code, out.str(), err.str()};
}

// Each form of the genuine fixture must match its checked-in rendering byte for byte, exit 0 and
// write nothing to the message stream; XML is only checked to start with its declaration.
TEST(ShowCommandTest, GenuineResultShowsEveryFormAndExitsZero) {
  const std::string path = data_path("benchmark.cv3");
  const struct {
    ShowFormat format;
    const char* expected;
  } kForms[] = {
      {ShowFormat::kText, "benchmark-text.txt"},
      {ShowFormat::kSummary, "benchmark-summary.txt"},
      {ShowFormat::kHtml, "benchmark-desktop.html"},
      {ShowFormat::kPhone, "benchmark-phone.html"},
      {ShowFormat::kEmail, "benchmark-email.html"},
      {ShowFormat::kChartSingle, "benchmark-chart-single.html"},
      {ShowFormat::kChartMulti, "benchmark-chart-multi.html"},
  };
  for (const auto& form : kForms) {
    const Shown shown = show(path, form.format);
    EXPECT_EQ(shown.code, 0) << form.expected << ": " << shown.err;
    EXPECT_EQ(shown.out, test::read_file(data_path(form.expected))) << form.expected;
    EXPECT_EQ(shown.err, "") << form.expected;
  }
  const Shown xml = show(path, ShowFormat::kXml);
  EXPECT_EQ(xml.code, 0);
  // 22 is the declaration's 21 characters plus its newline.
  EXPECT_EQ(xml.out.substr(0, 22), "<?xml version=\"1.0\"?>\n");
}

TEST(ShowCommandTest, TamperedResultIsShownMarkedAndExitsOne) {
  test::ScopedTempDir dir("show");
  const std::string path = (dir.path() / "tampered.cv3").string();
  const std::string original = test::read_file(data_path("benchmark.cv3"));
  // Guards the replacement: without that text, replace would leave the file unchanged and the test
  // would check a genuine file.
  ASSERT_NE(original.find("B650M Board"), std::string::npos);
  std::ofstream(path, std::ios::binary) << replace(original, "B650M Board", "B650X Board");

  const Shown text = show(path, ShowFormat::kText);
  EXPECT_EQ(text.code, 1);
  // rfind with position 0 returns 0 only when the output starts with the mark.
  EXPECT_EQ(text.out.rfind("NOT GENUINE: ", 0), 0u) << text.out;
  // The changed text is still rendered; the mark does not stop the result from being shown.
  EXPECT_NE(text.out.find("B650X Board"), std::string::npos);
  EXPECT_NE(text.err.find("NOT GENUINE"), std::string::npos);

  // Pages carry the mark too; the message stream says it as well.
  const Shown page = show(path, ShowFormat::kHtml);
  EXPECT_EQ(page.code, 1);
  EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.err.find("NOT GENUINE"), std::string::npos);
}

// Runs the real executable: its standard output, then "status N".
std::string run_show(const std::string& args);

// Every page of a changed result shows the same plain mark first in its body,
// through the real executable; XML and CSV, data for other programs, keep
// their bytes and only the exit status and the message stream say it.
TEST(ShowCommandTest, EveryPageOfAChangedResultIsMarked) {
  test::ScopedTempDir dir("show-marked");
  // The paragraph must match byte for byte, inline style and escaped apostrophe (&#39;) included,
  // so any change to the mark's markup must be made here too.
  const std::string mark =
      "<p class=\"not-genuine\" role=\"alert\" style=\"margin:0;padding:12px 16px;"
      "background:#b91c1c;color:#ffffff;font:bold 16px/1.4 sans-serif;text-align:center;\">NOT "
      "GENUINE: this result&#39;s checksum does not match its contents; it was changed after it "
      "was saved.</p>";
  // Writes a copy of a fixture, under the same name in the temporary directory, with one text
  // replaced, and returns its path.
  const auto changed = [&](const char* name, const std::string& from, const std::string& to) {
    const std::string path = (dir.path() / name).string();
    std::ofstream(path, std::ios::binary) << replace(test::read_file(data_path(name)), from, to);
    return path;
  };
  const std::string benchmark = changed("benchmark.cv3", "B650M Board", "B650X Board");
  // Inserting a 1 before the stored score, e.g. 605 becoming 1605, changes the contents while the
  // JSON stays valid.
  const std::string battery = changed("battery.cv3", "\"score\": ", "\"score\": 1");
  const struct {
    const std::string* path;
    const char* form;
  } kPages[] = {
      {&benchmark, "--html"},         {&benchmark, "--phone"},       {&benchmark, "--email"},
      {&benchmark, "--chart single"}, {&benchmark, "--chart multi"}, {&battery, "--html"},
      {&battery, "--email"},
  };
  for (const auto& row : kPages) {
    const std::string output = run_show("'" + *row.path + "' " + row.form);
    SCOPED_TRACE(*row.path + " " + row.form);
    // body is where the "<body" tag starts; its closing '>' is found from there.
    const size_t body = output.find("<body");
    ASSERT_NE(body, std::string::npos);
    // The +2 skips the tag's '>' and the one character after it, so the mark must be the first
    // thing in the body: with "<body" at 100 and its '>' at 105, the mark must start at 107.
    EXPECT_EQ(output.find(mark), output.find('>', body) + 2);
    // run_show appends "status N" after standard output, so the page ends with </html>, a newline
    // and exit status 1.
    EXPECT_TRUE(output.ends_with("</html>\nstatus 1"));
  }
  // XML: the same bytes as show gives in-process, with no mark.
  const Shown in_process = show(benchmark, ShowFormat::kXml);
  // The in-process XML carries no mark, and the executable's standard output must equal it
  // exactly, followed by the status line; its messages go to /dev/null.
  EXPECT_EQ(in_process.out.find("GENUINE"), std::string::npos);
  EXPECT_EQ(run_show("'" + benchmark + "' --xml"), in_process.out + "status 1");
}

// A thermal result's checksum is the same constant for every thermal result,
// so nothing in it can be checked: every form says so, as saved or edited
// (its constant included), and never calls it genuine or not genuine. The
// CSV and XML keep their bytes; the message stream says it for them.
TEST(ShowCommandTest, AThermalResultSaysItCannotBeChecked) {
  test::ScopedTempDir dir("show-thermal");
  const std::string saved = data_path("thermal.cv3");
  const std::string original = test::read_file(saved);
  // Both texts replaced below must exist, or a copy would equal the fixture and prove nothing.
  ASSERT_NE(original.find("d41d8cd98f00b204e9800998ecf8427e"), std::string::npos);
  ASSERT_NE(original.find("\"frequency\": 2400"), std::string::npos);
  const std::string edited = (dir.path() / "edited.cv3").string();
  std::ofstream(edited, std::ios::binary)
      << replace(original, "\"frequency\": 2400", "\"frequency\": 9400");
  const std::string other_checksum = (dir.path() / "checksum.cv3").string();
  // Editing the stored constant itself must still give "cannot be checked", not "not genuine".
  std::ofstream(other_checksum, std::ios::binary) << replace(original, "d41d8cd9", "00000000");

  const std::string note =
      "CANNOT BE CHECKED: a thermal result carries no checksum of its contents, so nothing shows "
      "whether it was changed after it was saved.";
  const std::string page_note =
      "<p class=\"not-checkable\" role=\"note\" style=\"margin:0;padding:12px 16px;"
      "background:#92400e;color:#ffffff;font:bold 16px/1.4 sans-serif;text-align:center;\">" +
      note + "</p>";
  // The saved fixture, a copy with an edited frequency and a copy with an edited constant must all
  // give the same note and exit 0.
  for (const std::string* path : {&saved, &edited, &other_checksum}) {
    SCOPED_TRACE(*path);
    const std::string text = run_show("'" + *path + "' --text");
    // The text form starts with the note, a blank line and the report title.
    EXPECT_EQ(text.rfind(note + "\n\nThermal Benchmark\n", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("\nstatus 0")) << text;
    for (const char* form : {"--html", "--phone"}) {
      const std::string page = run_show("'" + *path + "' " + form);
      const size_t body = page.find("<body");
      ASSERT_NE(body, std::string::npos) << form;
      // The same placement rule as the not-genuine mark: right after the <body> tag and one more
      // character.
      EXPECT_EQ(page.find(page_note), page.find('>', body) + 2) << form;
      EXPECT_TRUE(page.ends_with("</html>\nstatus 0")) << form;
    }
    for (const auto& [form, format] :
         {std::pair{"--csv", ShowFormat::kCsv}, std::pair{"--xml", ShowFormat::kXml}}) {
      const Shown in_process = show(*path, format);
      EXPECT_EQ(in_process.code, 0) << form;
      // For CSV and XML the note goes only to the message stream, after "corvalane show: ", and
      // the executable's standard output equals the in-process bytes plus the status line.
      EXPECT_EQ(in_process.err, "corvalane show: " + note + "\n") << form;
      EXPECT_EQ(run_show("'" + *path + "' " + form), in_process.out + "status 0") << form;
    }
    for (const ShowFormat format :
         {ShowFormat::kText, ShowFormat::kHtml, ShowFormat::kCsv, ShowFormat::kXml}) {
      const Shown shown = show(*path, format);
      // No stream of any form may contain "GENUINE", which also rules out "NOT GENUINE".
      EXPECT_EQ(shown.out.find("GENUINE"), std::string::npos);
      EXPECT_EQ(shown.err.find("GENUINE"), std::string::npos);
    }
  }
}

// Each file that cannot be shown exits 1, leaves the output stream empty and says why: not JSON,
// JSON that is not a result (an object without a result's fields, or an array), or a result whose
// type the message names, here "type 9".
TEST(ShowCommandTest, FilesThatAreNotResultsAreRefusedClearly) {
  test::ScopedTempDir dir("show");
  const struct {
    const char* name;
    const char* content;
    const char* message;
  } kCases[] = {
      {"garbage.cv3", "\x89PNG\r\n not json", "is not a result file: it is not JSON"},
      {"record.cv3i", R"({"Title": "Benchmark", "CreatedAt": 1.5, "Score": "4333"})",
       "is not a result"},
      {"array.cv3", "[1, 2]", "is not a result"},
      {"battery.cv3", R"({"version": "Corvalane 3.4.1", "type": 9})", "type 9"},
  };
  for (const auto& row : kCases) {
    const std::string path = (dir.path() / row.name).string();
    std::ofstream(path, std::ios::binary) << row.content;
    const Shown shown = show(path, ShowFormat::kText);
    EXPECT_EQ(shown.code, 1) << row.name;
    EXPECT_EQ(shown.out, "") << row.name;
    EXPECT_NE(shown.err.find(row.message), std::string::npos) << row.name << ": " << shown.err;
  }
  // A path that does not exist gets its own message, which quotes the file name.
  const Shown missing = show((dir.path() / "absent.cv3").string(), ShowFormat::kText);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("absent.cv3' does not exist"), std::string::npos) << missing.err;
}

// The fixed result with only one pass kept, saved genuine (the checksum
// covers the scores, which stay as they are).
std::string one_pass_result(const std::string& path, bool keep_multicore) {
  // The fixture is loaded as a document and then treated as a BenchmarkDocument; the static_cast
  // relies on benchmark.cv3 being a benchmark result.
  RefPtr<Document> document =
      adopt_ref(Document::create(test::read_file(data_path("benchmark.cv3"))));
  auto* benchmark = static_cast<BenchmarkDocument*>(document.get());
  // The pass is removed between begin_update and end_update, and the result is expected to stay
  // genuine afterwards, since the checksum covers the scores and these are left as they are.
  benchmark->begin_update();
  for (SectionNode* section : benchmark->sections) {
    for (WorkloadNode* workload : section->workloads) {
      std::vector<WorkloadResultNode*> kept;
      for (WorkloadResultNode* result : workload->results) {
        // A result is multi-core when it ran on 2 or more threads: with keep_multicore false, a
        // 1-thread result gives (false == false) and is kept, while an 8-thread one is released.
        if ((result->threads >= 2) == keep_multicore) {
          kept.push_back(result);
        } else {
          // Each dropped result is released here because the assignment below replaces the vector
          // that referred to it.
          result->release();
        }
      }
      workload->results = kept;
    }
  }
  benchmark->end_update();
  // EXPECT, not ASSERT, so the file is still written and the calling test goes on if the check
  // fails.
  EXPECT_TRUE(benchmark->genuine());
  std::ofstream(path, std::ios::binary) << benchmark->json() << "\n";
  return path;
}

// The message stream is discarded and "status N" is appended with the exit code, so one string
// checks both output and status; args is pasted in unquoted, so callers quote paths themselves.
std::string run_show(const std::string& args) {
  return test::command_output(std::string("'") + CORVALANE_EXECUTABLE + "' show " + args +
                              " 2>/dev/null; echo \"status $?\"");
}

// A pass that was not run reads "-" in every form, never a score of 0, and
// its chart leaves this device out with a line saying why.
TEST(ShowCommandTest, APassThatWasNotRunShowsADash) {
  test::ScopedTempDir dir("show-one-pass");
  // single keeps only the 1-thread results and multi only those with 2 or more threads.
  const std::string single = one_pass_result((dir.path() / "single.cv3").string(), false);
  const std::string multi = one_pass_result((dir.path() / "multi.cv3").string(), true);
  // Each row lists texts that must appear and texts that must not: single's summary reads 4333
  // under single-core and "-" for multi-core, and its pages must not contain 27718, the multi-core
  // score.
  const struct {
    const std::string* path;
    const char* form;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } kCases[] = {
      {&single,
       "--text",
       {"  Corvalane Score            4333      -\n", "  Integer Score              4256      -\n"},
       {}},
      {&single,
       "--summary",
       {"  Memory Score               3339      -\n", "  Corvalane Score            4333      -\n"},
       {}},
      {&multi, "--summary", {"  Corvalane Score               -  27718\n"}, {}},
      {&single,
       "--html",
       {"<span class=\"value\">4333</span>", "<span class=\"value\">-</span>",
        "<td class=\"num\">-</td>"},
       {">27718<"}},
      {&single, "--phone", {"<span class=\"value\">-</span>"}, {">27718<"}},
      {&single, "--email", {">-</span>"}, {">27718<"}},
      {&single,
       "--chart multi",
       {"This device is not in the chart: its multi-core pass was not run."},
       {"Your Device"}},
      {&single, "--chart single", {"Your Device"}, {"not in the chart"}},
      {&multi,
       "--chart single",
       {"This device is not in the chart: its single-core pass was not run."},
       {"Your Device"}},
      {&multi,
       "--html",
       {"<span class=\"value\">27718</span>", "<span class=\"value\">-</span>"},
       {">4333<"}},
  };
  for (const auto& row : kCases) {
    const std::string output = run_show("'" + *row.path + "' " + row.form);
    const std::string name = *row.path + " " + row.form;
    // Every case exits 0 because the trimmed results were saved genuine; on failure the last 40
    // characters show the status line.
    EXPECT_TRUE(output.ends_with("\nstatus 0"))
        << name << ": " << output.substr(output.size() - 40);
    for (const std::string& part : row.present)
      EXPECT_NE(output.find(part), std::string::npos) << name << ": " << part;
    for (const std::string& part : row.absent)
      EXPECT_EQ(output.find(part), std::string::npos) << name << ": " << part;
  }
}

// Results saved by runs with one thread (`--threads 1`, alone or with one
// pass), whose multi-core pass ran on one thread: every form shows the passes
// that ran, as the run printed them, and labels each result by its pass.
TEST(ShowCommandTest, OneThreadResultsShowThePassesThatRan) {
  // Fixtures saved by one-thread runs: both passes, the single-core pass only, and the multi-core
  // pass only.
  const std::string both = data_path("benchmark-threads1.cv3");
  const std::string single = data_path("benchmark-threads1-single-only.cv3");
  const std::string multi = data_path("benchmark-threads1-multi-only.cv3");
  // The both-passes file must show no "-" in its summary; the multi-only file must never show a
  // Single-Core label or a score of 0.
  const struct {
    const std::string* path;
    const char* form;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } kCases[] = {
      {&both,
       "--summary",
       {"  Integer Score              4256  30495\n", "  Corvalane Score            4333  27718\n"},
       {" -\n"}},
      {&both,
       "--text",
       {"    Single-Core          4120 |||", "    Multi-Core          29870 |||",
        "  Corvalane Score            4333  27718\n"},
       {}},
      {&both,
       "--html",
       {"<span class=\"value\">4333</span>", "<span class=\"value\">27718</span>",
        "<span class=\"kind\">Multi-Core</span>"},
       {"<span class=\"value\">-</span>"}},
      {&both, "--chart multi", {"Your Device"}, {"not in the chart"}},
      {&both, "--chart single", {"Your Device"}, {"not in the chart"}},
      {&multi,
       "--summary",
       {"  Integer Score                 -  30495\n", "  Corvalane Score               -  27718\n"},
       {}},
      {&multi,
       "--text",
       {"    Multi-Core          29870 |||", "  Corvalane Score               -  27718\n"},
       {"Single-Core   "}},
      {&multi,
       "--phone",
       {"<span class=\"value\">27718</span>", "<span class=\"kind\">Multi-Core</span>"},
       {"<span class=\"kind\">Single-Core</span>", ">0<"}},
      {&multi, "--chart multi", {"Your Device"}, {"not in the chart"}},
      {&multi,
       "--chart single",
       {"This device is not in the chart: its single-core pass was not run."},
       {"Your Device"}},
      {&single,
       "--summary",
       {"  Integer Score              4256      -\n", "  Corvalane Score            4333      -\n"},
       {}},
      {&single,
       "--chart multi",
       {"This device is not in the chart: its multi-core pass was not run."},
       {"Your Device"}},
  };
  for (const auto& row : kCases) {
    const std::string output = run_show("'" + *row.path + "' " + row.form);
    const std::string name = *row.path + " " + row.form;
    // Checked-in one-thread results are genuine, so every form exits 0.
    EXPECT_TRUE(output.ends_with("\nstatus 0"))
        << name << ": " << output.substr(output.size() - 40);
    for (const std::string& part : row.present)
      EXPECT_NE(output.find(part), std::string::npos) << name << ": " << part;
    for (const std::string& part : row.absent)
      EXPECT_EQ(output.find(part), std::string::npos) << name << ": " << part;
  }
}

// A workload result (type 2) has no pages: HTML is refused with a message naming the kind, while
// the text form still renders, system information included.
TEST(ShowCommandTest, PagesOfOtherKindsAreRefused) {
  test::ScopedTempDir dir("show");
  const std::string path = (dir.path() / "workload.cv3").string();
  std::ofstream(path, std::ios::binary) << R"({"version": "Corvalane 3.4.1", "type": 2})";
  const Shown page = show(path, ShowFormat::kHtml);
  EXPECT_EQ(page.code, 1);
  EXPECT_NE(page.err.find("not available for Workload Benchmark results"), std::string::npos)
      << page.err;
  const Shown text = show(path, ShowFormat::kText);
  EXPECT_NE(text.out.find("System Information"), std::string::npos);
}

// The battery, thermal and stress results in the forms their kinds have, as
// the document tests render them; the forms they lack are refused.
TEST(ShowCommandTest, EnduranceResultsShowTheirFormsAndRefuseTheOthers) {
  // A null expected marks a refused form; battery's --html and --phone give the same phone
  // rendering.
  const struct {
    const char* file;
    ShowFormat format;
    const char* expected;  // the checked-in rendering, or null when refused
  } kCases[] = {
      {"battery.cv3", ShowFormat::kHtml, "battery-phone.html"},
      {"battery.cv3", ShowFormat::kPhone, "battery-phone.html"},
      {"battery.cv3", ShowFormat::kEmail, "battery-email.html"},
      {"thermal.cv3", ShowFormat::kHtml, "thermal-phone.html"},
      {"thermal.cv3", ShowFormat::kCsv, "thermal.csv"},
      {"stress.cv3", ShowFormat::kPhone, "stress-phone.html"},
      {"battery.cv3", ShowFormat::kCsv, nullptr},
      {"battery.cv3", ShowFormat::kSummary, nullptr},
      {"battery.cv3", ShowFormat::kChartSingle, nullptr},
      {"thermal.cv3", ShowFormat::kEmail, nullptr},
      {"stress.cv3", ShowFormat::kEmail, nullptr},
      {"stress.cv3", ShowFormat::kCsv, nullptr},
  };
  for (const auto& row : kCases) {
    const Shown shown = show(data_path(row.file), row.format);
    const std::string name =
        std::string(row.file) + " " + std::to_string(static_cast<int>(row.format));
    if (row.expected != nullptr) {
      EXPECT_EQ(shown.code, 0) << name << ": " << shown.err;
      EXPECT_EQ(shown.out, test::read_file(data_path(row.expected))) << name;
    } else {
      EXPECT_EQ(shown.code, 1) << name;
      EXPECT_EQ(shown.out, "") << name;
      // Refused forms exit 1 with an empty output stream, so nothing partial is written.
      EXPECT_NE(shown.err.find("this format is not available for"), std::string::npos)
          << name << ": " << shown.err;
    }
  }
  // XML is available for all three kinds and is only checked to start with its declaration.
  for (const char* file : {"battery.cv3", "thermal.cv3", "stress.cv3"}) {
    const Shown xml = show(data_path(file), ShowFormat::kXml);
    EXPECT_EQ(xml.code, 0) << file;
    EXPECT_EQ(xml.out.substr(0, 22), "<?xml version=\"1.0\"?>\n") << file;
  }
}

// The text forms: the run's totals, every report and the system information.
TEST(ShowCommandTest, EnduranceResultsAsText) {
  const Shown battery = show(data_path("battery.cv3"), ShowFormat::kText);
  EXPECT_EQ(battery.code, 0) << battery.err;
  // The battery report is compared up to the system information section, which is then searched
  // only for the processor line.
  EXPECT_EQ(battery.out.substr(0, battery.out.find("\nSystem Information\n")),
            "Battery Benchmark\n"
            "  Score                 605\n"
            "  Run time              01:02:05\n"
            "  Starting charge       100%\n"
            "  Final charge          98%\n"
            "  Iterations            4870\n"
            "  Iterations per second 9.8\n"
            "\n"
            "    Time  Charge  Battery     Iterations  Duty cycle  Mean cycle\n"
            "00:00:10    100%  on battery          98         51%    0.0512 s\n"
            "00:00:20    100%  on battery          98         50%    0.0512 s\n"
            "00:00:30     99%  on battery          98         50%    0.0512 s\n"
            "00:00:40     99%  on battery          98         49%    0.0512 s\n"
            "00:00:50     98%  charging            98         50%    0.0512 s\n");
  EXPECT_NE(battery.out.find("  Processor             Example 8-Core <b>Processor</b> @ 4.70 GHz"),
            std::string::npos)
      << battery.out;

  const Shown thermal = show(data_path("thermal.cv3"), ShowFormat::kText);
  EXPECT_EQ(thermal.code, 0) << thermal.err;
  // The comparison starts at the title, not at 0, because the thermal text begins with the "cannot
  // be checked" note.
  const size_t report = thermal.out.find("Thermal Benchmark\n");
  ASSERT_NE(report, std::string::npos) << thermal.out;
  EXPECT_EQ(thermal.out.substr(report, thermal.out.find("\nSystem Information\n") - report),
            "Thermal Benchmark\n"
            "  Run time              12.0 s\n"
            "  Reports               2\n"
            "\n"
            "  Time (s)  Frequency  Core  Target cycle  Mean cycle  Std. dev.\n"
            "      5.00   1400 MHz     1      0.1000 s    0.1023 s   0.0030 s\n"
            "     10.00   2400 MHz     0      0.1000 s    0.1023 s   0.0030 s\n");

  const Shown stress = show(data_path("stress.cv3"), ShowFormat::kText);
  EXPECT_EQ(stress.code, 0) << stress.err;
  // The stress report's summary values come before its per-iteration table; the whole text up to
  // the system information must match.
  EXPECT_EQ(stress.out.substr(0, stress.out.find("\nSystem Information\n")),
            "Stress Test\n"
            "  Score                 2\n"
            "  Iterations            3\n"
            "  Median                2\n"
            "  Mean                  2\n"
            "  Minimum               1\n"
            "  Maximum               3\n"
            "  Standard deviation    1\n"
            "  Run time              182.5 s\n"
            "\n"
            "Iteration       Score    Run time\n"
            "        1           3     60.50 s\n"
            "        2           1     61.25 s\n"
            "        3           2     60.75 s\n");
}

TEST(ShowCommandTest, CommandLineQuotesThePath) {
  // The path is single-quoted so spaces, dashes and colons stay one shell argument.
  EXPECT_EQ(show_command_line("/r/Processor Benchmarks/ x - 2026-12-12 21:26:18.cv3"),
            "corvalane show '/r/Processor Benchmarks/ x - 2026-12-12 21:26:18.cv3'");
  // An embedded quote becomes '\'' : the quote is closed, an escaped quote follows, and the quote
  // reopens.
  EXPECT_EQ(show_command_line("/a/it's.cv3"), "corvalane show '/a/it'\\''s.cv3'");
  // The program as it was started, quoted when the shell needs it.
  set_program_name("build/release/corvalane");
  EXPECT_EQ(show_command_line("/r/a.cv3"), "build/release/corvalane show '/r/a.cv3'");
  set_program_name("/opt/my tools/corvalane");
  EXPECT_EQ(show_command_line("/r/a.cv3"), "'/opt/my tools/corvalane' show '/r/a.cv3'");
  // The program name stays set after this test, so it is set to "corvalane" again for any test
  // that follows.
  set_program_name("corvalane");
}

}  // namespace

namespace {

// A stored text or a file name naming control characters never reaches the
// terminal as such: the text forms and every message show them as "\xHH",
// whether or not the output is a terminal; the XML keeps the stored bytes.
TEST(ShowCommandTest, ControlCharactersAreShownNotObeyed) {
  // Each row puts one control character into two stored texts of the benchmark fixture, then
  // checks the text forms, the XML and a message naming a file.
  test::ScopedTempDir dir("show-control");
  const std::string fixture = test::read_file(data_path("benchmark.cv3"));
  const struct {
    const char* name;
    const char* json;     // the character as the JSON text writes it
    std::string raw;      // its bytes
    const char* visible;  // as shown
  } kCases[] = {
      {"ESC", "\\u001b", "\x1b", "\\x1b"},     {"CR", "\\r", "\r", "\\x0d"},
      {"BEL", "\\u0007", "\x07", "\\x07"},     {"DEL", "\\u007f", "\x7f", "\\x7f"},
      {"CSI", "\\u009b", "\xc2\x9b", "\\x9b"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    // The character and "[2J" are placed in a quoted stored text, so ESC or CSI would form a
    // sequence a terminal acts on; a second copy goes into the workload name, making "Int" plus
    // the character.
    std::string text = replace(fixture, "\"Tower <Pro> & \\\"Quiet\\\" 'Edition'\"",
                               std::string("\"Tower") + row.json + "[2J\"");
    text = replace(text, "\"name\": \"Integer\"", std::string("\"name\": \"Int") + row.json + "\"");
    // Confirms the replacements happened, so the file really differs from the fixture.
    ASSERT_NE(text, fixture);
    const std::string path = (dir.path() / (std::string("r") + row.name + ".cv3")).string();
    std::ofstream(path, std::ios::binary) << text;

    const std::string shown = run_show("'" + path + "' --text");
    EXPECT_NE(shown.find(std::string("Tower") + row.visible + "[2J\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string("Int") + row.visible), std::string::npos) << shown;
    // The raw bytes must not reach the output anywhere.
    EXPECT_EQ(shown.find(row.raw), std::string::npos);
    // The edits break the checksum, so the exit status is 1.
    EXPECT_TRUE(shown.ends_with("\nstatus 1"));  // changed, so not genuine

    const std::string summary = run_show("'" + path + "' --summary");
    // The summary's label does not come from the stored workload name, so it still reads "Integer
    // Score".
    EXPECT_NE(summary.find("  Integer Score"), std::string::npos) << summary;
    EXPECT_EQ(summary.find(row.raw), std::string::npos);

    // The XML keeps the stored bytes, raw character included.
    EXPECT_NE(run_show("'" + path + "' --xml").find("Tower" + row.raw + "[2J"), std::string::npos);

    // A file name in a message, on the error stream.
    const std::string named = (dir.path() / (std::string("a") + row.raw + "b.cv3")).string();
    // "2>&1 >/dev/null" sends the message stream into the captured text and discards standard
    // output; the order of the two redirections matters.
    const std::string said = test::command_output(std::string("'") + CORVALANE_EXECUTABLE +
                                                  "' show '" + named + "' 2>&1 >/dev/null");
    // The file name in the message is escaped like stored texts, e.g. "a\x1bb.cv3" for ESC.
    EXPECT_EQ(said, "corvalane show: '" + (dir.path() / "a").string() + row.visible +
                        "b.cv3' does not exist");
  }
}

}  // namespace
