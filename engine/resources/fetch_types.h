// Requests, handles and results of the asynchronous fetch service.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/types/data.h"
#include "engine/types/uri.h"

namespace qor::fetch {

// Names one fetch; issued from 0 upwards and never reused during the
// service's life. Callers use -1 for "no handle".
using FetchHandle = std::int32_t;

enum class FetchMethod : std::int32_t { Get = 0, Post = 1, Head = 2 };

enum class FetchState : std::int32_t { Pending = 0, Succeeded = 1, Failed = 2 };

struct FetchFormPart {
  std::string name;
  types::Data data;
  std::optional<std::string> fileName;
  std::optional<std::string> contentType;
};

// Half-open: `end` is one past the last byte and greater than `begin`.
struct FetchByteRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

struct FetchRequest {
  types::URI uri;
  FetchMethod method = FetchMethod::Get;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::optional<FetchFormPart> formPart;
  std::optional<FetchByteRange> range;
  // A cap on this response's body below the service's (maxBodyBytes).
  std::optional<std::uint64_t> maxBodyBytes;
};

// A finished fetch before it is collected: the body on success, else an
// error text; with the HTTP status (0 when no response arrived, 200 for a
// file read, -1 for a request refused before it started).
//
// A range request succeeds only with a 206 answer whose Content-Range starts
// at the range's begin and whose body is exactly the bytes it names, all
// within the range (fewer only where the resource ends); an answer that
// ignores the range, sends more or fewer bytes or names other ones fails.
// The resource's size from Content-Range ("bytes a-b/size", or "bytes */size"
// of a 416 answer) is kept in `totalSize`.
struct FetchResult {
  std::shared_ptr<const types::Data> data;
  std::string error;
  std::int32_t statusCode = 0;
  std::optional<std::uint64_t> totalSize;
};

// Bounds of every fetch. The defaults are the engine's; tests narrow them.
struct FetchLimits {
  std::int64_t connectTimeoutMs = 10000;
  // Whole transfer, for every method.
  std::int64_t timeoutMs = 30000;
  // A transfer slower than this many bytes per second for `lowSpeedSeconds`
  // is aborted.
  std::int64_t lowSpeedBytesPerSecond = 1024;
  std::int64_t lowSpeedSeconds = 15;
  std::int64_t maxRedirects = 10;
  // Largest HTTP body and largest file read; at most 4 GiB - 1 (a Data).
  std::uint64_t maxBodyBytes = 1ull << 30;
  std::uint64_t maxFileBytes = 1ull << 30;
};

// The limits of an engine's fetches: the defaults above, with the time-outs
// divided by the whole number that QOR_TEST_FETCH_TIME_DIVISOR holds when it
// is set (a switch for tests that wait for time-outs; the low-speed time stays
// at least 1 s).
FetchLimits engineFetchLimits();

}  // namespace qor::fetch
