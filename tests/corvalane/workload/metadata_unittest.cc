/*
 * Checks the static workload table. The tests cover each workload's display name and whether it
 * exists, which ids have factories, and what size-class factories do with an unknown size class.
 * They also cover each workload's section and baseline, and each section's names, weights and
 * localised texts. An unknown id or section gives a fallback value, except in the localised
 * lookups, which stop the process.
 */
#include "corvalane/workload/metadata.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "base/string_table.h"

namespace {

std::string text(const char* key) {
  // Reads a key from the shared string table, to compare the localised lookups with the table
  // directly.
  return StringTable::instance()->get_string(key);
}

TEST(MetadataTest, WorkloadNames) {
  struct Row {
    uint32_t id;
    const char* name;
  };
  // The first digit of an id is its section, and 2009 is left out of the numbering.
  const Row rows[] = {
      {1001, "AES"},
      {1002, "Twofish"},
      {1003, "SHA1"},
      {1004, "SHA2"},
      {1005, "BZip2 Compress"},
      {1006, "BZip2 Decompress"},
      {1007, "JPEG Compress"},
      {1008, "JPEG Decompress"},
      {1009, "PNG Compress"},
      {1010, "PNG Decompress"},
      {1011, "Sobel"},
      {1012, "Lua"},
      {1013, "Dijkstra"},
      {2001, "BlackScholes"},
      {2002, "Mandelbrot"},
      {2003, "Sharpen Filter"},
      {2004, "Blur Filter"},
      {2005, "SGEMM"},
      {2006, "DGEMM"},
      {2007, "SFFT"},
      {2008, "DFFT"},
      {2010, "N-Body"},
      {2011, "Ray Trace"},
      {2012, "Bicubic"},
      {3001, "Stream Copy"},
      {3002, "Stream Scale"},
      {3003, "Stream Add"},
      {3004, "Stream Triad"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Metadata::workload_name(static_cast<WorkloadType>(row.id)), row.name) << row.id;
    EXPECT_TRUE(Metadata::has_workload(static_cast<WorkloadType>(row.id))) << row.id;
  }
  // Unknown ids, including the gap at 2009 and 0, get a fixed fallback name.
  EXPECT_EQ(Metadata::workload_name(static_cast<WorkloadType>(2009)), "Unknown Benchmark");
  EXPECT_EQ(Metadata::workload_name(static_cast<WorkloadType>(0)), "Unknown Benchmark");
  // Existence is its own question, never read from the name.
  for (uint32_t id : {0u, 1u, 1000u, 1014u, 2009u, 4001u, 0xFFFFFFFFu}) {
    // The list covers ids next to both ends of each section and the largest 32-bit value.
    EXPECT_FALSE(Metadata::has_workload(static_cast<WorkloadType>(id))) << id;
  }
  // The table holds exactly the 28 rows above.
  EXPECT_EQ(Metadata::workload_types().size(), std::size(rows));
}

TEST(MetadataTest, Factories) {
  for (uint32_t id :
       {2001u, 2002u, 2005u, 2006u, 2007u, 2008u, 2010u, 3001u, 3002u, 3003u, 3004u}) {
    // Only these ids are required to have a factory here; the other types are not checked in this
    // test.
    EXPECT_NE(Metadata::workload_factory(static_cast<WorkloadType>(id)), nullptr) << id;
  }
  EXPECT_EQ(Metadata::workload_factory(static_cast<WorkloadType>(2009)), nullptr);
  EXPECT_EQ(Metadata::workload_factory(static_cast<WorkloadType>(0)), nullptr);

  // Size-class factories build nothing for an unknown size class.
  WorkloadOptions options;
  // Size class 2 is unknown to each of these factories.
  options.size_class = 2;
  for (WorkloadType id : {kWorkloadMandelbrot, kWorkloadBlackScholes, kWorkloadSGEMM,
                          kWorkloadDGEMM, kWorkloadSFFT, kWorkloadDFFT, kWorkloadNBody}) {
    WorkloadParameters params{id, false};
    // The factory is found and then called, so a null here means it refused the options, not that
    // it is missing.
    EXPECT_EQ(Metadata::workload_factory(id)(&params, &options), nullptr) << id;
  }
}

// Every row carries its section and its baseline; the workload's id says
// its section (1xxx Integer, 2xxx Floating Point, 3xxx Memory), and Bicubic,
// in no section, is not scored.
TEST(MetadataTest, RowsCarrySectionAndBaseline) {
  for (const WorkloadType id : Metadata::workload_types()) {
    if (id == kWorkloadBicubic)
      continue;
    // Integer division by 1000 gives the section, for example 2005 / 1000 = 2, Floating Point.
    EXPECT_EQ(static_cast<uint32_t>(Metadata::workload_section(id)),
              static_cast<uint32_t>(id) / 1000)
        << id;
    EXPECT_GT(Metadata::workload_baseline(id), 0.0) << id;
  }
  // Bicubic and unknown ids both report section 0 and baseline 0.
  EXPECT_EQ(Metadata::workload_section(kWorkloadBicubic), static_cast<SectionType>(0));
  EXPECT_EQ(Metadata::workload_baseline(kWorkloadBicubic), 0.0);
  EXPECT_EQ(Metadata::workload_section(static_cast<WorkloadType>(2009)),
            static_cast<SectionType>(0));
  EXPECT_EQ(Metadata::workload_baseline(static_cast<WorkloadType>(2009)), 0.0);
  // Baselines are compared exactly, so a stored value must match to its last digit.
  EXPECT_EQ(Metadata::workload_baseline(kWorkloadDijkstra), 8971474.748035867);
  EXPECT_EQ(Metadata::workload_baseline(kWorkloadRaytrace), 2947755.511608884);
  EXPECT_EQ(Metadata::workload_baseline(kWorkloadStreamAdd), 12138602680.677034);
}

TEST(MetadataTest, Sections) {
  EXPECT_EQ(Metadata::section_name(kSectionInteger), "Integer");
  EXPECT_EQ(Metadata::section_name(kSectionFloatingPoint), "Floating Point");
  EXPECT_EQ(Metadata::section_name(kSectionMemory), "Memory");
  // Both 0 and one past the last section get the fallback name.
  EXPECT_EQ(Metadata::section_name(static_cast<SectionType>(0)), "Unknown Section");
  EXPECT_EQ(Metadata::section_name(static_cast<SectionType>(4)), "Unknown Section");

  // 0.4 and 0.2 rounded to single precision, then widened.
  EXPECT_EQ(std::bit_cast<uint64_t>(Metadata::section_weight(kSectionInteger)),
            0x3FD99999A0000000u);
  // Integer and Floating Point carry the same weight.
  EXPECT_EQ(std::bit_cast<uint64_t>(Metadata::section_weight(kSectionFloatingPoint)),
            0x3FD99999A0000000u);
  EXPECT_EQ(std::bit_cast<uint64_t>(Metadata::section_weight(kSectionMemory)), 0x3FC99999A0000000u);
  // The widened float, written in decimal, shows the single-precision rounding of 0.4.
  EXPECT_EQ(Metadata::section_weight(kSectionInteger), 0.4000000059604645);
  // An unknown section's weight is -1, whereas its plain name falls back to text.
  EXPECT_EQ(Metadata::section_weight(static_cast<SectionType>(4)), -1.0);
}

TEST(MetadataTest, LocalisedSectionTexts) {
  // The localised names must equal the plain English names here and also the string table's
  // entries for the same keys.
  EXPECT_EQ(Metadata::l10n_section_name(kSectionInteger), "Integer");
  EXPECT_EQ(Metadata::l10n_section_name(kSectionFloatingPoint), "Floating Point");
  EXPECT_EQ(Metadata::l10n_section_name(kSectionMemory), "Memory");
  EXPECT_EQ(Metadata::l10n_section_name(kSectionInteger), text("document.section.integer"));
  EXPECT_EQ(Metadata::l10n_section_name(kSectionFloatingPoint), text("document.section.floating"));
  EXPECT_EQ(Metadata::l10n_section_name(kSectionMemory), text("document.section.memory"));
  // Descriptions have no plain counterpart, so they are compared with the string table only.
  EXPECT_EQ(Metadata::section_description(kSectionInteger),
            text("document.section.integer.description"));
  EXPECT_EQ(Metadata::section_description(kSectionFloatingPoint),
            text("document.section.floating.description"));
  EXPECT_EQ(Metadata::section_description(kSectionMemory),
            text("document.section.memory.description"));
}

TEST(MetadataDeathTest, LocalisedTextOfUnknownSectionStops) {
  // The death message must name the failed condition, the function and the source file, in that
  // order; `.*` allows any text between them.
  EXPECT_DEATH(Metadata::l10n_section_name(static_cast<SectionType>(4)),
               "false.*l10n_section_name.*src/corvalane/workload/metadata");
  EXPECT_DEATH(Metadata::section_description(static_cast<SectionType>(0)),
               "false.*section_description.*src/corvalane/workload/metadata");
}

}  // namespace
