// A finished export is reported to usage tracking with the size it drew,
// its page count and the MIME text it was asked for; a refused one is not.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "api/tests/cpu_export_fixture.h"
#include "engine/storage/storage_service.h"
#include "engine/tracking/tracking_event.h"
#include "engine/tracking/tracking_service.h"

namespace qor::testing {
namespace {

struct ReportedExport {
  std::string format;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t pageCount = 0;
};

class ExportTrackingTest : public CpuExportTest {
 protected:
  void SetUp() override {
    storage::StorageService().remove(tracking::kTrackingStorageKey);
    startWithPage(120.4f, 60.0f);
    addColorRect(10.0f, 10.0f, 40.0f, 20.0f, kRed);
    // A recorder: its events go to the process's stored list.
    qor().setTrackingMetadata({"user", "device", "session", ""});
  }
  void TearDown() override { storage::StorageService().remove(tracking::kTrackingStorageKey); }

  // Exports `block`; whether the export gave a file.
  bool exported(Block block, const std::string& mime) {
    bool done = false;
    qor().exportToBuffer(block, mime, [&](QORResult<types::Data> result) { done = result.hasValue(); }, {});
    return done;
  }

  // The export events in the stored list, oldest first.
  static std::vector<ReportedExport> reported() {
    std::vector<ReportedExport> exports;
    auto stored = storage::StorageService().load(tracking::kTrackingStorageKey);
    if (!stored.hasValue()) return exports;
    for (const tracking::TrackingEvent& event : tracking::deserializeEvents(stored.value())) {
      rapidjson::Document payload;
      payload.Parse(tracking::trackingPayloadText(event).c_str());
      const auto& data = payload["eventData"];
      exports.push_back({data["format"].GetString(), data["width"].GetInt64(), data["height"].GetInt64(),
                         data["pageCount"].GetInt64()});
    }
    return exports;
  }
};

TEST_F(ExportTrackingTest, EachFormatIsReportedByTheTextItWasAskedFor) {
  // The page is 120.4 x 60 pixels of the scene at 300 DPI: a PDF page
  // measures it in points.
  const struct {
    const char* format;
    std::int64_t width;
    std::int64_t height;
  } cases[] = {
      {"image/png", 120, 60},  {"image/jpeg", 120, 60},      {"image/webp", 120, 60},
      {"image/x-tga", 120, 60}, {"image/svg+xml", 120, 60}, {"application/pdf", 29, 14},
      {"application/octet-stream", 120, 60},
  };
  for (const auto& c : cases) ASSERT_TRUE(exported(page, c.format)) << c.format;
  const std::vector<ReportedExport> exports = reported();
  ASSERT_EQ(exports.size(), std::size(cases));
  for (std::size_t i = 0; i < exports.size(); ++i) {
    EXPECT_EQ(exports[i].format, cases[i].format);
    EXPECT_EQ(exports[i].width, cases[i].width) << cases[i].format;
    EXPECT_EQ(exports[i].height, cases[i].height) << cases[i].format;
    EXPECT_EQ(exports[i].pageCount, 1) << cases[i].format;
  }
}

TEST_F(ExportTrackingTest, AScenesPdfReportsItsPagesAndItsLargestPage) {
  const Block second = qor().create("page").value();
  ASSERT_TRUE(qor().setWidth(second, 200.0f).hasValue());
  ASSERT_TRUE(qor().setHeight(second, 100.0f).hasValue());
  ASSERT_TRUE(qor().appendChild(sceneBlock, second).hasValue());
  ASSERT_TRUE(exported(sceneBlock, "application/pdf"));
  const std::vector<ReportedExport> exports = reported();
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_EQ(exports[0].format, "application/pdf");
  // The larger page's 200 x 100 pixels at 300 DPI, in points.
  EXPECT_EQ(exports[0].width, 48);
  EXPECT_EQ(exports[0].height, 24);
  EXPECT_EQ(exports[0].pageCount, 2);
}

TEST_F(ExportTrackingTest, ARefusedExportIsNotReported) {
  for (const char* format : {"image/gif", "IMAGE/PNG", "image/png ", ""}) EXPECT_FALSE(exported(page, format)) << format;
  EXPECT_TRUE(reported().empty());
}

}  // namespace
}  // namespace qor::testing
