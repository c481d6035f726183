// Reflection records of the fill, scene and camera props and of the image
// source record. Every props record names BaseDesignBlockProps as its base,
// through which start-up finds them all.
#include "engine/mainmodule/qorin_module_reflection.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/types/component_values.h"
#include "engine/types/value_types.h"

namespace qor::mainmodule::reflection_detail {

using designblocks::BaseDesignBlockProps;

void registerFillSceneAndCameraProps() {
  using namespace qor::designblocks;
  component<SolidColor>("qor/designblocks/SolidColor")
      .base<BaseDesignBlockProps>()
      .member<&SolidColor::value>("value");
  component<LinearGradient>("qor/designblocks/LinearGradient")
      .base<BaseDesignBlockProps>()
      .member<&LinearGradient::startPointX>("startPointX")
      .member<&LinearGradient::startPointY>("startPointY")
      .member<&LinearGradient::endPointX>("endPointX")
      .member<&LinearGradient::endPointY>("endPointY");
  component<RadialGradient>("qor/designblocks/RadialGradient")
      .base<BaseDesignBlockProps>()
      .member<&RadialGradient::centerPointX>("centerPointX")
      .member<&RadialGradient::centerPointY>("centerPointY")
      .member<&RadialGradient::radius>("radius");
  component<ConicalGradient>("qor/designblocks/ConicalGradient")
      .base<BaseDesignBlockProps>()
      .member<&ConicalGradient::centerPointX>("centerPointX")
      .member<&ConicalGradient::centerPointY>("centerPointY");
  // The font size unit is left out: it is reached through the scene block.
  component<SceneProps>("qor/designblocks/SceneProps")
      .base<BaseDesignBlockProps>()
      .member<&SceneProps::designUnit>("designUnit")
      .member<&SceneProps::dpi>("dpi")
      .member<&SceneProps::pixelScaleFactor>("pixelScaleFactor")
      .member<&SceneProps::pageFormatId>("pageFormatId")
      .member<&SceneProps::pageDimensions>("pageDimensions")
      .member<&SceneProps::aspectRatioLock>("aspectRatioLock")
      .member<&SceneProps::externalImageAssets>("externalImageAssets")
      .member<&SceneProps::layout>("layout")
      .member<&SceneProps::extendedPanningArea>("extendedPanningArea")
      .member<&SceneProps::mode>("mode");
  component<Camera>("qor/designblocks/Camera")
      .base<BaseDesignBlockProps>()
      .member<&Camera::resolution>("resolution")
      .member<&Camera::zoomLevel>("zoomLevel")
      .member<&Camera::pixelRatio>("pixelRatio");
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
