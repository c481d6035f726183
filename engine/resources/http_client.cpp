/*
 * Runs HTTP requests on one worker thread that drives a libcurl multi handle, and hands each
 * answer back through a future. start() checks the request on the caller's thread, builds a
 * transfer that owns what libcurl points into, and queues it; run() takes the queue over, performs
 * the transfers and has finish() turn each completed one into a result. beginMutex guards starting
 * and stopping the worker, queueMutex the two queues and the stop flag; where both are held,
 * beginMutex comes first. A client that has shut down does not start again.
 */
#include "engine/resources/http_client.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "engine/resources/curl_library.h"
#include "engine/resources/timeout_words.h"

namespace qor::fetch {

// Data gets its size as 32 bits, so every body cap stays within this for the cast in finish() to
// keep the length.
constexpr std::uint64_t kMaxDataSize = 0xFFFFFFFFull;

namespace {

// The loaded library: every caller runs once begin() has found it.
const CurlLibrary& curl() { return *CurlLibrary::get(); }

}  // namespace

// One request from start() to its result. libcurl keeps raw pointers to this object and into its
// members, so it stays at one heap address while its unique_ptr moves from `incoming` to `active`.
// Destroying it unanswered leaves the caller's future with a broken_promise error.
struct HttpTransfer {
  FetchHandle handle = -1;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  std::string postBody;
  // The form part's bytes, shared with the caller's Data.
  types::Data formData;
  std::size_t formOffset = 0;
  std::shared_ptr<std::vector<std::byte>> body = std::make_shared<std::vector<std::byte>>();
  std::uint64_t maxBody = 0;
  // Set by writeBody(), since libcurl's code for an aborted write does not tell that the cap was
  // the cause.
  bool bodyTooLarge = false;
  // A range request: the status and Content-Range of the latest response
  // (a redirect's are replaced by the next response's).
  std::optional<FetchByteRange> range;
  long headerStatus = 0;
  std::string contentRange;
  char errorText[CURL_ERROR_SIZE] = {};
  std::promise<FetchResult> promise;

  ~HttpTransfer() {
    // The handle still refers to the header list too, so that is also freed later; members such as
    // postBody outlive this destructor's body.
    if (easy != nullptr) curl().easyCleanup(easy);  // before the mime it uses
    if (mime != nullptr) curl().mimeFree(mime);
    if (headers != nullptr) curl().slistFreeAll(headers);
  }
};

namespace {

// Any return other than `bytes` makes libcurl stop with a write error. The cap is checked before
// the insert: with maxBody 100 and 90 bytes held, a block of 10 fits, and one of 11 ends the
// transfer.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<HttpTransfer*>(user);
  const std::size_t bytes = size * count;
  std::vector<std::byte>& body = *transfer->body;
  if (body.size() + bytes > transfer->maxBody) {
    transfer->bodyTooLarge = true;
    return 0;  // aborts the transfer
  }
  const auto* first = reinterpret_cast<const std::byte*>(data);
  body.insert(body.end(), first, first + bytes);
  return bytes;
}

bool isSuccess(long status) { return status >= 200 && status < 300; }

// Why a client does not begin: the library it needs, or a shut-down.
std::string notRunning() {
  if (CurlLibrary::get() == nullptr) {
    return fmt::format("HTTP fetches need {}, which cannot be loaded: {}", CurlLibrary::kName,
                       CurlLibrary::unavailableReason());
  }
  return "The HTTP client is not running.";
}

// Keeps the status line and Content-Range of each response; an answer to a
// range request that is a success other than 206 ignored the range and is
// aborted before its body.
std::size_t readHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<HttpTransfer*>(user);
  const std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    const std::size_t space = line.find(' ');
    // "HTTP/1.1 206 Partial Content" gives 206, as strtol stops after the digits. A line without a
    // space gives 0, which does not count as a success.
    transfer->headerStatus = space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1)).c_str(), nullptr, 10);
    transfer->contentRange.clear();
  } else if (line.size() > 14 && std::equal(line.begin(), line.begin() + 14, "content-range:", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
             })) {
    std::string_view value = line.substr(14);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    transfer->contentRange = std::string(value);
  } else if (line.empty() && transfer->range && isSuccess(transfer->headerStatus) && transfer->headerStatus != 206) {
    // The empty line ends the headers, and 0 for its line-break bytes is an error to libcurl. A
    // redirect's 302 is no success, so it passes and the next response is judged.
    return 0;
  }
  return bytes;
}

