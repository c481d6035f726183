// The analysis of one MP4 file: tracks chosen, codec strings, transform,
// start offsets, colour, composition statistics, the first decodable
// keyframe and the accepted audio tracks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/media/hevc_color_info.h"
#include "engine/media/mp4_codec_strings.h"
#include "engine/media/mp4_container.h"
#include "engine/media/video_demuxing_service.h"

namespace qor::compute {

namespace {

using media::MP4Demuxer;
using media::MP4Track;

// Gives the offset in seconds that is added to a playback time to reach media time. Only the first
// edit counts. No edits, a media time of 0 or a zero timescale give 0.
double startOffset(const MP4Track& track, std::uint32_t movieTimescale) {
  if (track.editList.entryCount == 0) return 0.0;
  if (track.editList.firstMediaTime == -1 && movieTimescale != 0) {
    // An empty edit delays the track, hence the minus sign. Its length is in movie ticks: 500 at a
    // movie timescale of 1000 gives -0.5 s.
    return -(double(track.editList.firstSegmentDuration) / double(movieTimescale));
  }
  if (track.editList.firstMediaTime > 0 && track.timescale != 0) {
    // Media skipped at the start is counted in the track's own ticks: 3000 at 30000 gives 0.1 s.
    return double(track.editList.firstMediaTime) / double(track.timescale);
  }
  return 0.0;
}

// Builds the matrix from coded pixels to the displayed picture. It needs codedWidth and
// codedHeight set beforehand.
void setTransform(MP4Demuxer& d, const MP4Track& track) {
  float tw = track.tkhdWidth, th = track.tkhdHeight;
  if (tw == 0.0f || th == 0.0f) {
    // Without a size in the track header the coded size stands in, which makes both scales 1.
    tw = float(d.codedWidth);
    th = float(d.codedHeight);
  }
  const auto& m = track.matrix;  // a, b, u, c, d, v, x, y, w
  const float a = m[0], b = m[1], c = m[3], dd = m[4];
  // A matrix that flattens the picture, or a coded size that would divide by zero, leaves the
  // default transform in place.
  if (std::fabs(a * dd - b * c) < 0.001f || d.codedWidth <= 0 || d.codedHeight <= 0) return;
  const float sx = tw / float(d.codedWidth), sy = th / float(d.codedHeight);
  // The file's matrix multiplies row vectors, so b and c change places here. The scales stretch to
  // the header's size: 1440 coded against 1920 shown gives sx = 1.333.
  gfx::Matrix t = gfx::Matrix::makeAll(a * sx, c * sx, 0.0f, b * sy, dd * sy, 0.0f);
  const float w = float(d.codedWidth), h = float(d.codedHeight);
  float minX = 0.0f, minY = 0.0f;
  // Maps the four corners to find how far the turned picture reaches into negative coordinates.
  // The file's own translation is not used. A quarter turn (a 0, b 1, c -1, d 0) of 1920x1080 has
  // minX = -1080 and minY = 0, so the shift is 1080 to the right and none down.
  for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, std::pair{w, 0.0f}, std::pair{w, h}, std::pair{0.0f, h}}) {
    minX = std::min(minX, t[gfx::Matrix::kScaleX] * x + t[gfx::Matrix::kSkewX] * y);
    minY = std::min(minY, t[gfx::Matrix::kSkewY] * x + t[gfx::Matrix::kScaleY] * y);
  }
  t[gfx::Matrix::kTransX] = -minX;
  t[gfx::Matrix::kTransY] = -minY;
  d.videoTransform = t;
}

// Values outside 32 bits stop at the nearest limit instead of wrapping to the other sign.
std::int32_t clampTicks(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()));
}

// Works in table order, not presentation order. Decode times 0, 1000, 2000, 3000 with composition
// times 1000, 4000, 2000, 3000 give a first offset of 1000, a largest offset of 3000 and a largest
// step of 3000, from 1000 to 4000. Steps backwards are ignored, as the maximum starts at 0.
void setCompositionStatistics(MP4Demuxer& d, const MP4Track& track) {
  if (track.compositionTimes.empty() || track.decodeTimes.empty()) return;
  const auto offsetOf = [&](std::size_t i) {
    return track.compositionTimes[i] - std::int64_t(track.decodeTimes[i]);
  };
  d.firstCompositionOffset = clampTicks(offsetOf(0));
  std::int64_t maxOffset = offsetOf(0), maxDelta = 0;
  for (std::size_t i = 1; i < track.compositionTimes.size(); ++i) {
    maxOffset = std::max(maxOffset, offsetOf(i));
    maxDelta = std::max(maxDelta, track.compositionTimes[i] - track.compositionTimes[i - 1]);
  }
  d.maxCompositionOffset = clampTicks(maxOffset);
  d.maxPresentationDelta = clampTicks(maxDelta);
}

