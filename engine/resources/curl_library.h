// The functions of libcurl that the HTTP client uses, loaded when the first
// transfer begins: a process that never fetches over HTTP maps neither
// libcurl nor the TLS, Kerberos and LDAP libraries it brings, and a machine
// without it says so when a fetch is asked for.
#pragma once

#include <curl/curl.h>

#include <string>

namespace qor::fetch {

struct CurlLibrary {
  static constexpr const char* kName = "libcurl.so.4";

  CURLcode (*globalInit)(long flags) = nullptr;
  CURL* (*easyInit)() = nullptr;
  CURLcode (*easySetopt)(CURL* easy, CURLoption option, ...) = nullptr;
  CURLcode (*easyGetinfo)(CURL* easy, CURLINFO info, ...) = nullptr;
  void (*easyCleanup)(CURL* easy) = nullptr;
  const char* (*easyStrerror)(CURLcode code) = nullptr;
  curl_slist* (*slistAppend)(curl_slist* list, const char* text) = nullptr;
  void (*slistFreeAll)(curl_slist* list) = nullptr;
  curl_mime* (*mimeInit)(CURL* easy) = nullptr;
  curl_mimepart* (*mimeAddpart)(curl_mime* mime) = nullptr;
  CURLcode (*mimeName)(curl_mimepart* part, const char* name) = nullptr;
  CURLcode (*mimeFilename)(curl_mimepart* part, const char* name) = nullptr;
  CURLcode (*mimeType)(curl_mimepart* part, const char* type) = nullptr;
  CURLcode (*mimeDataCb)(curl_mimepart* part, curl_off_t size, curl_read_callback read, curl_seek_callback seek,
                         curl_free_callback release, void* user) = nullptr;
  void (*mimeFree)(curl_mime* mime) = nullptr;
  CURLM* (*multiInit)() = nullptr;
  CURLMcode (*multiCleanup)(CURLM* multi) = nullptr;
  CURLMcode (*multiAddHandle)(CURLM* multi, CURL* easy) = nullptr;
  CURLMcode (*multiRemoveHandle)(CURLM* multi, CURL* easy) = nullptr;
  CURLMcode (*multiPerform)(CURLM* multi, int* running) = nullptr;
  CURLMsg* (*multiInfoRead)(CURLM* multi, int* left) = nullptr;
  CURLMcode (*multiPoll)(CURLM* multi, curl_waitfd* extra, unsigned count, int timeoutMs, int* ready) = nullptr;
  CURLMcode (*multiWakeup)(CURLM* multi) = nullptr;

  // The library, loaded and initialised once per process, or null when it
  // cannot be loaded or lacks a function.
  static const CurlLibrary* get();
  // Why `get` answers null: the loader's words, or the missing function.
  static const std::string& unavailableReason();
};

}  // namespace qor::fetch