// "bytes first-last/size", "bytes first-last/*" or "bytes */size".
struct ContentRange {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> bytes;  // [first, last]
  std::optional<std::uint64_t> size;
};

// Digits only, no sign or space. Nineteen digits are at most 9999999999999999999, below 2^64, so
// neither the sum here nor a later `last + 1` can overflow.
std::optional<std::uint64_t> readDecimal(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + std::uint64_t(c - '0');
  }
  return value;
}

// "bytes 0-99/200" splits at the slash into "0-99" and "200", then at the dash into 0 and 99,
// giving bytes {0, 99} and size 200.
std::optional<ContentRange> parseContentRange(std::string_view text) {
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  ContentRange parsed;
  const std::string_view span = text.substr(0, slash);
  const std::string_view size = text.substr(slash + 1);
  if (size != "*") {
    parsed.size = readDecimal(size);
    if (!parsed.size) return std::nullopt;
  }
  if (span == "*") return parsed.size ? std::optional(parsed) : std::nullopt;
  const std::size_t dash = span.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = readDecimal(span.substr(0, dash));
  const auto last = readDecimal(span.substr(dash + 1));
  // The last byte is inclusive, so it must be below the size: 0-199/200 is valid, 0-200/200 is
  // not.
  if (!first || !last || *last < *first || (parsed.size && *last >= *parsed.size)) return std::nullopt;
  parsed.bytes = std::pair(*first, *last);
  return parsed;
}

// Why a 206 answer does not hold exactly the bytes asked for, or nothing.
std::optional<std::string> rangeAnswerProblem(const HttpTransfer& transfer, const std::optional<ContentRange>& answer) {
  const FetchByteRange& asked = *transfer.range;
  if (!answer || !answer->bytes) return fmt::format("Invalid Content-Range \"{}\".", transfer.contentRange);
  const auto [first, last] = *answer->bytes;
  // Turns the header's inclusive last byte into the half-open form of the request.
  const std::uint64_t end = last + 1;
  if (first != asked.begin || end > asked.end) {
    return fmt::format("Content-Range \"{}\" does not match the requested range [{}, {}).", transfer.contentRange,
                       asked.begin, asked.end);
  }
  if (end < asked.end && answer->size != end) {
    return fmt::format("Content-Range \"{}\" ends before the requested range [{}, {}) and the resource.",
                       transfer.contentRange, asked.begin, asked.end);
  }
  if (transfer.body->size() != end - first) {
    return fmt::format("The body of {} bytes does not fill Content-Range \"{}\".", transfer.body->size(),
                       transfer.contentRange);
  }
  return std::nullopt;
}

// Hands libcurl the next bytes of the form part, at most what its buffer holds; 0 once none are
// left, which ends the part.
std::size_t readFormPart(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<HttpTransfer*>(user);
  const std::size_t left = transfer->formData.size - transfer->formOffset;
  const std::size_t bytes = std::min(left, size * count);
  if (bytes > 0) std::memcpy(buffer, transfer->formData.bytes.get() + transfer->formOffset, bytes);
  transfer->formOffset += bytes;
  return bytes;
}

// Lets libcurl rewind the part when it has to send it again. An offset equal to the size is valid
// and leaves nothing to read.
int seekFormPart(void* user, curl_off_t offset, int origin) {
  auto* transfer = static_cast<HttpTransfer*>(user);
  if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > transfer->formData.size) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  transfer->formOffset = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

bool isTokenChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c)) != 0) return true;
  // strchr also finds the terminating zero, so a zero byte is excluded separately.
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool isHeaderName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), isTokenChar);
}

