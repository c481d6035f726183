// Base64 (standard alphabet, "=" padding) and the one-line text envelopes
// that carry a document: "QOR1" + Base64 of the JSON text, and "QOR2" +
// Base64 of the compressed document bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/types/text_chunks.h"

namespace qor::serialize {

// Base64 of `length` bytes at `data`, padded with "=", without line breaks.
// Empty input gives empty text.
std::string encodeBase64(const std::uint8_t* data, std::size_t length);

// The bytes of Base64 text. Never fails: decoding stops at the first "=" or
// at the first byte outside the alphabet, and everything from there on is
// ignored. Missing padding is accepted; a single left-over character gives
// nothing.
std::string decodeBase64(std::string_view text);

// Writes the padded Base64 of `length` bytes at `data` to `to`, which has
// room for (length + 2) / 3 * 4 characters.
void encodeBase64Into(const std::uint8_t* data, std::size_t length, char* to);

// "QOR1" followed by the Base64 of the text.
std::string encodeQOR1String(std::string_view text);
// The same, replacing the bytes of `out` (documents run to hundreds of
// megabytes: written once, in place).
void encodeQOR1String(std::string_view text, std::vector<std::uint8_t>& out);

// The enclosed text when `text` starts with "QOR1" (case-sensitive; "QOR1"
// alone gives empty text), else a copy of `text`.
std::string decodeQOR1String(std::string_view text);
// The same in the text's own bytes: a "QOR1" envelope becomes the text it
// encloses, any other text stays as it is. A document's envelope runs to
// hundreds of megabytes: its bytes are decoded where they stand, without a
// second buffer of the text's size.
void decodeQOR1InPlace(std::string& text);

// Whether the text held in chunks starts with "QOR1".
bool isQOR1Envelope(const types::TextChunks& text);
// The text a "QOR1" envelope held in chunks encloses: the same text as
// decodeQOR1String of the whole envelope's UTF-8, read `chunkUnits` units
// (a multiple of four) at a time, so that the envelope is never copied whole.
std::string decodeQOR1Chunks(const types::TextChunks& envelope, std::size_t chunkUnits = std::size_t{1} << 18);
// The same into `out`, replacing its bytes, in the memory it holds where
// that has room (a buffer kept from an earlier document, whose pages are
// mapped already).
void decodeQOR1Chunks(const types::TextChunks& envelope, std::string& out,
                      std::size_t chunkUnits = std::size_t{1} << 18);
// The bytes the decoding of a "QOR1" envelope held in chunks may write.
std::size_t decodedQOR1Room(const types::TextChunks& envelope);
// The same into `out`, room for decodedQOR1Room(envelope) bytes: the number
// of bytes of the text. With `base64Units`, also the number of the units
// after "QOR1" that are its Base64 (up to the first outside the alphabet,
// "=" among them, or the end).
std::size_t decodeQOR1Chunks(const types::TextChunks& envelope, char* out,
                             std::size_t chunkUnits = std::size_t{1} << 18, std::size_t* base64Units = nullptr);
// The UTF-8 bytes of what follows the first `base64Units` units after the
// "QOR1" of an envelope held in chunks: what the scan of the whole text
// counts as white space after the envelope's Base64 (types::JsonLimitScan).
// Where those units alone are more than `atMost`, their number (each is a
// byte at least), without reading them.
std::size_t qor1TailBytes(const types::TextChunks& envelope, std::size_t base64Units, std::size_t atMost);

// "QOR2" followed by the Base64 of the compressed bytes.
std::string encodeQOR2String(std::span<const std::uint8_t> compressed);

// The compressed bytes when `text` is a "QOR2" envelope (the prefix and at
// least one further byte); no value for any other text.
std::optional<std::vector<std::uint8_t>> decodeQOR2String(std::string_view text);

}  // namespace qor::serialize
