# The compiler writes the paths of a unit's dependency file absolute, and
# escapes in them what make needs escaped (a space, '#' and '$') but not a
# ', &, ` or ^, which Ninja reads as the end of a name: in a checkout or
# build folder whose path has one of them, Ninja would record names of no
# file for every unit the compiler compiled there (one that ccache gave
# back from its cache comes with the paths relative) and compile it again at
# every build. There cmake/depfile_paths.sh runs each compile and writes its
# dependency file's paths relative to the build folder.
set(qor_depfile_unsafe "['&`^]")
if(PROJECT_SOURCE_DIR MATCHES "${qor_depfile_unsafe}" OR CMAKE_BINARY_DIR MATCHES "${qor_depfile_unsafe}")
  set(qor_depfile_paths bash ${PROJECT_SOURCE_DIR}/cmake/depfile_paths.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  foreach(launcher IN ITEMS CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER QOR_PCH_COMPILER_LAUNCHER)
    if(DEFINED ${launcher})
      set(${launcher} ${qor_depfile_paths} ${${launcher}})
    endif()
  endforeach()
  if(NOT DEFINED CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER ${qor_depfile_paths})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${qor_depfile_paths})
  endif()
endif()