// The length 3 keeps the zero byte in the set: these texts go to libcurl as C strings, which it
// would cut short. A line break would let a value add header lines of its own.
bool hasLineBreak(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The request's headers with names compared case-insensitively (a later
// pair replaces an earlier one), and "Range" made from `range`.
std::string buildHeaders(const FetchRequest& request, std::vector<std::pair<std::string, std::string>>& out) {
  // Returns the problem, or an empty string on success; after a problem `out` may be partly
  // filled.
  for (const auto& [name, value] : request.headers) {
    if (!isHeaderName(name)) return fmt::format("Invalid request header name \"{}\".", name);
    if (hasLineBreak(value)) return fmt::format("Invalid value of request header \"{}\".", name);
    auto same = std::find_if(out.begin(), out.end(), [&](const auto& pair) { return sameName(pair.first, name); });
    if (same != out.end()) {
      same->second = value;
    } else {
      out.emplace_back(name, value);
    }
  }
  if (request.range) {
    if (request.range->end <= request.range->begin) {
      return fmt::format("Invalid byte range [{}, {}).", request.range->begin, request.range->end);
    }
    // The answer is checked against `request.range` alone, so a Range header among the caller's
    // own must not compete with it.
    std::erase_if(out, [](const auto& pair) { return sameName(pair.first, "Range"); });
    // HTTP ranges include their last byte: [0, 100) becomes "bytes=0-99". The check above keeps
    // `end - 1` from wrapping.
    out.emplace_back("Range", fmt::format("bytes={}-{}", request.range->begin, request.range->end - 1));
  }
  return {};
}

// Why a transfer that did not complete failed, in words for people: which
// time-out ran out and how long it is, a refused or reset connection, an
// answer that broke off; else the library's words.
std::string transferFailure(const HttpTransfer& transfer, CURLcode code, const FetchLimits& limits) {
  CURL* easy = transfer.easy;
  long osError = 0;
  // The system's error code separates a refused or reset connection from other causes of the same
  // CURLcode; those break out to the library's words.
  curl().easyGetinfo(easy, CURLINFO_OS_ERRNO, &osError);
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t connected = 0;
      // Stays 0 while no connection has been made, which tells a connect time-out from a later
      // one.
      curl().easyGetinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
      return timeoutFailure(transfer.errorText, connected != 0, limits);
    }
    case CURLE_COULDNT_CONNECT:
      if (osError == ECONNREFUSED) return "the connection was refused";
      break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      if (osError == ECONNRESET) return "the connection was reset";
      break;
    case CURLE_GOT_NOTHING:
      return "the server closed the connection without answering";
    case CURLE_PARTIAL_FILE: {
      curl_off_t expected = -1;
      curl().easyGetinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
      if (expected >= 0) {
        return fmt::format("the answer broke off after {} of its {} bytes", transfer.body->size(), expected);
      }
      return fmt::format("the answer broke off after {} bytes", transfer.body->size());
    }
    default:
      break;
  }
  // The buffer holds details of this very failure and may be empty; easyStrerror() has a fixed
  // text for the code.
  std::string text = transfer.errorText[0] != '\0' ? transfer.errorText : curl().easyStrerror(code);
  if (text.empty()) text = "Presumably failed SSL query (empty message & status code 0).";
  return text;
}

