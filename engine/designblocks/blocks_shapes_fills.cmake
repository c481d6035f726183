# Shape, fill, track, stack and legacy block types: their props, outlines,
# document forms and the conversion of legacy blocks.
set(QOR_SHAPE_BLOCKS_DIR ${CMAKE_CURRENT_LIST_DIR})
qor_add_library(designblocks_shape_blocks
  SOURCES
    ${QOR_SHAPE_BLOCKS_DIR}/shape_fill_json.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/shape_geometry.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/legacy_asset_lookup.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/block_action_hooks.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/ellipse_shape_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/line_shape_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/polygon_shape_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/star_shape_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/vector_path_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/fill_maths.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/linear_gradient_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/radial_gradient_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/image_fill_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/pixel_stream_fill_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/video_fill_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/track_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/stack_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/legacy_shape_block_base.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/legacy_rect_shape_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/legacy_ellipse_shape_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/legacy_line_shape_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/legacy_star_shape_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/legacy_polygon_shape_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/legacy_vector_path_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/sticker_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/legacy_image_block.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/legacy_effect_names.cpp
  DEPS qor_gfx qor_settings qor_types qor_entities qor_reflection qor_ecs qor_core qor_result qor_utils fmt::fmt glm::glm)
# The block-type interface; its target is defined by the model's own file.
target_link_libraries(qor_designblocks_shape_blocks PUBLIC qor_designblocks qor_designblocks_ops qor_designblocks_base_blocks)
qor_add_test(qor_designblocks_shape_blocks_tests
  SOURCES
    ${QOR_SHAPE_BLOCKS_DIR}/tests/shapes_geometry_test.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/tests/shapes_blocks_test.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/tests/shapes_fills_test.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/tests/shapes_timeline_test.cpp
    ${QOR_SHAPE_BLOCKS_DIR}/tests/shapes_legacy_test.cpp
  DEPS qor_designblocks_shape_blocks qor_designblocks_more_blocks)
