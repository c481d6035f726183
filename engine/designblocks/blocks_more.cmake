# Block types of the camera, audio, conical gradient fill, adjustments and
# cross-cut effects and six animations, with the camera framing and the
# cutout path cache. The arithmetic and the document forms live in a
# library of their own that needs no block-type interface.
set(QOR_DESIGNBLOCKS_MORE_DIR ${CMAKE_CURRENT_LIST_DIR})
qor_add_library(designblocks_more_maths
  SOURCES
    ${QOR_DESIGNBLOCKS_MORE_DIR}/camera_maths.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/effect_maths.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/more_block_forms.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/cutout_paths.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/more_animation_maths.cpp
  DEPS qor_entities qor_ecs qor_gfx qor_types qor_result qor_utils fmt::fmt glm::glm)
qor_add_library(designblocks_more_blocks
  SOURCES
    ${QOR_DESIGNBLOCKS_MORE_DIR}/more_blocks_common.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/camera_framing.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/camera_block.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/audio_block.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/conical_gradient_block.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/adjustments_block.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/cross_cut_block.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/baseline_animation_block.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/block_swipe_text_animation_block.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/blur_animation_block.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/crop_zoom_animation_block.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/blur_loop_animation_block.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/breathing_loop_animation_block.cpp
  DEPS qor_designblocks_more_maths qor_designblocks qor_shells)
qor_add_test(qor_designblocks_more_maths_tests
  SOURCES
    ${QOR_DESIGNBLOCKS_MORE_DIR}/tests/more_camera_maths_test.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/tests/more_animation_maths_test.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/tests/more_effect_maths_test.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/tests/more_block_forms_test.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/tests/more_cutout_paths_test.cpp
  DEPS qor_designblocks_more_maths nlohmann_json::nlohmann_json)
qor_add_test(qor_designblocks_more_blocks_tests
  SOURCES
    ${QOR_DESIGNBLOCKS_MORE_DIR}/tests/more_blocks_test.cpp
    ${QOR_DESIGNBLOCKS_MORE_DIR}/tests/more_camera_framing_test.cpp
  DEPS qor_designblocks_more_blocks nlohmann_json::nlohmann_json)
# The registration of block types by key: the main module's built-in types
# and the design-blocks module's types. The engine library links it.
qor_add_library(designblocks_registration
  SOURCES
    ${QOR_DESIGNBLOCKS_MORE_DIR}/block_type_registration.cpp
  DEPS qor_designblocks_more_blocks qor_designblocks_base_blocks qor_designblocks_shape_blocks qor_designblocks)
qor_add_test(qor_designblocks_registration_tests
  SOURCES
    ${QOR_DESIGNBLOCKS_MORE_DIR}/tests/more_registration_test.cpp
  DEPS qor_designblocks_registration)
