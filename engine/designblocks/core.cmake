# The design-block model's core: the block-type interface and its registry,
# the shared block operations, the block utilities, the block actions and
# the per-frame block systems.
qor_add_library(designblocks
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/design_block.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/design_block_utils.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/design_block_utils_geometry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/design_block_utils_runtime.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/design_block_utils_layout.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/design_block_actions_hierarchy.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/design_block_actions_lifecycle.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/design_blocks_system.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/post_layout_system.cpp
  DEPS qor_core qor_ecs qor_entities qor_reflection qor_types qor_utils qor_settings qor_gfx qor_shells qor_text fmt::fmt glm::glm)

qor_add_test(qor_designblocks_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_hierarchy_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_lifecycle_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_systems_test.cpp
  DEPS qor_designblocks)

# The layout writers call into the layout's transforms: their tests link the
# layout library as well.
qor_add_test(qor_designblocks_layout_writers_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_layout_writers_test.cpp
  DEPS qor_designblocks qor_layout)