// Done also covers a search that found nothing, which leaves firstValidKeyFrame at 0. NotReady
// means that a sample's bytes have yet to arrive and the search has to run again.
enum class KeyframeSearch { Done, NotReady };

// The first sync sample whose NAL units hold an IDR slice (H.264 only). The
// walk stays inside each sample.
KeyframeSearch findFirstValidKeyFrameH264(MP4Demuxer& d, const MP4Track& track, const media::MP4ReadFunction& read) {
  if (track.objectType != 0x21) return KeyframeSearch::Done;
  const std::size_t prefix = std::size_t(d.nalLengthSizeMinusOne) + 1;
  std::vector<std::uint8_t> sample;
  for (const std::uint32_t index : track.syncSamples) {
    const std::uint32_t size = track.sizes[index];
    sample.resize(size);
    const media::ReadStatus status = read(track.offsets[index], sample.data(), size);
    if (status == media::ReadStatus::NotReady) return KeyframeSearch::NotReady;
    // A sample that cannot be read is passed over, and the next sync sample gets its turn.
    if (status != media::ReadStatus::Ok) continue;
    std::size_t pos = 0;
    // Leaves room for the length field and at least one byte after it, the NAL header read below.
    while (size - pos > prefix) {
      std::uint64_t length = 0;
      // The length is big-endian: the bytes 0, 0, 1, 0 give 256.
      for (std::size_t k = 0; k < prefix; ++k) length = (length << 8) | sample[pos + k];
      pos += prefix;
      // The low five bits of the header byte are the NAL type, and 5 is an IDR slice: 0x65 & 0x1F
      // = 5. This comes before the length test, so an IDR slice counts even if its length runs
      // past the sample.
      if ((sample[pos] & 0x1F) == 5) {
        d.firstValidKeyFrame = std::int32_t(index);
        return KeyframeSearch::Done;
      }
      // Keeps pos at or below size; otherwise the unsigned size - pos in the loop condition would
      // wrap.
      if (length > size - pos) break;
      pos += std::size_t(length);
    }
  }
  return KeyframeSearch::Done;
}

// PCM frames of a track for its duration, in 128 bits so that no product
// overflows.
std::int64_t framesForDuration(std::uint64_t duration, std::int32_t sampleRate, std::uint32_t timescale) {
  // The timescale must not be 0, which the caller checks. A duration of 90000 at timescale 30000
  // and 44100 Hz gives 132300 frames.
  const unsigned __int128 frames = (unsigned __int128)duration * std::uint32_t(std::max(sampleRate, 0)) / timescale;
  return frames > (unsigned __int128)std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                                             : std::int64_t(frames);
}

// Fills an audio track's description; false rejects the track.
bool describeAudioTrack(const MP4Track& track, std::uint32_t movieTimescale, media::MP4AudioTrack& audio) {
  auto description = media::getAudioTrackInfo(track);
  if (!description.hasValue()) return false;
  const auto& info = description.value();
  audio.codec = info.codec;
  audio.sampleRate = info.sampleRate;
  audio.channels = info.channels;
  audio.packetCount = std::int32_t(track.sampleCount());
  audio.codecConfiguration = track.decoderConfig;
  audio.startTime = startOffset(track, movieTimescale);
  const bool amr = info.codec == "samr" || info.codec == "sawb";
  // Guards the divisions by the timescale in the second branch.
  const bool timed = track.duration != 0 && track.timescale != 0;
  // AAC (0x40) and AMR count packets when the packet length is known: 100 packets of 1024 frames
  // make 102400 frames, or about 2.13 s at 48000 Hz.
  if ((track.objectType == 0x40 || amr) && info.framesPerPacket >= 1 && info.sampleRate >= 1) {
    audio.frameCount = std::int64_t(audio.packetCount) * info.framesPerPacket;
    audio.duration = double(audio.frameCount) / info.sampleRate;
  } else if ((track.objectType == 0x40 || (amr && info.sampleRate >= 1) ||
              (track.objectType == 0x6B && info.sampleRate >= 1)) && timed) {
    // MP3 (0x6B), and AAC or AMR without a usable packet length, fall back on the track's stated
    // duration.
    audio.frameCount = framesForDuration(track.duration, info.sampleRate, track.timescale);
    audio.duration = double(track.duration) / track.timescale;
  } else {
    return false;
  }
  return true;
}