// Called on the worker while the easy handle is still alive, and once per transfer, since a
// success moves the body out.
FetchResult finish(HttpTransfer& transfer, CURLcode code, const FetchLimits& limits) {
  long status = 0;
  curl().easyGetinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  FetchResult result;
  // Comes before the check of `code`: readHeader() aborts such an answer, so it arrives as a write
  // error, which would hide that the range was ignored.
  if (transfer.range && isSuccess(transfer.headerStatus) && transfer.headerStatus != 206) {
    result.statusCode = static_cast<std::int32_t>(transfer.headerStatus);
    result.error = fmt::format("The server ignored the byte range (status {}).", transfer.headerStatus);
    return result;
  }
  if (code != CURLE_OK) {
    // The transfer did not complete: no usable response.
    result.statusCode = 0;
    if (transfer.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      result.error = fmt::format("Response body exceeds the limit of {} bytes.", transfer.maxBody);
    } else {
      result.error = transferFailure(transfer, code, limits);
    }
    return result;
  }
  result.statusCode = static_cast<std::int32_t>(status);
  if (transfer.range) {
    const auto answer = parseContentRange(transfer.contentRange);
    if (answer) result.totalSize = answer->size;
    if (status == 206) {
      if (auto problem = rangeAnswerProblem(transfer, answer)) {
        result.error = std::move(*problem);
        result.totalSize.reset();
        return result;
      }
    }
  }
  if (status == 0 || status >= 300) {
    result.error = fmt::format("HTTP status {}", status);
    return result;
  }
  // An empty body gets a Data as well, so a caller can tell it from a failure, which returns
  // before this point.
  auto data = std::make_shared<types::Data>();
  if (!transfer.body->empty()) {
    // The Data shares the received bytes; nothing is copied.
    auto body = std::move(transfer.body);
    // The aliasing constructor: the pointer leads to the bytes, while the ownership it shares
    // keeps the whole vector alive.
    data->bytes = std::shared_ptr<std::byte[]>(body, body->data());
    data->size = static_cast<std::uint32_t>(body->size());
  }
  result.data = std::move(data);
  return result;
}

}  // namespace

// The future is ready at once, so callers meet early failures the same way as those of the
// network.
std::future<FetchResult> failedFetch(std::string error, std::int32_t statusCode) {
  std::promise<FetchResult> promise;
  FetchResult result;
  result.error = std::move(error);
  result.statusCode = statusCode;
  promise.set_value(std::move(result));
  return promise.get_future();
}

HttpClient::HttpClient(const FetchLimits& fetchLimits) : limits(fetchLimits) {
  limits.maxBodyBytes = std::min(limits.maxBodyBytes, kMaxDataSize);
}

HttpClient::~HttpClient() {
  // The worker has to be joined first, since it uses `multi` until it ends.
  shutdown();
  if (multi != nullptr) curl().multiCleanup(static_cast<CURLM*>(multi));
}

bool HttpClient::isRunning() const {
  const std::lock_guard lock(beginMutex);
  return running;
}

// Starts the worker on the first call; later calls return what came of it. `begun` is set before
// the steps that can fail, so a missing library or a failed thread start is not tried again.
bool HttpClient::begin() {
  const std::lock_guard lock(beginMutex);
  if (begun) return running;
  {
    const std::lock_guard queued(queueMutex);
    if (stopping) return false;
  }
  begun = true;
  if (CurlLibrary::get() == nullptr) return false;
  multi = curl().multiInit();
  if (multi == nullptr) return false;
  try {
    thread = std::thread([this] { run(); });
    running = true;
  } catch (const std::system_error&) {
    curl().multiCleanup(static_cast<CURLM*>(multi));
    // Keeps the destructor from cleaning up the handle a second time.
    multi = nullptr;
  }
  return running;
}

// Can be called again, as the thread is then no longer joinable. beginMutex may be held through
// the join because run() takes only queueMutex.
void HttpClient::shutdown() {
  const std::lock_guard lock(beginMutex);
  {
    std::lock_guard queued(queueMutex);
    stopping = true;
    incoming.clear();
  }
  // Cuts the worker's poll short, which could otherwise last up to a second.
  if (multi != nullptr) curl().multiWakeup(static_cast<CURLM*>(multi));
  if (thread.joinable()) thread.join();
  running = false;
}

