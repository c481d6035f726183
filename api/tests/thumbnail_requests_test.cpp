// Thumbnail requests through the facade: each completion is let go as soon
// as its request ends (finished, failed, cancelled or refused), and a
// one-shot atlas completes once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"

namespace qor::testing::appearance {
namespace {

class ThumbnailRequestsTest : public AppearanceTest {};

TEST_F(ThumbnailRequestsTest, CompletionsAreLetGoWhenTheirRequestsEnd) {
  auto held = std::make_shared<std::vector<std::string>>();
  auto note = [held](const auto& result) { held->push_back(result.hasValue() ? "value" : result.error().getMessage()); };
  // A block of no size fails at its turn; a cancelled one is dropped at
  // its turn; a graphic has no sound and is refused at once.
  const Block empty = graphic();
  setSize(toEntity(empty), 0.0f, 0.0f);
  qor().update();
  const ThumbnailRequest failing = qor().generateVideoThumbnailSequence(empty, 10, 0, 1, 2, note);
  const ThumbnailRequest cancelled = qor().generateVideoThumbnailSequence(page, 10, 0, 1, 2, note);
  qor().cancelThumbnailSequence(cancelled);
  EXPECT_EQ(qor().generateAudioThumbnailSequence(empty, 4, 0, 1, 4, 1, note), 0u);
  EXPECT_EQ(cancelled, failing + 1);
  // `held` and `note` itself, and the two queued requests.
  EXPECT_EQ(held.use_count(), 4);
  for (int i = 0; i < 4; ++i) qor().update();
  EXPECT_EQ(held.use_count(), 2);
  EXPECT_EQ(*held, (std::vector<std::string>{"This operation is only supported for audio blocks and video fills.\n",
                                             "Block size is zero.\n"}));
}

TEST_F(ThumbnailRequestsTest, AnAtlasOfAVideoThatDoesNotLoadCompletesOnce) {
  const Block fill = qor().createFill("video").value();
  ASSERT_TRUE(qor().setString(fill, "fill/video/fileURI", "file:///no/such/video.mp4").hasValue());
  std::vector<std::string> results;
  qor().getVideoFillThumbnailAtlas(fill, 2, 2, 16, [&](const QORResult<types::Data>& result) {
    results.push_back(result.hasValue() ? "value" : result.error().getMessage());
  });
  for (int i = 0; i < 50 && results.empty(); ++i) qor().update();
  for (int i = 0; i < 5; ++i) qor().update();
  EXPECT_EQ(results, (std::vector<std::string>{
                         "[No such file or directory (file:///no/such/video.mp4)] Failed to fetch video.\n"}));
}

}  // namespace
}  // namespace qor::testing::appearance