// Collects the sound tracks that can be described. Rejected ones are dropped silently as long as
// one is accepted, and a file with no sound tracks at all succeeds.
Result<void> chooseAudioTracks(MP4Demuxer& d) {
  std::int32_t audioCount = 0;
  std::int32_t accepted = 0;
  for (std::size_t i = 0; i < d.movie.tracks.size(); ++i) {
    const MP4Track& track = d.movie.tracks[i];
    if (track.handler != media::fourCC("soun")) continue;
    ++audioCount;
    media::MP4AudioTrack audio;
    if (!describeAudioTrack(track, d.movie.timescale, audio)) continue;
    // Keeps the position in the file's table, because the accepted list skips tracks and its own
    // indices differ.
    audio.trackIndex = std::int32_t(i);
    audio.language = track.language.empty() ? "und" : track.language;
    // The number rises only for accepted tracks, so names have no gaps: "Audio Track 0 (eng)",
    // then "Audio Track 1".
    audio.trackName = "Audio Track " + std::to_string(accepted++);
    if (audio.language != "und") audio.trackName += " (" + audio.language + ")";
    d.audioTracks.push_back(std::move(audio));
  }
  if (audioCount > 0 && d.audioTracks.empty()) {
    return Error(ErrorId::COMPUTE_VIDEO_UNSUPPORTED_AUDIO_TRACKS,
                 {{"count", std::int64_t(audioCount)}, {"plural", std::string(audioCount == 1 ? "" : "s")}});
  }
  if (!d.audioTracks.empty()) d.defaultAudio = d.audioTracks.front();
  return {};
}

// BT.2020 primaries with the PQ or HLG transfer.
bool isHDR(const MP4Demuxer& d) {
  return d.colorPrimaries == 9 && (d.transferCharacteristics == 16 || d.transferCharacteristics == 18);
}

// The track's 'colr' box; for H.265, what its parameter sets declare
// outweighs the box unless the box names an HDR picture. A code that the
// stream leaves unspecified (2) keeps the box's.
void setColor(MP4Demuxer& d, const MP4Track& track) {
  if (track.color.present) {
    d.colorPrimaries = track.color.primaries;
    d.transferCharacteristics = track.color.transfer;
    d.matrixCoefficients = track.color.matrix;
    d.fullRange = track.color.fullRange;
  }
  d.hdr = isHDR(d);
  // For H.264 or a box that already says HDR, the box has the last word.
  if (track.objectType != 0x23 || d.hdr) return;
  // Reads the configuration that getVideoCodecString filled in, so that call has to come first.
  const auto declared = media::parseHEVCColorInfo(d.videoCodecConfiguration);
  if (!declared) return;
  const auto take = [](std::uint16_t& value, std::uint16_t code) {
    if (code != 2) value = code;
  };
  take(d.colorPrimaries, declared->colorPrimaries);
  take(d.transferCharacteristics, declared->transferCharacteristics);
  take(d.matrixCoefficients, declared->matrixCoefficients);
  d.fullRange = declared->fullRange;
  // Judged again, because the stream may have replaced the codes: a box with primaries 1 becomes
  // HDR when the stream declares 9 and 16.
  d.hdr = isHDR(d);
}

