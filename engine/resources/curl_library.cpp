/*
 * Fills a table of libcurl function pointers and starts the library, so that callers reach libcurl
 * through the table instead of linking to it. Both public methods go through loaded(), which
 * yields the table and the reason text from one shared result. A caller therefore checks get() for
 * null first and then asks unavailableReason() for the explanation.
 */
#include "engine/resources/curl_library.h"

#include "engine/utils/process_library.h"

namespace qor::fetch {

namespace {

// The && chain stops at the first function that cannot be bound, so `missing` concerns that one
// and the pointers after it stay null. A function added to CurlLibrary needs its own line here, or
// its pointer stays null even though the binding succeeds.
bool bindAll(const utils::ProcessLibrary& library, CurlLibrary& curl, std::string& missing) {
  return library.bind("curl_global_init", curl.globalInit, missing) &&
         library.bind("curl_easy_init", curl.easyInit, missing) &&
         library.bind("curl_easy_setopt", curl.easySetopt, missing) &&
         library.bind("curl_easy_getinfo", curl.easyGetinfo, missing) &&
         library.bind("curl_easy_cleanup", curl.easyCleanup, missing) &&
         library.bind("curl_easy_strerror", curl.easyStrerror, missing) &&
         library.bind("curl_slist_append", curl.slistAppend, missing) &&
         library.bind("curl_slist_free_all", curl.slistFreeAll, missing) &&
         library.bind("curl_mime_init", curl.mimeInit, missing) &&
         library.bind("curl_mime_addpart", curl.mimeAddpart, missing) &&
         library.bind("curl_mime_name", curl.mimeName, missing) &&
         library.bind("curl_mime_filename", curl.mimeFilename, missing) &&
         library.bind("curl_mime_type", curl.mimeType, missing) &&
         library.bind("curl_mime_data_cb", curl.mimeDataCb, missing) &&
         library.bind("curl_mime_free", curl.mimeFree, missing) &&
         library.bind("curl_multi_init", curl.multiInit, missing) &&
         library.bind("curl_multi_cleanup", curl.multiCleanup, missing) &&
         library.bind("curl_multi_add_handle", curl.multiAddHandle, missing) &&
         library.bind("curl_multi_remove_handle", curl.multiRemoveHandle, missing) &&
         library.bind("curl_multi_perform", curl.multiPerform, missing) &&
         library.bind("curl_multi_info_read", curl.multiInfoRead, missing) &&
         library.bind("curl_multi_poll", curl.multiPoll, missing) &&
         library.bind("curl_multi_wakeup", curl.multiWakeup, missing);
}

// The functions, and libcurl started for the process.
bool bindAndStart(const utils::ProcessLibrary& library, CurlLibrary& curl, std::string& reason) {
  if (!bindAll(library, curl, reason)) return false;
  // Runs after all pointers are bound, because it is itself called through the table and a failure
  // needs easyStrerror for its text. libcurl must be initialised before its other handles are
  // used.
  const CURLcode initialised = curl.globalInit(CURL_GLOBAL_DEFAULT);
  if (initialised == CURLE_OK) return true;
  reason = std::string(CurlLibrary::kName) + " did not initialise: " + curl.easyStrerror(initialised);
  return false;
}

// The binding function is a template argument, so both callers below name the same instantiation
// and share its result.
const utils::BoundFunctions<CurlLibrary>& loaded() { return utils::boundOnce<CurlLibrary, bindAndStart>(); }

}  // namespace

const CurlLibrary* CurlLibrary::get() { return loaded().table; }

const std::string& CurlLibrary::unavailableReason() { return loaded().reason; }

}  // namespace qor::fetch
