#include "engine/media/mp4_muxer.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/media/h264_access_unit.h"
#include "engine/media/mp4_sample_entries.h"

namespace qor::media {

struct Mp4TrackState {
  std::vector<std::uint32_t> sizes;
  std::vector<std::uint64_t> offsets;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> durations;  // runs of (count, duration)
  std::vector<std::uint32_t> syncSamples;                           // 1-based
  std::uint64_t totalDuration = 0;

  void add(std::uint64_t offset, std::uint32_t size, std::uint32_t duration, bool sync) {
    offsets.push_back(offset);
    sizes.push_back(size);
    if (!durations.empty() && durations.back().second == duration) {
      ++durations.back().first;
    } else {
      durations.emplace_back(1, duration);
    }
    if (sync) syncSamples.push_back(std::uint32_t(sizes.size()));
    totalDuration += duration;
  }

  // Ends the track at `end` when that falls inside its last sample: the
  // last sample lasts only up to there, as an encoder's last frame that
  // carries only the rest of the sound does.
  void endAt(std::uint64_t end) {
    if (durations.empty() || end >= totalDuration) return;
    const std::uint64_t excess = totalDuration - end;
    const std::uint32_t last = durations.back().second;
    if (excess >= last) return;
    if (--durations.back().first == 0) durations.pop_back();
    durations.emplace_back(1, last - std::uint32_t(excess));
    totalDuration = end;
  }
};

namespace {

constexpr std::uint64_t kLargestFile = 0xFFFFFFFFull;

std::uint32_t clamp32(std::uint64_t v) { return std::uint32_t(std::min<std::uint64_t>(v, 0xFFFFFFFFull)); }

void writeSampleTables(Mp4BoxWriter& w, const Mp4TrackState& t, bool allSync) {
  w.openFull("stts"), w.u32(std::uint32_t(t.durations.size()));
  for (const auto& [count, duration] : t.durations) w.u32(count), w.u32(duration);
  w.close();
  if (!allSync) {
    w.openFull("stss"), w.u32(std::uint32_t(t.syncSamples.size()));
    for (const std::uint32_t sample : t.syncSamples) w.u32(sample);
    w.close();
  }
  // One sample per chunk: the samples of the two tracks interleave freely.
  w.openFull("stsc"), w.u32(1), w.u32(1), w.u32(1), w.u32(1), w.close();
  w.openFull("stsz"), w.u32(0), w.u32(std::uint32_t(t.sizes.size()));
  for (const std::uint32_t size : t.sizes) w.u32(size);
  w.close();
  const bool wide = !t.offsets.empty() && t.offsets.back() > 0xFFFFFFFFull;
  w.openFull(wide ? "co64" : "stco"), w.u32(std::uint32_t(t.offsets.size()));
  for (const std::uint64_t offset : t.offsets) wide ? w.u64(offset) : w.u32(std::uint32_t(offset));
  w.close();
}

struct TrackHeader {
  std::uint32_t id = 1;
  std::uint32_t timescale = 1;
  bool video = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Frames skipped at the start and frames presented, in the track's scale.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> edit;
};

// The track's length on the movie's time line: what its edit presents.
std::uint64_t presentedTicks(const TrackHeader& h, const Mp4TrackState& t) {
  return h.edit ? h.edit->second : t.totalDuration;
}

// `ticks` of a track's scale in the movie's, to the nearest (the same
// ticks where the scales are one).
std::uint64_t movieTicks(std::uint64_t ticks, std::uint32_t trackScale, std::uint32_t movieScale) {
  if (trackScale == movieScale) return ticks;
  // Beyond what 64 bits hold, as beyond the 32 bits written: the most.
  if (ticks > (UINT64_MAX - trackScale) / movieScale) return UINT64_MAX;
  return (ticks * movieScale + trackScale / 2) / trackScale;
}

void writeTrackHeaders(Mp4BoxWriter& w, const TrackHeader& h, const Mp4TrackState& t, std::uint32_t movieScale) {
  const std::uint32_t movieDuration = clamp32(movieTicks(presentedTicks(h, t), h.timescale, movieScale));
  w.openFull("tkhd", 3), w.u32(0), w.u32(0), w.u32(h.id), w.u32(0), w.u32(movieDuration);
  w.zeros(8), w.u16(0), w.u16(0), w.u16(h.video ? 0 : 0x0100), w.u16(0), w.identityMatrix();
  w.u32(h.width << 16), w.u32(h.height << 16), w.close();
  if (h.edit) {
    // One edit: the presented frames from the first one after the skipped.
    w.open("edts"), w.openFull("elst"), w.u32(1), w.u32(movieDuration), w.u32(clamp32(h.edit->first));
    w.u16(1), w.u16(0), w.close(), w.close();
  }
  w.open("mdia");
  // Language "und", packed as three 5-bit letters.
  w.openFull("mdhd"), w.u32(0), w.u32(0), w.u32(h.timescale), w.u32(clamp32(t.totalDuration));
  w.u16(0x55C4), w.u16(0), w.close();
  w.openFull("hdlr"), w.u32(0), w.fourcc(h.video ? "vide" : "soun"), w.zeros(12);
  w.fourcc(h.video ? "VideoHandler" : "SoundHandler"), w.u8(0), w.close();
  w.open("minf");
  if (h.video) {
    w.openFull("vmhd", 1), w.u16(0), w.u16(0), w.u16(0), w.u16(0), w.close();
  } else {
    w.openFull("smhd"), w.u16(0), w.u16(0), w.close();
  }
  w.open("dinf"), w.openFull("dref"), w.u32(1), w.openFull("url ", 1), w.close(), w.close(), w.close();
}

}  // namespace

Mp4Muxer::Mp4Muxer(Mp4FileType type) : type_(type) {
  file_.open("ftyp");
  if (type == Mp4FileType::Audio) {
    file_.fourcc("M4A "), file_.u32(0), file_.fourcc("M4A "), file_.fourcc("mp42"), file_.fourcc("isom");
  } else {
    file_.fourcc("mp42"), file_.u32(0), file_.fourcc("mp42"), file_.fourcc("isom");
  }
  file_.close();
  // Room for a media data header with a 64-bit size.
  file_.u32(8), file_.fourcc("free");
  mdatStart_ = file_.size();
  file_.u32(0), file_.fourcc("mdat");
}

Mp4Muxer::~Mp4Muxer() = default;

void Mp4Muxer::setVideoTrack(const Mp4VideoFormat& format) {
  if (type_ == Mp4FileType::Audio) return;
  videoFormat_ = format;
  video_ = std::make_unique<Mp4TrackState>();
}

void Mp4Muxer::setAudioTrack(const Mp4AudioFormat& format) {
  audioFormat_ = format;
  audio_ = std::make_unique<Mp4TrackState>();
}

void Mp4Muxer::setAudioEdit(std::uint64_t skipped, std::uint64_t presented) {
  audioEdit_ = std::pair{skipped, presented};
}

std::uint32_t Mp4Muxer::videoSampleCount() const { return video_ ? std::uint32_t(video_->sizes.size()) : 0; }
std::uint32_t Mp4Muxer::audioSampleCount() const { return audio_ ? std::uint32_t(audio_->sizes.size()) : 0; }

void Mp4Muxer::writeVideoSample(std::span<const std::uint8_t> annexB, std::uint32_t duration) {
  if (closed_ || !video_) return;
  H264Sample sample = h264SampleFromAnnexB(annexB);
  if (sps_.empty() && !sample.sequenceParameters.empty()) sps_ = std::move(sample.sequenceParameters);
  if (pps_.empty() && !sample.pictureParameters.empty()) pps_ = std::move(sample.pictureParameters);
  video_->add(file_.size(), std::uint32_t(sample.data.size()), duration, sample.keyFrame);
  file_.append(sample.data);
}

void Mp4Muxer::writeAudioSample(std::span<const std::uint8_t> sample, std::uint32_t duration) {
  if (closed_ || !audio_) return;
  audio_->add(file_.size(), std::uint32_t(sample.size()), duration, true);
  file_.append(sample);
}

Result<std::vector<std::uint8_t>> Mp4Muxer::close() {
  closed_ = true;
  const std::uint64_t mdatSize = file_.size() - mdatStart_;
  if (mdatSize > 0xFFFFFFFFull) {
    // The 64-bit form takes the placeholder: size 1, the type, the size.
    auto& bytes = file_.bytes();
    const std::size_t at = mdatStart_ - 8;
    const std::uint64_t wide = mdatSize + 8;
    const std::uint8_t header[16] = {0, 0, 0, 1, 'm', 'd', 'a', 't', std::uint8_t(wide >> 56), std::uint8_t(wide >> 48),
                                     std::uint8_t(wide >> 40), std::uint8_t(wide >> 32), std::uint8_t(wide >> 24),
                                     std::uint8_t(wide >> 16), std::uint8_t(wide >> 8), std::uint8_t(wide)};
    std::copy(std::begin(header), std::end(header), bytes.begin() + std::ptrdiff_t(at));
  } else {
    file_.patch32(mdatStart_, std::uint32_t(mdatSize));
  }
  if (audio_ && audioEdit_) audio_->endAt(audioEdit_->first + audioEdit_->second);
  const TrackHeader videoHeader{1, std::max(1u, videoFormat_.timescale), true, videoFormat_.width, videoFormat_.height, {}};
  const TrackHeader audioHeader{video_ ? 2u : 1u, std::max(1u, audioFormat_.sampleRate), false, 0, 0, audioEdit_};
  // The movie's time line runs in the sound's scale (else the video's), so
  // that the edit list, in the movie's ticks, presents the sound to its
  // sample.
  const std::uint32_t movieScale = audio_ ? audioHeader.timescale : videoHeader.timescale;
  std::uint64_t longest = 0;
  if (video_) longest = std::max(longest, movieTicks(presentedTicks(videoHeader, *video_), videoHeader.timescale, movieScale));
  if (audio_) longest = std::max(longest, movieTicks(presentedTicks(audioHeader, *audio_), audioHeader.timescale, movieScale));
  Mp4BoxWriter& w = file_;
  w.open("moov");
  w.openFull("mvhd"), w.u32(0), w.u32(0), w.u32(movieScale), w.u32(clamp32(longest));
  w.u32(0x00010000), w.u16(0x0100), w.zeros(10), w.identityMatrix(), w.zeros(24);
  w.u32((video_ ? 1 : 0) + (audio_ ? 1 : 0) + 1), w.close();
  if (video_) {
    w.open("trak");
    writeTrackHeaders(w, videoHeader, *video_, movieScale);
    w.open("stbl");
    writeAvc1SampleEntry(w, videoFormat_.width, videoFormat_.height, avcConfigurationRecord(sps_, pps_));
    writeSampleTables(w, *video_, video_->syncSamples.size() == video_->sizes.size());
    w.close(), w.close(), w.close(), w.close();
  }
  if (audio_) {
    w.open("trak");
    writeTrackHeaders(w, audioHeader, *audio_, movieScale);
    w.open("stbl");
    writeMp4aSampleEntry(w, audioFormat_);
    writeSampleTables(w, *audio_, true);
    w.close(), w.close(), w.close(), w.close();
  }
  w.close();
  if (file_.size() > kLargestFile) return makeError(ErrorId::ENCODE_INSUFFICIENT_RESOURCES);
  return file_.take();
}

}  // namespace qor::media
