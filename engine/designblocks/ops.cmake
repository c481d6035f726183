# Block operations: scopes, block states, copy names, synced properties,
# content fill and crop helpers, timing, grouping, appearance, animations
# and transform capabilities.
set(QOR_DESIGNBLOCKS_OPS_DIR ${CMAKE_CURRENT_LIST_DIR})
qor_add_library(designblocks_ops
  SOURCES
    ${QOR_DESIGNBLOCKS_OPS_DIR}/scopes.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/block_state.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/copy_names.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/synced_properties.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/property_sync_system.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/animations.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/appearance.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/timing.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/grouping.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/transform_capabilities.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/content_fill.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/crop_helpers.cpp
  DEPS qor_designblocks qor_layout qor_resources qor_settings qor_entities qor_reflection qor_types qor_ecs qor_core qor_result
       qor_utils fmt::fmt)
qor_add_test(qor_designblocks_ops_tests
  SOURCES
    ${QOR_DESIGNBLOCKS_OPS_DIR}/tests/ops_scopes_test.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/tests/ops_block_state_test.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/tests/ops_synced_properties_test.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/tests/ops_animations_test.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/tests/ops_appearance_test.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/tests/ops_timing_test.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/tests/ops_grouping_test.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/tests/ops_transform_capabilities_test.cpp
    ${QOR_DESIGNBLOCKS_OPS_DIR}/tests/ops_crop_test.cpp
  DEPS qor_designblocks_ops)
