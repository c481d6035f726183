// The vertical metrics of a font file, loading the file first when needed.
#include <memory>
#include <string>
#include <utility>

#include "api/qor.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/resources/resource_failure.h"
#include "engine/resources/resource_registry.h"
#include "engine/text/font_source.h"
#include "engine/text/font_variation_uri.h"
#include "engine/text/text_service.h"
#include "engine/text/text_shape_data.h"

namespace qor {

namespace {

using MetricsCallback = std::function<void(QORResult<text::FontMetrics>)>;

// The refusal of a file that holds no usable font, with why before it when
// the font source says.
Error notAFont(core::ServiceRegistry& services, const std::string& uri) {
  Error error(ErrorId::EDITOR_FONT_DATA_LOAD_FAILED, {{"uri", uri}});
  if (const auto* fonts = services.getService<text::FontSource>()) {
    error.entries()[0].context = fonts->unusableReason(text::parseFontVariationUri(uri).baseUri);
  }
  return error;
}

// The metrics of a loaded font record. Bytes that are no font are a data
// failure, a font without the needed tables an extraction failure.
QORResult<text::FontMetrics> metricsOf(core::ServiceRegistry& services, text::ITextService& textService,
                                       const text::TextShapeData& font, const std::string& uri) {
  if (!font.isFont) return notAFont(services, uri);
  if (auto metrics = textService.getFontMetrics(&font)) return *metrics;
  return Error(ErrorId::EDITOR_FONT_METRICS_EXTRACT_FAILED, {{"uri", uri}});
}

}  // namespace

void QORTextApi::getFontMetrics(const std::string& fontFileUri,
                                std::function<void(QORResult<text::FontMetrics>)> callback) {
  if (!callback) return;
  if (fontFileUri.empty()) {
    callback(Error(ErrorId::EDITOR_FONT_URI_EMPTY));
    return;
  }
  auto& services = servicesOf(facade());
  auto* textService = services.getService<text::ITextService>();
  auto* resources = services.getService<resource::ResourceRegistry>();
  if (textService == nullptr || resources == nullptr) {
    callback(Error(ErrorId::EDITOR_FONT_DATA_LOAD_FAILED, {{"uri", fontFileUri}}));
    return;
  }
  if (const text::TextShapeData* font = textService->getFont(services, fontFileUri)) {
    callback(metricsOf(services, *textService, *font, fontFileUri));
    return;
  }
  const std::string file = text::parseFontVariationUri(fontFileUri).baseUri;
  resources->requestResource(
      file, resource::ResourceLifetime::Persistent,
      [this, uri = fontFileUri, callback = std::move(callback)](const resource::Resource& loaded) {
        if (loaded.state != resource::ResourceState::Ready) {
          callback(Error(ErrorId::EDITOR_FONT_LOAD_FAILED,
                         {{"uri", uri}, {"reason", resource::describeLoadFailure(loaded)}}));
          return;
        }
        auto& service = servicesOf(facade()).get<text::ITextService>();
        const text::TextShapeData* font = service.getFont(servicesOf(facade()), uri);
        if (font == nullptr) {
          callback(notAFont(servicesOf(facade()), uri));
          return;
        }
        callback(metricsOf(servicesOf(facade()), service, *font, uri));
      },
      false);
}

}  // namespace qor