// The order matters: the codec call fills the configuration that setColor reads, and the coded
// size must be stored before setTransform uses it.
Result<void> describeVideoTrack(MP4Demuxer& d, const MP4Track& track) {
  auto codec = media::getVideoCodecString(d, track);
  if (!codec.hasValue()) return codec.error();
  d.videoCodec = codec.value();
  d.codedWidth = track.width;
  d.codedHeight = track.height;
  setTransform(d, track);
  d.videoSampleCount = std::int32_t(track.sampleCount());
  d.videoTimescale = track.timescale;
  d.videoDuration = double(track.duration) / double(track.timescale);
  d.videoStartTime = startOffset(track, d.movie.timescale);
  setColor(d, track);
  setCompositionStatistics(d, track);
  return {};
}

}  // namespace

// Returns a finished container, an error, or the demuxer itself when bytes are still to come, so
// that the caller keeps it for another attempt.
Result<ContainerOrDemuxer> VideoDemuxingService::demuxMP4(std::unique_ptr<MP4Demuxer> demuxer,
                                                          const media::MP4ReadFunction& read) {
  MP4Demuxer& d = *demuxer;
  media::MP4ReadResult opened = media::readMP4(d.fileSize, read);
  if (opened.status == media::ReadStatus::NotReady) return ContainerOrDemuxer(std::move(demuxer));
  if (opened.status != media::ReadStatus::Ok) return Error(ErrorId::UTILS_MP4_OPEN_FAILED);
  d.movie = std::move(opened.movie);
  if (d.movie.duration == 0) return Error(ErrorId::COMPUTE_MP4_DURATION_ZERO);
  // Tested before the division below and before startOffset uses the movie's timescale.
  if (d.movie.timescale == 0) return Error(ErrorId::COMPUTE_MP4_TIMESCALE_ZERO);
  d.movieDuration = double(d.movie.duration) / double(d.movie.timescale);
  for (std::size_t i = 0; i < d.movie.tracks.size(); ++i) {
    if (d.movie.tracks[i].handler == media::fourCC("vide")) {
      d.videoTrackIndex = std::int32_t(i);
      // Only the first video track is used; later ones are ignored.
      break;
    }
  }
  if (d.videoTrackIndex >= 0) {
    const MP4Track& track = d.videoTrack();
    if (auto described = describeVideoTrack(d, track); !described.hasValue()) return described.error();
    if (findFirstValidKeyFrameH264(d, track, read) == KeyframeSearch::NotReady) {
      // Audio tracks are appended only after this last early return, so a repeated attempt with
      // the same demuxer does not list them twice.
      return ContainerOrDemuxer(std::move(demuxer));
    }
  }
  if (auto audio = chooseAudioTracks(d); !audio.hasValue()) return audio.error();
  return ContainerOrDemuxer(std::unique_ptr<IAVContainer>(new MP4Container(std::move(demuxer))));
}

// Copies either the whole range or nothing. Failed is final, while NotReady asks the caller to try
// again later. Bytes in memory are preferred to the provider.
media::ReadStatus readDemuxerBytes(MP4Demuxer& d, std::uint64_t offset, std::uint8_t* destination, std::size_t size) {
  // No bytes are always there (and an empty destination may be null).
  if (size == 0) return offset <= d.fileSize ? media::ReadStatus::Ok : media::ReadStatus::Failed;
  if (d.fileData.size > 0) {
    // Subtracting instead of adding offset and size avoids overflow: in a file of 100 bytes, 20
    // bytes at offset 90 fail because 20 > 10.
    if (offset > d.fileData.size || size > d.fileData.size - offset) return media::ReadStatus::Failed;
    std::memcpy(destination, reinterpret_cast<const std::uint8_t*>(d.fileData.bytes.get()) + offset, size);
    return media::ReadStatus::Ok;
  }
  if (d.dataProvider == nullptr || offset > d.fileSize || size > d.fileSize - offset) return media::ReadStatus::Failed;
  if (d.dataProvider->isRangeAvailable(offset, offset + size)) {
    const ByteSpan bytes = d.dataProvider->getAvailableSpan(offset, offset + size);
    if (bytes.size() != size) return media::ReadStatus::Failed;
    std::memcpy(destination, bytes.data(), size);
    return media::ReadStatus::Ok;
  }
  // A complete file holds every byte it has: what is missing never comes.
  if (d.dataProvider->isComplete()) return media::ReadStatus::Failed;
  // Asks for the missing range before reporting NotReady, so that a later attempt can find it.
  d.dataProvider->prefetch(offset, offset + size);
  return media::ReadStatus::NotReady;
}

}  // namespace qor::compute
