# Source files are named relative to the checkout in everything a build
# writes: the file of an error's source location (which reaches the host in
# error messages), __FILE__, debug information and sanitizer reports. The
# compiler sees a source by its absolute path, or, through ccache (whose
# base folder is the checkout), by its path relative to the build folder,
# where every command runs; both prefixes are cut, so no build machine's
# folder is left in the module. Names become reproducible across checkouts
# too, which keeps ccache's results shareable between them.
file(RELATIVE_PATH qor_source_from_build "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
if(qor_source_from_build)
  add_compile_options("-ffile-prefix-map=${qor_source_from_build}/=")
endif()
