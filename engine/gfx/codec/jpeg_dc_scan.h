// The DC-only decode of a baseline JPEG scan: each 8 x 8 block's mean, from
// its DC term, for a decode at 1/8 scale, where the AC terms only need
// skipping (or, for chroma that libjpeg decodes 2 x 2 a block, the few
// terms its reduced inverse transform reads, the rest skipped). A scan it is not sure of (a bad code, data that runs out, a
// restart marker that is not the next one, anything but the end after the
// scan) gives nothing, and the caller decodes the file the general way.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qor::gfx {

// A Huffman table as a JPEG file gives it: how many codes there are of each
// length from 1 to 16 bits, and their symbols in code order.
struct JpegHuffmanCodes {
  std::array<std::uint8_t, 16> counts{};
  std::array<std::uint8_t, 256> symbols{};
};

// One component of the scan.
struct JpegDcComponent {
  // Its blocks in each MCU across and down (its sampling factors; 1 x 1 in
  // a scan of one component).
  int mcuBlocksWide = 1;
  int mcuBlocksHigh = 1;
  // Its blocks that hold picture (the MCUs may pad them), each blockSide x
  // blockSide samples of its plane.
  int widthInBlocks = 0;
  int heightInBlocks = 0;
  // The DC term's quantiser, at most 32767.
  int dcQuantiser = 1;
  const JpegHuffmanCodes* dcCodes = nullptr;
  const JpegHuffmanCodes* acCodes = nullptr;
  // The samples each block gives each way: 1, its mean; 2, the 2 x 2
  // reduced inverse transform (jpeg_idct_2x2.h) of its lowest terms, as
  // libjpeg decodes chroma of half the luma's width and height at 1/8.
  int blockSide = 1;
  // For a side of 2, the quantisers of the block's terms in their natural
  // order (row by row).
  std::array<std::uint16_t, 64> quantisers{};
};

struct JpegDcScanLayout {
  // In the scan's order.
  std::vector<JpegDcComponent> components;
  int mcusWide = 0;
  int mcusHigh = 0;
  // The MCUs between restart markers, 0 for none.
  int restartInterval = 0;
};

// Each component's samples (widthInBlocks x heightInBlocks blocks of
// blockSide x blockSide bytes, row by row), in the layout's order, from
// `data`: the entropy-coded bytes after the scan header up to the end of the
// file. A block's mean is DC * q / 8 + 128, limited to a byte as libjpeg's
// 1 x 1 inverse transform limits it.
std::optional<std::vector<std::vector<std::uint8_t>>> decodeJpegDcScan(const JpegDcScanLayout& layout,
                                                                       std::span<const std::uint8_t> data);

}  // namespace qor::gfx