std::future<FetchResult> HttpClient::start(FetchHandle handle, const FetchRequest& request) {
  if (!begin()) return failedFetch(notRunning(), -1);
  std::vector<std::pair<std::string, std::string>> headerList;
  // Past this check a range has end > begin, which the subtraction for maxBody below relies on.
  if (auto problem = buildHeaders(request, headerList); !problem.empty()) return failedFetch(problem, -1);
  if (request.method != FetchMethod::Get && request.method != FetchMethod::Post &&
      request.method != FetchMethod::Head) {
    return failedFetch(fmt::format("Invalid fetch method {}.", static_cast<int>(request.method)), -1);
  }
  if (request.method == FetchMethod::Post && request.formPart) {
    const auto& part = *request.formPart;
    if (hasLineBreak(part.name) || (part.fileName && hasLineBreak(*part.fileName)) ||
        (part.contentType && hasLineBreak(*part.contentType))) {
      return failedFetch("Invalid multipart form part: line break in its name, file name or content type.", -1);
    }
    if (part.data.size > 0 && !part.data.bytes) return failedFetch("Invalid multipart form part: no bytes.", -1);
  }

  auto transfer = std::make_unique<HttpTransfer>();
  transfer->handle = handle;
  // A request may lower the client's cap but not raise it: with a limit of 1000, asking for 5000
  // gives 1000.
  transfer->maxBody = std::min(limits.maxBodyBytes, request.maxBodyBytes.value_or(limits.maxBodyBytes));
  if (request.range) {
    // A range's answer is never longer than the range.
    transfer->range = request.range;
    transfer->maxBody = std::min(transfer->maxBody, request.range->end - request.range->begin);
  }
  transfer->easy = curl().easyInit();
  if (transfer->easy == nullptr) return failedFetch("Could not create an HTTP transfer.", -1);
  CURL* easy = transfer->easy;
  HttpTransfer* self = transfer.get();

  // libcurl copies the URL, so the request need not outlive this call.
  curl().easySetopt(easy, CURLOPT_URL, request.uri.text.c_str());
  curl().easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Holds for redirects too, so a server cannot lead a fetch on to file: or another scheme.
  curl().easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl().easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl().easySetopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
  curl().easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl().easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Signals act on the whole process, so libcurl must not use them for time-outs on a worker
  // thread.
  curl().easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl().easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
  curl().easySetopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeoutMs));
  curl().easySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.lowSpeedBytesPerSecond));
  curl().easySetopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedSeconds));
  // A declared length above the cap fails before the body is read.
  curl().easySetopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->maxBody));
  curl().easySetopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
  curl().easySetopt(easy, CURLOPT_WRITEDATA, self);
  curl().easySetopt(easy, CURLOPT_HEADERFUNCTION, readHeader);
  curl().easySetopt(easy, CURLOPT_HEADERDATA, self);
  curl().easySetopt(easy, CURLOPT_ERRORBUFFER, self->errorText);
  curl().easySetopt(easy, CURLOPT_PRIVATE, self);

  for (const auto& [name, value] : headerList) {
    // "Name;" sends an empty header; "Name:" would remove it.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* grown = curl().slistAppend(transfer->headers, line.c_str());
    // A failed append leaves the old list as it was, and the transfer's destructor frees it.
    if (grown == nullptr) return failedFetch("Could not build the request headers.", -1);
    transfer->headers = grown;
  }
  if (transfer->headers != nullptr) curl().easySetopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

  switch (request.method) {
    case FetchMethod::Get:
      curl().easySetopt(easy, CURLOPT_HTTPGET, 1L);
      break;
    case FetchMethod::Head:
      curl().easySetopt(easy, CURLOPT_NOBODY, 1L);
      break;
    case FetchMethod::Post:
      if (request.formPart) {
        const auto& part = *request.formPart;
        transfer->formData = part.data;
        transfer->mime = curl().mimeInit(easy);
        curl_mimepart* field = transfer->mime != nullptr ? curl().mimeAddpart(transfer->mime) : nullptr;
        if (field == nullptr) return failedFetch("Could not build the multipart form.", -1);
        curl().mimeName(field, part.name.c_str());
        // Only the size is given now; the callbacks deliver the bytes while the worker sends, from
        // the share that formData holds.
        curl().mimeDataCb(field, static_cast<curl_off_t>(part.data.size), readFormPart, seekFormPart, nullptr, self);
        if (part.fileName && !part.fileName->empty()) curl().mimeFilename(field, part.fileName->c_str());
        if (part.contentType && !part.contentType->empty()) curl().mimeType(field, part.contentType->c_str());
        curl().easySetopt(easy, CURLOPT_MIMEPOST, transfer->mime);
      } else {
        // libcurl does not copy what POSTFIELDS points to, so the text lies in the transfer and
        // must not change afterwards. The explicit size below lets it contain zero bytes.
        if (request.body) transfer->postBody = *request.body;
        curl().easySetopt(easy, CURLOPT_POST, 1L);
        curl().easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->postBody.size()));
        curl().easySetopt(easy, CURLOPT_POSTFIELDS, transfer->postBody.c_str());
      }
      break;
  }

  // Taken before the push: afterwards the worker may finish and destroy the transfer at any
  // moment.
  auto future = transfer->promise.get_future();
  {
    std::lock_guard lock(queueMutex);
    // shutdown() can have come since begin(); a transfer queued after it emptied the queue would
    // not be picked up.
    if (stopping) return failedFetch("The HTTP client has shut down.", -1);
    incoming.push_back(std::move(transfer));
  }
  curl().multiWakeup(static_cast<CURLM*>(multi));
  return future;
}

