// Reflection records of the fill, scene and camera props and of the image
// source record. Every props record names BaseDesignBlockProps as its base,
// through which start-up finds them all. The scene's DPI and the camera's
// resolution, zoom and pixel ratio declare the ranges their document reader
// keeps, which the setters hold.
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/mainmodule/qorin_module_reflection.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/gradient_fields.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/types/component_values.h"
#include "engine/types/value_types.h"

namespace qor::mainmodule::reflection_detail {

using designblocks::BaseDesignBlockProps;

namespace {

// The members of field I of a gradient: a point's two under its key with
// "X" and "Y", a number's under its key.
template <const auto& kFields, std::size_t I, typename TProps>
void addGradientMembers(reflection::MetaComponent<TProps>& meta) {
  constexpr auto field = kFields[I];
  const std::string key(field.key);
  if constexpr (field.y == nullptr) {
    meta.template member<field.x>(key);
  } else {
    meta.template member<field.x>(key + "X");
    meta.template member<field.y>(key + "Y");
  }
}

// A gradient's props component with the members of its fields, in order.
template <typename TProps, const auto& kFields>
void gradientComponent(std::string_view name) {
  auto meta = component<TProps>(name);
  meta.template base<BaseDesignBlockProps>();
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (addGradientMembers<kFields, I>(meta), ...);
  }(std::make_index_sequence<std::size(kFields)>{});
}

}  // namespace

void registerFillSceneAndCameraProps() {
  using namespace qor::designblocks;
  component<SolidColor>("qor/designblocks/SolidColor")
      .base<BaseDesignBlockProps>()
      .member<&SolidColor::value>("value");
  gradientComponent<LinearGradient, kLinearGradientFields>("qor/designblocks/LinearGradient");
  gradientComponent<RadialGradient, kRadialGradientFields>("qor/designblocks/RadialGradient");
  component<ConicalGradient>("qor/designblocks/ConicalGradient")
      .base<BaseDesignBlockProps>()
      .member<&ConicalGradient::centerPointX>("centerPointX")
      .member<&ConicalGradient::centerPointY>("centerPointY");
  // The font size unit is left out: it is reached through the scene block.
  component<SceneProps>("qor/designblocks/SceneProps")
      .base<BaseDesignBlockProps>()
      .member<&SceneProps::designUnit>("designUnit")
      .member<&SceneProps::dpi>("dpi", {}, designblocks::kPositiveValues)
      .member<&SceneProps::pixelScaleFactor>("pixelScaleFactor", {}, designblocks::kPositiveValues)
      .member<&SceneProps::pageFormatId>("pageFormatId")
      .member<&SceneProps::pageDimensions>("pageDimensions")
      .member<&SceneProps::aspectRatioLock>("aspectRatioLock")
      .member<&SceneProps::externalImageAssets>("externalImageAssets")
      .member<&SceneProps::layout>("layout")
      .member<&SceneProps::extendedPanningArea>("extendedPanningArea")
      .member<&SceneProps::mode>("mode");
  component<Camera>("qor/designblocks/Camera")
      .base<BaseDesignBlockProps>()
      .member<&Camera::resolution>("resolution", {}, designblocks::kNonNegativeValues)
      .member<&Camera::zoomLevel>("zoomLevel", {}, designblocks::kPositiveValues)
      .member<&Camera::pixelRatio>("pixelRatio", {}, designblocks::kPositiveValues);
  using types::Source;
  record<Source>("qor/types/Source")
      .member<&Source::uri>("uri")
      .member<&Source::width>("width")
      .member<&Source::height>("height");
  component<ImageFill>("qor/designblocks/ImageFill")
      .base<BaseDesignBlockProps>()
      .member<&ImageFill::imageFileURI>("imageFileURI")
      .member<&ImageFill::previewFileURI>("previewFileURI")
      .member<&ImageFill::externalReference>("externalReference")
      .member<&ImageFill::sourceSet>("sourceSet");
  component<VideoFill>("qor/designblocks/VideoFill")
      .base<BaseDesignBlockProps>()
      .member<&VideoFill::fileURI>("fileURI")
      .member<&VideoFill::sourceSet>("sourceSet");
}

}  // namespace qor::mainmodule::reflection_detail
