# Document block types: scene, page (with its border and margin decoration
# types), graphic, group and frame blocks, the rectangle shape and the solid
# colour fill.
set(QOR_DESIGNBLOCKS_BASE_DIR ${CMAKE_CURRENT_LIST_DIR})
qor_add_library(designblocks_base_blocks
  SOURCES
    ${QOR_DESIGNBLOCKS_BASE_DIR}/base_entry_json.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/default_stroke.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/scene.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/graphic_design_block.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/rect_shape_block.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/solid_color_block.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/group_block.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/frame_block.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/page_block.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/solid_border.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/solid_color_fill.cpp
  DEPS qor_designblocks qor_designblocks_shape_blocks qor_settings qor_entities qor_types qor_gfx qor_ecs qor_core qor_result fmt::fmt glm::glm)
qor_add_test(qor_designblocks_base_blocks_tests
  SOURCES
    ${QOR_DESIGNBLOCKS_BASE_DIR}/tests/base_entries_test.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/tests/base_page_logic_test.cpp
    ${QOR_DESIGNBLOCKS_BASE_DIR}/tests/base_block_types_test.cpp
  DEPS qor_designblocks_base_blocks nlohmann_json::nlohmann_json)