// A transfer still queued is dropped here; one the worker has taken is left to that thread, which
// alone uses its handle from then on. A handle that has already finished is ignored there.
void HttpClient::cancel(FetchHandle handle) {
  {
    std::lock_guard lock(queueMutex);
    auto queued = std::find_if(incoming.begin(), incoming.end(),
                               [&](const auto& transfer) { return transfer->handle == handle; });
    if (queued != incoming.end()) {
      incoming.erase(queued);
      return;
    }
    cancelled.push_back(handle);
  }
  // Locked only after queueMutex is released: begin() and shutdown() nest the two the other way
  // round, and mixed orders could deadlock.
  const std::lock_guard lock(beginMutex);
  if (multi != nullptr) curl().multiWakeup(static_cast<CURLM*>(multi));
}

// The worker's loop: take over the queues, add, cancel, perform, answer what is done, then wait.
// On a stop, transfers still active are dropped without a result.
void HttpClient::run() {
  auto* multiHandle = static_cast<CURLM*>(multi);
  std::map<FetchHandle, std::unique_ptr<HttpTransfer>> active;
  auto drop = [&](std::map<FetchHandle, std::unique_ptr<HttpTransfer>>::iterator it) {
    // libcurl wants the easy handle out of the multi handle before erase() destroys the transfer
    // and cleans the handle up.
    curl().multiRemoveHandle(multiHandle, it->second->easy);
    active.erase(it);
  };
  while (true) {
    std::vector<std::unique_ptr<HttpTransfer>> added;
    std::vector<FetchHandle> aborted;
    {
      std::lock_guard lock(queueMutex);
      if (stopping) break;
      // Swapping keeps the lock short, so start() and cancel() do not wait for network work.
      added.swap(incoming);
      aborted.swap(cancelled);
    }
    for (auto& transfer : added) {
      if (curl().multiAddHandle(multiHandle, transfer->easy) != CURLM_OK) {
        // It never enters `active`, so it is answered here and destroyed with `added` at the end
        // of the pass.
        transfer->promise.set_value({nullptr, "Could not start the HTTP transfer.", 0});
        continue;
      }
      const FetchHandle handle = transfer->handle;
      active[handle] = std::move(transfer);
    }
    for (FetchHandle handle : aborted) {
      if (auto it = active.find(handle); it != active.end()) drop(it);
    }
    int runningCount = 0;
    curl().multiPerform(multiHandle, &runningCount);
    int left = 0;
    while (CURLMsg* message = curl().multiInfoRead(multiHandle, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      HttpTransfer* transfer = nullptr;
      curl().easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      if (transfer == nullptr) continue;
      // Copied now, as the message is no longer valid once drop() removes the handle.
      const CURLcode code = message->data.result;
      // Answered before drop() destroys the promise; the other order would give the caller
      // broken_promise.
      transfer->promise.set_value(finish(*transfer, code, limits));
      if (auto it = active.find(transfer->handle); it != active.end()) drop(it);
    }
    // Sleeps until a socket is ready, a wake-up comes or a second has passed. libcurl keeps a
    // wake-up sent before the poll begins, so a transfer queued meanwhile is not held up.
    curl().multiPoll(multiHandle, nullptr, 0, 1000, nullptr);
  }
  while (!active.empty()) drop(active.begin());
}

}  // namespace qor::fetch
